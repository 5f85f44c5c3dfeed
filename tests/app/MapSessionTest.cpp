// The shown map and the maps folder, driven directly: loading, the map
// dialog's renaming and deleting, names that could lead out of the folder,
// and writing the map when its cameras change.

#include "app/MapSession.h"
#include "app/Loktara.h"
#include "app/LoktaraForm.h"
#include "config/GeneralSettings.h"
#include "config/MapRecord.h"
#include "config/SettingsManager.h"
#include "map/CameraGraphicsItem.h"
#include "map/SceneView.h"
#include "video/DialogCameraViewManager.h"

#include "support/FakeServerLink.h"
#include "support/GuiTestSupport.h"
#include "support/Records.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTextCodec>
#include <QtTest>

#include <memory>

using test_support::Camera;

namespace {

// Drives a map session over a temporary maps folder and compares what is left on disk, in the
// session and in the view. Each test first calls LayOutMaps to write the files, then Start to
// build the window, the camera windows' manager and the session with Beta shown; files a test adds
// for itself are written before they are loaded. Modal dialogs are answered by handlers set up
// before the call that opens them. The directory listing is sorted by name with capitals first, so
// "alpha.xml" comes last in the expected lists.
QStringList Files(const QString& directory)
{
    return QDir(directory).entryList(QDir::Files, QDir::Name);
}

void SetText(QWidget* dialog, const char* name, const QString& text)
{
    // The name must be that of a line edit inside the dialog, as the pointer is used unchecked.
    // insert() puts the result through the field's validator, much as typing does, which setText()
    // would not enforce.
    QLineEdit* edit = dialog->findChild<QLineEdit*>(name);
    edit->clear();
    edit->insert(text);
}

void Click(QWidget* dialog, const char* name)
{
    // click() runs the button's handlers before it returns, so a box opened by the button is
    // already being answered inside this call; its handler has to be in place beforehand.
    dialog->findChild<QPushButton*>(name)->click();
}

} // namespace

class MapSessionTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8")); }
    void init()
    {
        m_dir = std::make_unique<test_support::TempFolder>();
        QVERIFY(test_support::MakeMapsFolder(*m_dir));
        // Start hands this object to the session, and importing servers writes into it, so it is
        // emptied to keep one test's servers out of the next.
        m_settings = GeneralSettings();
    }
    void cleanup()
    {
        // The reverse of the order in Start: the session holds plain pointers to the manager and
        // the window, and the manager one to the window. The folder goes last because the others
        // work with files in it.
        m_session.reset();
        m_windows.reset();
        m_window.reset();
        m_dir.reset();
    }

    void RenamingRemovesExactlyTheOldMapsFiles()
    {
        LayOutMaps();
        Start();
        QVERIFY(m_session->MapShown());
        // EditMap does not return until its dialog is closed, so the handler that types the new
        // name and saves must be waiting before the call.
        gui_test::HandleNextModal([](QWidget* dialog) {
            SetText(dialog, "editMapName", "Omega");
            Click(dialog, "buttonSaveData");
        });
        m_session->EditMap();
        // Beta.xml and Beta.svg have become Omega.xml and Omega.svg. Beta.b.xml and Betax.svg
        // share the beginning of the old name but belong to other maps, so a removal that matched
        // by prefix would fail here.
        QCOMPARE(Files(Maps()), QStringList({"Beta.b.xml", "Betax.svg", "Omega.svg", "Omega.xml", "alpha.xml"}));
        QCOMPARE(m_session->CurrentMapPath(), Maps() + "Omega.xml");
        QVERIFY(m_session->MapShown());
        QCOMPARE(int(m_window->View()->Cameras().size()), 2);
        QCOMPARE(ToolbarNames(), QStringList({"alpha", "Beta.b", "Omega"}));
        MapRecord saved;
        QVERIFY(SettingsManager::ReadMapFile(Maps() + "Omega.xml", &saved));
        QCOMPARE(saved.Name, std::string("Omega"));
        // The record names the image by its bare file name, without the folder, and it has to
        // follow the renamed copy.
        QCOMPARE(saved.Path, std::string("Omega.svg"));
        QCOMPARE(int(saved.Cameras.size()), 2);
    }

    void DeletingAMapRemovesItsFileAndOnItsAnswerItsImage_data()
    {
        QTest::addColumn<int>("imageAnswer");
        QTest::addColumn<QStringList>("left");
        // Cancel answers only the question about the image: Beta.xml is gone in both rows, and
        // Beta.svg stays in this one.
        QTest::newRow("map only") << int(QMessageBox::Cancel)
                                  << QStringList({"Beta.b.xml", "Beta.svg", "Betax.svg", "alpha.xml"});
        QTest::newRow("map and image") << int(QMessageBox::Yes)
                                       << QStringList({"Beta.b.xml", "Betax.svg", "alpha.xml"});
    }
    void DeletingAMapRemovesItsFileAndOnItsAnswerItsImage()
    {
        QFETCH(int, imageAnswer);
        QFETCH(QStringList, left);
        LayOutMaps();
        Start();
        QVERIFY(m_session->MapShown());
        // Three modals follow one another: the map dialog, the confirmation, and the question
        // about the image. Each handler sets up the next one before making the click that leads to
        // it; set up afterwards, it would come too late. The confirmation gets Yes in both rows,
        // and only the last answer varies.
        gui_test::HandleNextModal([imageAnswer](QWidget* dialog) {
            gui_test::HandleNextModal([imageAnswer](QWidget* box) {
                gui_test::AnswerNextMessageBox(imageAnswer);
                qobject_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click();
            });
            Click(dialog, "buttonDeleteMap");
        });
        m_session->EditMap();
        QCOMPARE(Files(Maps()), left);
        QVERIFY(!m_session->MapShown());
        QVERIFY(!m_session->CurrentMap());
        QVERIFY(!m_window->View()->MapItem());
        QCOMPARE(ToolbarNames(), QStringList({"alpha", "Beta.b"}));
    }

    // A map whose name would lead out of the maps folder is not shown, nor
    // kept as the current map (so it is never written).
    void MapWhoseNameLeadsOutIsNotShown()
    {
        LayOutMaps();
        // The file itself lies inside the folder and its image exists; it is the name that leads
        // out. Appended to the maps folder, "../../outside" climbs past maps and then past the
        // data folder.
        MapRecord evil = test_support::Map("../../outside", "Beta.svg", {}, {Camera(1, 10, 20)});
        QVERIFY(SettingsManager::WriteMapFile(Maps() + "evil.xml", &evil));
        Start();
        // Counting begins after Start, so the showing of Beta is not included.
        int shown = 0;
        connect(m_session.get(), &controller::MapSession::SignalMapShown, this,
                [&shown](const MapRecord&, const std::vector<ServerRecord>&) { ++shown; });
        QVERIFY(!m_session->LoadMap(Maps() + "evil.xml", true));
        // Beta was shown until now, so these checks also prove that a refused map does not leave
        // the previous one current.
        QVERIFY(!m_session->MapShown());
        QVERIFY(!m_session->CurrentMap());
        QVERIFY(m_session->CurrentMapPath().isEmpty());
        QCOMPARE(shown, 0);
        // The lambda holds a reference to a local variable, while the session lives on until
        // cleanup(); a signal in between would write to a variable that no longer exists.
        disconnect(m_session.get(), nullptr, this, nullptr);
    }

    // A shown map is announced with its extra servers; the servers of every
    // map file are merged into the settings.
    void ShownMapIsAnnouncedAndServersAreImported()
    {
        LayOutMaps();
        MapRecord withServers = test_support::Map(
            "alpha", "Betax.svg",
            {test_support::Server("b-host", 5001, "b"), test_support::Server("a-host", 5001, "a")}, {});
        // Replaces the alpha.xml from LayOutMaps, which listed no servers.
        QVERIFY(SettingsManager::WriteMapFile(Maps() + "alpha.xml", &withServers));
        m_settings.Servers = {test_support::Server("a-host", 5001, "a"), test_support::Server("z-host", 6000, "z")};
        Start();
        m_session->ImportServers();
        std::vector<std::string> hosts;
        for (const ServerRecord& s : m_settings.Servers)
            hosts.push_back(s.Address);
        // a-host is both in the settings and in the map file, yet appears once. The result is also
        // ordered by address: appending b-host to the existing list would have given a, z, b.
        QCOMPARE(hosts, (std::vector<std::string>{"a-host", "b-host", "z-host"}));

        std::vector<std::string> announced;
        connect(m_session.get(), &controller::MapSession::SignalMapShown, this,
                [&announced](const MapRecord& map, const std::vector<ServerRecord>& extra) {
                    announced.push_back(map.Name);
                    for (const ServerRecord& s : map.Servers)
                        announced.push_back(s.Address);
                    for (const ServerRecord& s : extra)
                        announced.push_back(s.Address);
                });
        const std::vector<ServerRecord> extra = {test_support::Server("c-host", 7000, "c")};
        QVERIFY(m_session->LoadMap(Maps() + "alpha.xml", true, &extra));
        disconnect(m_session.get(), nullptr, this, nullptr);
        // The map's own servers keep the order of the file, b before a, unlike the merged
        // settings. c-host arrives through the separate argument and is not mixed into the map's
        // record.
        QCOMPARE(announced, (std::vector<std::string>{"alpha", "b-host", "a-host", "c-host"}));
        QCOMPARE(m_session->CurrentMap()->Name, std::string("alpha"));
    }

    // The shown map is written with its cameras as they are on screen.
    void SavingWritesTheCamerasWhereTheyAre()
    {
        LayOutMaps();
        Start();
        // Moves only the item on the scene, from (100, 50); the record read back can hold (140,
        // 70) only if saving asks the view for positions.
        m_window->View()->FindCamera(2)->setPos(140, 70);
        QVERIFY(m_session->SaveCurrentMap());
        MapRecord saved;
        QVERIFY(SettingsManager::ReadMapFile(Maps() + "Beta.xml", &saved));
        QCOMPARE(saved.Cameras[1].x, 140.0);
        QCOMPARE(saved.Cameras[1].y, 70.0);

        // Nothing to write without a shown map.
        QVERIFY(!m_session->LoadMap(Maps() + "missing.xml", false));
        QVERIFY(!m_session->SaveCurrentMap());
    }

