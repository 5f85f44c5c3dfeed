#include "app/Controller.h"
#include "app/Loktara.h"
#include "app/LoktaraForm.h"
#include "config/GeneralSettings.h"
#include "config/MapRecord.h"
#include "config/SettingsManager.h"
#include "map/CameraGraphicsItem.h"
#include "map/DialogCameraEdit.h"
#include "map/MapDocument.h"
#include "map/SceneView.h"

#include "support/GuiTestSupport.h"
#include "support/Records.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCodec>
#include <QtTest>

#include <memory>

using test_support::Camera;
using test_support::Server;

namespace {

QStringList Files(const QString& directory)
{
    return QDir(directory).entryList(QDir::Files, QDir::Name);
}

template <typename Widget> Widget* Child(QWidget* dialog, const char* name)
{
    auto* widget = dialog->findChild<Widget*>(name);
    if (!widget)
        qWarning() << "no widget" << name << "in" << dialog->objectName();
    return widget;
}

void SetText(QWidget* dialog, const char* name, const QString& text)
{
    QLineEdit* edit = Child<QLineEdit>(dialog, name);
    edit->clear();
    // As typed (the field's validator and length apply); keyClicks takes
    // only Latin letters.
    edit->insert(text);
}

void Click(QWidget* dialog, const char* name)
{
    Child<QPushButton>(dialog, name)->click();
}

} // namespace

