/*
 * Runs the real controller and main window over a temporary folder and works them as a user would,
 * through their dialogs. Start() builds the pair, a test arms a handler for the next modal dialog
 * and then emits the window signal that opens it, and the results are read from the view and from
 * the files on disk. The handler has to be armed before the signal, since the checks come straight
 * after the emit. Within a test the folder outlives the controller and window, which is how a
 * restart is imitated.
 */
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

#include "support/CameraWindows.h"
#include "support/FakeServerLink.h"
#include "support/GuiTestSupport.h"
#include "support/Records.h"
#include "support/TestSupport.h"
#include "video/DialogCameraView.h"

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTextCodec>
#include <QtTest>

#include <memory>

using test_support::Camera;
using test_support::Server;

namespace {

// Finds a dialog's widget by type and object name. When nothing matches, the result is null and
// the warning tells which name was asked for in which dialog.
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
    // insert() adds at the cursor, so whatever the field held has to go first.
    edit->clear();
    // As typed (the field's validator and length apply); keyClicks takes
    // only Latin letters.
    edit->insert(text);
}

// click() does nothing on a disabled button, so a dialog that keeps its button disabled is not got
// round.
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
    // Makes conversions between QString and local 8-bit text use UTF-8 whatever the machine's
    // locale is; the Cyrillic names in these tests depend on it.
    void initTestCase() { QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8")); }
    void init()
    {
        // The remembered camera outlives a dialog, so it is dropped here to keep one test's
        // entries out of the next one's dialogs.
        DialogCameraEdit::ForgetRememberedCamera();
        m_dir = std::make_unique<test_support::TempFolder>();
        QVERIFY(test_support::MakeMapsFolder(*m_dir));
    }
    void cleanup()
    {
        // The order matters: the controller was given raw pointers to the window and its view, and
        // it writes its files when it goes, so it goes first and the folder last.
        m_controller.reset();
        m_window.reset();
        m_dir.reset();
    }

    // Two passes through the dialog. Saving with the "None" button chosen must give 2 both in the
    // view and in the saved Type; choosing "Color" and cancelling must leave both at 2.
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
        // Saved at once.
        QCOMPARE(Saved().Width, 640);
        QCOMPARE(Saved().Type, 2);

        gui_test::HandleNextModal([](QWidget* dialog) {
            Child<QRadioButton>(dialog, "radioButtonCSColor")->click();
            Click(dialog, "pushButtonCancel");
        });
        emit m_window->SignalShowAppSettings();
        QCOMPARE(m_window->View()->IndicationMode(), 2);
        QCOMPARE(Saved().Type, 2);
    }

    // From an empty installation: servers, a map from an image, two cameras,
    // all made in the program's dialogs, and all there after a restart.
    void NewInstallationIsMadeInTheProgramAndSurvivesARestart()
    {
        const QString image = m_dir->Path() + "/yard.svg";
        // The image is put beside the maps folder, not in it, so finding it there later shows that
        // the program copied it.
        QVERIFY(QFile::copy(LOKTARA_TEST_DATA "/map/plan-200x100.svg", image));
        Start();
        QVERIFY(!m_window->View()->MapItem());

        gui_test::HandleNextModal([](QWidget* dialog) {
            // Both servers are added in one visit to the dialog and stored by a single save.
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
        QCOMPARE(int(Saved().Servers.size()), 2);

        gui_test::HandleNextModal([image](QWidget* dialog) {
            SetText(dialog, "editMapName", "Yard");
            // The file chooser opens from within the map dialog, so its handler is armed inside
            // the outer one, just before the click that opens it.
            gui_test::HandleNextModal([image](QWidget* chooser) {
                auto* files = qobject_cast<QFileDialog*>(chooser);
                files->selectFile(image);
                // QFileDialog makes accept() protected while QDialog has it public. The call goes
                // through the base class, and being virtual it still runs the file dialog's own
                // version.
                static_cast<QDialog*>(files)->accept();
            });
            Click(dialog, "buttonChooseFile");
            auto* servers = Child<QListWidget>(dialog, "listWidgetOrloServers");
            // Ticks both servers for the map; the map file is expected to list two after the
            // restart.
            for (int i = 0; i < servers->count(); ++i)
                servers->item(i)->setCheckState(Qt::Checked);
            Click(dialog, "buttonSaveData");
        });
        emit m_window->SignalAddMap();
        QVERIFY(m_window->View()->MapItem());
        QCOMPARE(m_window->windowTitle(), QString("Yard"));
        QCOMPARE(ToolbarNames(), QStringList({"Yard"}));
        QVERIFY(m_window->Form().mapsToolBar->actions()[0]->isChecked());

        emit m_window->SignalEnableCameraEditMode(true);
        SceneView* view = m_window->View();
        for (auto [number, info, at] :
             {std::tuple("1", "Ворота", QPointF(40, 30)), std::tuple("2", "Склад", QPointF(150, 70))}) {
            // A key press carries no position, so a mouse move to the wanted place comes before
            // Insert. The scene point is turned into viewport coordinates, and the event goes to
            // the viewport, where a graphics view receives its mouse events.
            const QPoint point = view->mapFromScene(at);
            QMouseEvent move(QEvent::MouseMove, point, view->viewport()->mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &move);
            // The init captures copy the values as QString; before C++20 a lambda cannot capture
            // structured bindings by name.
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
        // Neither password may stand in the file as typed, yet reading it back must restore them:
        // the first server's Username is again "one1" at the end of the test.
        QVERIFY(settingsText.find("one1") == std::string::npos);
        QVERIFY(settingsText.find("two2") == std::string::npos);
        // The new window and controller get nothing from the old ones but the folder, so all that
        // is checked from here on came from disk.
        Start();
        QTRY_VERIFY(m_window->View()->MapItem());
        QCOMPARE(m_window->windowTitle(), QString("Yard"));
        MapRecord map;
        QVERIFY(SettingsManager::ReadMapFile(Maps() + "Yard.xml", &map));
        QCOMPARE(map.Source, int(SourceSvgFile));
        // The image takes the map's name, so yard.svg became Yard.svg, and the record holds it
        // relative to the maps folder.
        QCOMPARE(map.Path, std::string("Yard.svg"));
        QVERIFY(QFile::exists(Maps() + "Yard.svg"));
        QVERIFY(m_window->View()->MapItem());
        QCOMPARE(int(map.Servers.size()), 2);
        QCOMPARE(map.Servers[1].Username, std::string("two2"));
        QCOMPARE(int(m_window->View()->Cameras().size()), 2);
        QCOMPARE(m_window->View()->FindCamera(2)->CameraRecord().Info, std::string("Склад"));
        QCOMPARE(int(Saved().Servers.size()), 2);
        QCOMPARE(Saved().Servers[0].Username, std::string("one1"));
    }

    // A password changed in the settings dialog reaches the link, the shown
    // map (and its file), the windows and settings.xml at once.
    void PasswordChangedInTheSettingsTakesEffectWithoutARestart()
    {
        // The test keeps its own share of the link, so it can look at the calls the controller
        // makes on it.
        auto link = std::make_shared<test_support::FakeServerLink>();
        ServerStateInfo a = test_support::ServerState("a-host", 5001, kStateConnected, 1, 8);
        // The old password is planted in the link's state, the map file and the settings alike, so
        // that each place can be seen to change or not.
        a.password = "old";
        link->SetStates({a});
        const QString maps = m_dir->Path() + "/maps/";
        QVERIFY(QFile::copy(LOKTARA_TEST_DATA "/map/plan-200x100.svg", maps + "plan.svg"));
        const MapRecord plan =
            test_support::Map("Plan", "plan.svg", {Server("a-host", 5001, "old")}, {Camera(1, 10, 20)});
        QVERIFY(SettingsManager::WriteMapFile(maps + "Plan.xml", &plan));
        GeneralSettings initial;
        initial.Name = "Plan";
        // b-host has the same port and differs in host and password; it shows that a change is
        // matched by host as well as port.
        initial.Servers = {Server("a-host", 5001, "old"), Server("b-host", 5001, "bee")};
        QVERIFY(SettingsManager::WriteSettings(m_dir->Path() + "/settings.xml", initial));
        Start(link);
        QTRY_VERIFY(m_window->View()->MapItem());
        QTRY_COMPARE_WITH_TIMEOUT(link->ConnectCalls(), 1, 15000);
        emit m_window->View()->SignalCameraLeftClick(1);
        // The window must know its camera's server before the password changes, because the server
        // record saved for that window is checked at the end.
        QTRY_VERIFY_WITH_TIMEOUT(
            gui_test::CameraWindow(m_window.get(), 1) && gui_test::CameraWindow(m_window.get(), 1)->HasInfo(), 15000);

        gui_test::HandleNextModal([](QWidget* dialog) {
            auto* table = dialog->findChild<QTableView*>("tableViewORLOServers");
            // The password is changed by deleting the server and adding it again with the same
            // address and port. Row 0 is a-host because the settings list it first.
            table->selectRow(0); // a-host
            dialog->findChild<QPushButton*>("pushButtonORLODelServersSelected")->click();
            dialog->findChild<QLineEdit*>("lineEditORLOAddress")->setText("a-host");
            dialog->findChild<QLineEdit*>("lineEditORLOPort")->setText("5001");
            dialog->findChild<QLineEdit*>("lineEditORLOPassword")->setText("new");
            dialog->findChild<QPushButton*>("pushButtonORLOAddServer")->click();
            dialog->findChild<QPushButton*>("pushButtonSave")->click();
        });
        emit m_window->SignalShowAppSettings();

        QTRY_COMPARE_WITH_TIMEOUT(int(link->PasswordsSet().size()), 1, 15000);
        const auto set = link->PasswordsSet().front();
        QCOMPARE(set.host, std::string("a-host"));
        QCOMPARE(set.port, 5001);
        QCOMPARE(set.password, std::string("new"));
        MapRecord map;
        // The map itself was never edited; its file must be rewritten because it names the same
        // server.
        QVERIFY(SettingsManager::ReadMapFile(maps + "Plan.xml", &map));
        QCOMPARE(map.Servers.front().Username, std::string("new"));
        const GeneralSettings settings = Saved();
        // Adding a-host again put it at the end: the list was a-host, b-host and is now b-host,
        // a-host. Hence back() is the changed server and front() the untouched one.
        QCOMPARE(settings.Servers.size(), std::size_t(2));
        QCOMPARE(settings.Servers.back().Username, std::string("new"));
        // b-host was not touched.
        QCOMPARE(settings.Servers.front().Username, std::string("bee"));
        // The open window remembers its server with the new password.
        QCOMPARE(int(settings.WindowsOnScreen.size()), 1);
        QCOMPARE(settings.WindowsOnScreen.front().Server.Username, std::string("new"));
    }

private:
    QString Maps() const { return m_dir->Path() + "/maps/"; }

    // settings.xml as it is on disk.
    GeneralSettings Saved() const
    {
        GeneralSettings settings;
        SettingsManager::ReadSettings(m_dir->Path() + "/settings.xml", settings);
        return settings;
    }

    QStringList ToolbarNames() const
    {
        QStringList names;
        for (QAction* a : m_window->Form().mapsToolBar->actions())
            names << a->text();
        return names;
    }

    // Builds the window, then the controller on top of it. A test that wants to watch the server
    // calls passes its own link; otherwise the controller is handed a null pointer. Before a
    // second call in one test, the controller and then the window must be reset, or the old window
    // would be replaced while the old controller still points to it.
    void Start(std::shared_ptr<IOrloServerManager> link = nullptr)
    {
        m_window = std::make_unique<Loktara>();
        m_controller =
            std::make_unique<controller::Controller>(m_window.get(), m_window->View(), m_dir->Path(), std::move(link));
        m_window->resize(800, 600);
        m_window->show();
        // Scene points are mapped through the view's real size, so the window has to be on screen
        // before a test sends it mouse or key events.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // Members are destroyed in reverse order of declaration, so even without cleanup() the
    // controller would go first, then the window, then the folder.
    std::unique_ptr<test_support::TempFolder> m_dir;
    std::unique_ptr<Loktara> m_window;
    std::unique_ptr<controller::Controller> m_controller;
};

QTEST_MAIN(MapEditingTest)
#include "MapEditingTest.moc"