private:
    QString Maps() const { return m_dir->Path() + "/maps/"; }

    // Beta with its own image copy, and files whose names only begin like it.
    void LayOutMaps()
    {
        // A failed QVERIFY in a helper marks the test as failed but returns only from the helper,
        // not from the test that called it. The same holds in Start.
        for (const char* image : {"Beta.svg", "Betax.svg"})
            QVERIFY(QFile::copy(LOKTARA_TEST_DATA "/map/plan-200x100.svg", Maps() + image));
        for (const char* name : {"Beta", "Beta.b", "alpha"}) {
            MapRecord map;
            map.Name = name;
            map.Source = SourceSvgFile;
            map.CoordType = CoordPixels;
            // Only Beta uses Beta.svg. The other two maps share Betax.svg, which therefore has to
            // survive whatever is done to Beta.
            map.Path = std::string(name) == "Beta" ? "Beta.svg" : "Betax.svg";
            map.Cameras = {Camera(1, 10, 20), Camera(2, 100, 50)};
            QVERIFY(SettingsManager::WriteMapFile(Maps() + name + ".xml", &map));
        }
        GeneralSettings settings;
        settings.Name = "Beta";
        QVERIFY(SettingsManager::WriteSettings(m_dir->Path() + "/settings.xml", settings));
    }

    QStringList ToolbarNames() const
    {
        QStringList names;
        for (QAction* a : m_window->Form().mapsToolBar->actions())
            names << a->text();
        return names;
    }

    // The main window, the camera windows' manager and the session, with
    // Beta shown.
    void Start()
    {
        // Built in this order because the manager takes the window, and the session takes both, as
        // plain pointers.
        m_window = std::make_unique<Loktara>();
        m_window->resize(800, 600);
        m_window->show();
        m_windows =
            std::make_unique<DialogCameraViewManager>(m_window.get(), std::make_shared<test_support::FakeServerLink>());
        m_session = std::make_unique<controller::MapSession>(m_window.get(), m_window->View(), m_windows.get(),
                                                             m_settings, Maps());
        m_session->RefreshMapList();
        QVERIFY(m_session->LoadMap(Maps() + "Beta.xml", false));
        m_window->SetCurrentMap(m_session->CurrentMapPath());
    }

    std::unique_ptr<test_support::TempFolder> m_dir;
    // The session works on this very object: a test fills Servers here beforehand and reads the
    // merged list from it afterwards.
    GeneralSettings m_settings;
    std::unique_ptr<Loktara> m_window;
    std::unique_ptr<DialogCameraViewManager> m_windows;
    std::unique_ptr<controller::MapSession> m_session;
};

QTEST_MAIN(MapSessionTest)
#include "MapSessionTest.moc"