// The controller's map and settings commands, driven through their dialogs.
class MapEditingTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8")); }
    void init()
    {
        DialogCameraEdit::ForgetRememberedCamera();
        m_dir = std::make_unique<test_support::TempFolder>();
        QVERIFY(QDir(m_dir->Path()).mkdir("maps"));
    }
    void cleanup()
    {
        m_controller.reset();
        m_window.reset();
        m_dir.reset();
    }

    void RenamingRemovesExactlyTheOldMapsFiles()
    {
        LayOutMaps();
        Start();
        QTRY_VERIFY(m_controller->MapShown());
        gui_test::HandleNextModal([](QWidget* dialog) {
            SetText(dialog, "editMapName", "Omega");
            Click(dialog, "buttonSaveData");
        });
        emit m_window->SignalEditLoadedMap();
        QCOMPARE(Files(Maps()), QStringList({"Beta.b.xml", "Betax.svg", "Omega.svg", "Omega.xml", "alpha.xml"}));
        QCOMPARE(m_controller->CurrentMapPath(), Maps() + "Omega.xml");
        QVERIFY(m_controller->MapShown());
        QCOMPARE(int(m_window->View()->Cameras().size()), 2);
        QCOMPARE(ToolbarNames(), QStringList({"alpha", "Beta.b", "Omega"}));
        MapRecord saved;
        QVERIFY(SettingsManager::ReadMapFile(Maps() + "Omega.xml", &saved));
        QCOMPARE(saved.Name, std::string("Omega"));
        QCOMPARE(saved.Path, std::string("Omega.svg"));
        QCOMPARE(int(saved.Cameras.size()), 2);
    }

    void DeletingAMapRemovesItsFileAndOnItsAnswerItsImage_data()
    {
        QTest::addColumn<int>("imageAnswer");
        QTest::addColumn<QStringList>("left");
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
        QTRY_VERIFY(m_controller->MapShown());
        gui_test::HandleNextModal([imageAnswer](QWidget* dialog) {
            gui_test::HandleNextModal([imageAnswer](QWidget* box) {
                gui_test::AnswerNextMessageBox(imageAnswer);
                qobject_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click();
            });
            Click(dialog, "buttonDeleteMap");
        });
        emit m_window->SignalEditLoadedMap();
        QCOMPARE(Files(Maps()), left);
        QVERIFY(!m_controller->MapShown());
        QVERIFY(!m_controller->CurrentMap());
        QVERIFY(!m_window->View()->MapItem());
        QCOMPARE(ToolbarNames(), QStringList({"alpha", "Beta.b"}));
    }

    void SettingsDialogChangesTheMapIconsAndKeepsTheServersLink()
    {
        Start();
        gui_test::HandleNextModal([](QWidget* dialog) {
            Child<QRadioButton>(dialog, "radioButtonCSNone")->click();
            SetText(dialog, "lineEditVideoWidth", "640");
            Click(dialog, "pushButtonSave");
        });
        emit m_window->SignalShowAppSettings();
        QCOMPARE(m_window->View()->IndicationMode(), 2);
        QCOMPARE(m_controller->Settings().Width, 640);
        QCOMPARE(m_controller->Settings().Type, 2);

        gui_test::HandleNextModal([](QWidget* dialog) {
            Child<QRadioButton>(dialog, "radioButtonCSColor")->click();
            Click(dialog, "pushButtonCancel");
        });
        emit m_window->SignalShowAppSettings();
        QCOMPARE(m_window->View()->IndicationMode(), 2);
        QCOMPARE(m_controller->Settings().Type, 2);
    }

    // From an empty installation: servers, a map from an image, two cameras,
    // all made in the program's dialogs, and all there after a restart.
    void NewInstallationIsMadeInTheProgramAndSurvivesARestart()
    {
        const QString image = m_dir->Path() + "/yard.svg";
        QVERIFY(QFile::copy(LOKTARA_TEST_DATA "/map/plan-200x100.svg", image));
        Start();
        QVERIFY(!m_controller->MapShown());

        gui_test::HandleNextModal([](QWidget* dialog) {
            for (auto [address, port, password] :
                 {std::tuple("127.0.0.1", "5001", "one1"), std::tuple("127.0.0.2", "5002", "two2")}) {
                SetText(dialog, "lineEditORLOAddress", address);
                SetText(dialog, "lineEditORLOPort", port);
                SetText(dialog, "lineEditORLOPassword", password);
                Click(dialog, "pushButtonORLOAddServer");
            }
            Click(dialog, "pushButtonSave");
        });
        emit m_window->SignalShowAppSettings();
        QCOMPARE(int(m_controller->Settings().Servers.size()), 2);

        gui_test::HandleNextModal([image](QWidget* dialog) {
            SetText(dialog, "editMapName", "Yard");
            gui_test::HandleNextModal([image](QWidget* chooser) {
                auto* files = qobject_cast<QFileDialog*>(chooser);
                files->selectFile(image);
                static_cast<QDialog*>(files)->accept();
            });
            Click(dialog, "buttonChooseFile");
            auto* servers = Child<QListWidget>(dialog, "listWidgetOrloServers");
            for (int i = 0; i < servers->count(); ++i)
                servers->item(i)->setCheckState(Qt::Checked);
            Click(dialog, "buttonSaveData");
        });
        emit m_window->SignalAddMap();
        QVERIFY(m_controller->MapShown());
        QCOMPARE(m_controller->CurrentMapPath(), Maps() + "Yard.xml");
        QCOMPARE(ToolbarNames(), QStringList({"Yard"}));

        m_controller->SlotEnableCamerasEditMode(true);
        SceneView* view = m_window->View();
        for (auto [number, info, at] :
             {std::tuple("1", "Ворота", QPointF(40, 30)), std::tuple("2", "Склад", QPointF(150, 70))}) {
            const QPoint point = view->mapFromScene(at);
            QMouseEvent move(QEvent::MouseMove, point, view->viewport()->mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &move);
            gui_test::HandleNextModal([number = QString(number), info = QString(info)](QWidget* dialog) {
                SetText(dialog, "editNumber", number);
                SetText(dialog, "editInfo", info);
                Click(dialog, "buttonSave");
            });
            QTest::keyClick(view, Qt::Key_Insert);
        }
        QCOMPARE(int(view->Cameras().size()), 2);

        // A restart: the controller writes everything when it goes.
        m_controller.reset();
        m_window.reset();
        const std::string settingsText = test_support::ReadFile(m_dir->Path() + "/settings.xml");
        QVERIFY(settingsText.find("one1") == std::string::npos);
        QVERIFY(settingsText.find("two2") == std::string::npos);
        Start();
        QTRY_VERIFY(m_controller->MapShown());
        QCOMPARE(m_controller->CurrentMapPath(), Maps() + "Yard.xml");
        const MapRecord& map = m_controller->CurrentMap()->Map();
        QCOMPARE(map.Source, int(SourceSvgFile));
        QCOMPARE(map.Path, std::string("Yard.svg"));
        QVERIFY(QFile::exists(Maps() + "Yard.svg"));
        QVERIFY(m_window->View()->MapItem());
        QCOMPARE(int(map.Servers.size()), 2);
        QCOMPARE(map.Servers[1].Username, std::string("two2"));
        QCOMPARE(int(m_window->View()->Cameras().size()), 2);
        QCOMPARE(m_window->View()->FindCamera(2)->CameraRecord().Info, std::string("Склад"));
        QCOMPARE(int(m_controller->Settings().Servers.size()), 2);
        QCOMPARE(m_controller->Settings().Servers[0].Username, std::string("one1"));
    }

private:
    QString Maps() const { return m_dir->Path() + "/maps/"; }

    // Beta with its own image copy, and files whose names only begin like it.
    void LayOutMaps()
    {
        for (const char* image : {"Beta.svg", "Betax.svg"})
            QVERIFY(QFile::copy(LOKTARA_TEST_DATA "/map/plan-200x100.svg", Maps() + image));
        for (const char* name : {"Beta", "Beta.b", "alpha"}) {
            MapRecord map;
            map.Name = name;
            map.Source = SourceSvgFile;
            map.CoordType = CoordPixels;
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

    void Start()
    {
        m_window = std::make_unique<Loktara>();
        m_controller = std::make_unique<controller::Controller>(m_window.get(), m_window->View(), m_dir->Path());
        m_window->resize(800, 600);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    std::unique_ptr<test_support::TempFolder> m_dir;
    std::unique_ptr<Loktara> m_window;
    std::unique_ptr<controller::Controller> m_controller;
};

QTEST_MAIN(MapEditingTest)
#include "MapEditingTest.moc"
