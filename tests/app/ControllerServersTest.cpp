/*
 * Runs the whole program, main window, controller and an OrloLinker, against a simulated server on
 * the local machine, and checks what the user would see in the status bar, on the map and in the
 * camera windows. Before each test a fresh server and folder are made. A test then writes its map
 * and settings with WriteMap and calls Start, in that order, so that the files exist when the
 * controller is built. States and pictures arrive over sockets in their own time, so the tests
 * wait for them with a time limit.
 */
#include "app/Controller.h"
#include "app/Loktara.h"
#include "app/LoktaraForm.h"
#include "config/MapRecord.h"
#include "config/SettingsManager.h"
#include "map/CameraGraphicsItem.h"
#include "map/SceneView.h"
#include "serverlink/OrloLinker.h"
#include "sim/LiveStreams.h"
#include "sim/OrloSimServer.h"
#include "video/DialogCameraView.h"
#include "video/DialogCameraViewManager.h"
#include "video/WidgetCamWindow.h"

#include "clientlib/TServerDM.h"
#include "support/CameraWindows.h"
#include "support/GuiTestSupport.h"
#include "support/Records.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTextCodec>
#include <QtTest>

#include <memory>

// The controller with a real server link against simulated servers.
class ControllerServersTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Texts are held in the locale's encoding; here it is UTF-8.
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    }
    void init()
    {
        m_dir = std::make_unique<test_support::TempFolder>();
        QVERIFY(test_support::MakeMapsFolder(*m_dir, "plan.svg"));
        sim::ServerConfig config;
        config.cameraCount = 4;
        // The maps must carry this password for the login to succeed; one test writes another on
        // purpose.
        config.password = "pw";
        m_server = std::make_unique<sim::OrloSimServer>(config);
        QVERIFY(m_server->Start());
    }
    void cleanup()
    {
        // The controller goes first, because it was given plain pointers to the window and its
        // view. The server stays up until the link has been let go.
        m_controller.reset();
        m_window.reset();
        m_link.reset();
        // The time-out outlives a test, and some tests change it. Putting it back here also covers
        // a test that failed halfway, as cleanup still runs then.
        clientlib::SetSocketTimeoutMs(10000);
        m_server.reset();
        m_dir.reset();
    }

    void MapServersConnectAndAClickedCameraShowsLiveVideo()
    {
        // Traffic 123: the link is always given 500000 instead.
        const ServerRecord server = test_support::Server("127.0.0.1", m_server->Port(), "pw", 123);
        // The server is listed twice on purpose: the link must end up with a single state for it.
        WriteMap("Plan", {server, server}, 3);
        Start(std::make_shared<OrloLinker>(2));

        const QString expected = QString("127.0.0.1:%1 - Подключен").arg(m_server->Port());
        QTRY_COMPARE_WITH_TIMEOUT(m_window->Form().statusBar->currentMessage(), expected, 15000);
        std::vector<ServerStateInfo> states;
        QCOMPARE(m_link->GetServerStates(states), 0);
        QCOMPARE(states.size(), std::size_t(1)); // the duplicate was not added

        // Click the camera's icon.
        SceneView* view = m_window->View();
        CameraGraphicsItem* item = view->FindCamera(3);
        QVERIFY(item);
        // The icon's centre is taken from item to scene to viewport coordinates, because a
        // graphics view receives its mouse events through the viewport.
        const QPoint at = view->mapFromScene(item->mapToScene(item->boundingRect().center()));
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTRY_VERIFY(Window(3));
        auto window = Window(3);
        // The live time passing this value is the tests' sign that pictures really arrive, which
        // an open window alone does not show.
        QTRY_VERIFY_WITH_TIMEOUT(window->LiveCurrent() > 45000.0, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), QString("Камера 3, 127.0.0.1:%1").arg(m_server->Port()),
                                  10000);
        // The link was given 500000, not the map's traffic value.
        std::string host, password;
        int port = 0, bandwidth = 0;
        QCOMPARE(m_link->GetCameraServer(3, host, password, &port, &bandwidth), 0);
        QCOMPARE(bandwidth, 500000);
        QCOMPARE(password, std::string("pw"));

        // Clicking again closes the window.
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTRY_VERIFY(!Window(3));
    }

    // A camera that sends compressed video while the decoder library is
    // missing (the test program's folder has none): the status bar says so.
    void CompressedVideoWithoutTheDecoderIsReported()
    {
        sim::StreamConfig stream;
        stream.width = 176;
        stream.height = 144;
        stream.fps = 10;
        stream.codec = sim::VideoCodec::H264;
        // Set before the link exists, so that the camera's first picture is already compressed.
        m_server->SetStream(0, stream);
        WriteMap("Plan", {test_support::Server("127.0.0.1", m_server->Port(), "pw", 0)}, 1);
        Start(std::make_shared<OrloLinker>(2));
        m_controller->SlotCameraLeftClick(1);
        // The message holds the server's state first and the decoder's absence after it, hence a
        // search inside the text here and a check of its beginning below.
        QTRY_VERIFY_WITH_TIMEOUT(m_window->Form().statusBar->currentMessage().contains(
                                     "Сжатое видео не показывается: не загружена библиотека декодера OrloAVCDec2"),
                                 15000);
        QVERIFY(m_window->Form().statusBar->currentMessage().startsWith(
            QString("127.0.0.1:%1 - Подключен").arg(m_server->Port())));
        // And so does the camera's own window.
        QTRY_COMPARE_WITH_TIMEOUT(Window(1)->Video()->NoPictureText(), QString("Нет декодера сжатого видео"), 5000);
    }

    // A wrong password is never shown as connected: the status bar and the
    // camera's window say "Неверный пароль" until the password is put right
    // in the settings dialog, which takes effect at once.
    void WrongPasswordIsNamedUntilTheSettingsPutItRight()
    {
        const ServerRecord wrong = test_support::Server("127.0.0.1", m_server->Port(), "wrong");
        WriteMap("Plan", {wrong}, 3);
        // The window is made here and not in Start so that the spy is attached before the
        // controller can write its first status message. Start then takes ownership of it.
        auto* mainWindow = new Loktara();
        QSignalSpy shown(mainWindow->Form().statusBar, &QStatusBar::messageChanged);
        Start(std::make_shared<OrloLinker>(2), mainWindow);
        const QString refused = QString("127.0.0.1:%1 - Неверный пароль").arg(m_server->Port());
        QTRY_COMPARE_WITH_TIMEOUT(m_window->Form().statusBar->currentMessage(), refused, 15000);
        m_controller->SlotCameraLeftClick(3);
        QTRY_VERIFY(Window(3));
        auto window = Window(3);
        QTRY_COMPARE_WITH_TIMEOUT(window->Video()->NoPictureText(), QString("Неверный пароль"), 5000);
        QCOMPARE(m_window->View()->FindCamera(3)->State(), 0);

        // The handler has to be in place before the signal below opens the modal dialog. It
        // corrects the entry by deleting it and adding the same address and port with the right
        // password.
        gui_test::HandleNextModal([port = m_server->Port()](QWidget* dialog) {
            auto* table = dialog->findChild<QTableView*>("tableViewORLOServers");
            table->selectRow(0);
            dialog->findChild<QPushButton*>("pushButtonORLODelServersSelected")->click();
            dialog->findChild<QLineEdit*>("lineEditORLOAddress")->setText("127.0.0.1");
            dialog->findChild<QLineEdit*>("lineEditORLOPort")->setText(QString::number(port));
            dialog->findChild<QLineEdit*>("lineEditORLOPassword")->setText("pw");
            dialog->findChild<QPushButton*>("pushButtonORLOAddServer")->click();
            dialog->findChild<QPushButton*>("pushButtonSave")->click();
        });
        emit m_window->SignalShowAppSettings();
        const QString connected = QString("127.0.0.1:%1 - Подключен").arg(m_server->Port());
        QTRY_COMPARE_WITH_TIMEOUT(m_window->Form().statusBar->currentMessage(), connected, 15000);
        // This is the window opened during the refusal: it must recover by itself, without being
        // closed and clicked again.
        QTRY_VERIFY_WITH_TIMEOUT(window->LiveCurrent() > 45000.0, 10000);
        QVERIFY(window->Video()->NoPictureText().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(m_window->View()->FindCamera(3)->State(), 1, 5000);
        // Nothing said "connected" while the password was refused.
        QStringList texts;
        // The first argument of messageChanged is the new text, so this list holds the status
        // messages in the order they were shown.
        for (const QList<QVariant>& arguments : shown)
            texts << arguments.at(0).toString();
        // A result above 0 means that the connected text was shown and that at least one other
        // message came before it; a text never shown would give -1.
        const int fixedAt = int(texts.indexOf(connected));
        QVERIFY(fixedAt > 0);
        for (int i = 0; i < fixedAt; ++i)
            QVERIFY2(!texts[i].contains("Подключен"), qPrintable(texts[i]));
    }

    // A server that stops answering is not reported as a host that cannot be
    // found: the status bar and the windows of its cameras say so, and the
    // texts go once it answers again.
    void ServerThatStopsAnsweringIsSaidSo()
    {
        // Shortened before Start, so that a silent server is noticed after about a second and the
        // waits below are long enough.
        clientlib::SetSocketTimeoutMs(1000);
        WriteMap("Plan", {test_support::Server("127.0.0.1", m_server->Port(), "pw")}, 3);
        Start(std::make_shared<OrloLinker>(2));
        m_controller->SlotCameraLeftClick(3);
        QTRY_VERIFY(Window(3));
        auto window = Window(3);
        QTRY_VERIFY_WITH_TIMEOUT(window->LiveCurrent() > 45000.0, 10000);

        // The fault comes only after live video has been seen, because a server counts as no
        // longer answering only if it was connected once.
        m_server->SetFault(sim::Fault::Stall);
        const QString stalled = QString("127.0.0.1:%1 - Сервер не отвечает").arg(m_server->Port());
        QTRY_COMPARE_WITH_TIMEOUT(m_window->Form().statusBar->currentMessage(), stalled, 20000);
        // The window has already shown a picture, so the reason stands in its bottom text, after
        // the time since when video is missing, and not in the text for an empty window.
        QTRY_VERIFY_WITH_TIMEOUT(window->Video()->BottomText().endsWith(": Сервер не отвечает"), 10000);
        QVERIFY2(window->Video()->BottomText().startsWith("Нет видео с "), qPrintable(window->Video()->BottomText()));

        m_server->SetFault(sim::Fault::None);
        const QString connected = QString("127.0.0.1:%1 - Подключен").arg(m_server->Port());
        QTRY_COMPARE_WITH_TIMEOUT(m_window->Form().statusBar->currentMessage(), connected, 40000);
        // Being connected again does not yet bring a picture, so the end of the stale mark is
        // waited for separately.
        QTRY_VERIFY_WITH_TIMEOUT(!window->Video()->PictureStale(), 10000);
    }

    void QuittingWhileAServerAnswersByTheDripFinishesAndWritesSettings()
    {
        // The server answers one byte a second, and the exchange time-out is
        // long: only ending the exchanges lets the program quit now.
        clientlib::SetSocketTimeoutMs(600000);
        m_server->SetDripIntervalMs(1000);
        // Set before Start, so that the login itself is caught in the slow answer.
        m_server->SetFault(sim::Fault::Drip);
        WriteMap("Plan", {test_support::Server("127.0.0.1", m_server->Port(), "pw")}, 3);
        Start(std::make_shared<OrloLinker>(2));
        // With the old file gone, the settings read at the end can only come from a write made
        // afterwards.
        QVERIFY(QFile::remove(m_dir->Path() + "/settings.xml")); // written again at exit
        // The login request has gone out and its answer is dripping in.
        QTRY_VERIFY_WITH_TIMEOUT(m_server->RequestCount(orlo_protocol::kCmdData) > 0, 10000);
        // Destroying the controller is the quit under test. The test's own m_link still holds the
        // link, so its destructor cannot be what ends the exchange: the controller has to see to
        // that.
        m_controller.reset();
        clientlib::SetSocketTimeoutMs(10000);
        GeneralSettings settings;
        QVERIFY(SettingsManager::ReadSettings(m_dir->Path() + "/settings.xml", settings));
        QCOMPARE(settings.Name, std::string("Plan"));
    }

private:
    // Writes a map with one camera and settings that name this map, so the controller opens it at
    // start. The settings list no servers of their own, which leaves the map's servers as the only
    // ones.
    void WriteMap(const char* name, std::vector<ServerRecord> servers, int camera)
    {
        MapRecord map;
        map.Name = name;
        map.Source = SourceSvgFile;
        map.Path = "plan.svg";
        map.Servers = std::move(servers);
        map.Cameras = {test_support::Camera(camera, 80, 30)};
        QVERIFY(SettingsManager::WriteMapFile(m_dir->Path() + "/maps/" + name + ".xml", &map));
        GeneralSettings settings;
        settings.Name = name;
        QVERIFY(SettingsManager::WriteSettings(m_dir->Path() + "/settings.xml", settings));
    }

    // Gives null while the camera has no window; the tests rely on this to see a window open and
    // close.
    DialogCameraView* Window(int camera) const { return gui_test::CameraWindow(m_window.get(), camera); }

    // Takes ownership of a window passed in and makes one otherwise. A failed check in here
    // returns only from Start, so the calling test still runs on.
    void Start(std::shared_ptr<IOrloServerManager> link, Loktara* window = nullptr)
    {
        // The link is copied before it is moved into the controller below; the tests use this copy
        // to ask about servers.
        m_link = link;
        m_window.reset(window ? window : new Loktara());
        m_controller =
            std::make_unique<controller::Controller>(m_window.get(), m_window->View(), m_dir->Path(), std::move(link));
        m_window->resize(800, 600);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // The map is shown some time after the window, and looking up or clicking a camera's icon
        // needs it.
        QTRY_VERIFY(m_window->View()->MapItem());
    }

    // Members are destroyed in reverse order, so this order gives the same sequence as cleanup:
    // controller, window, link, server, folder.
    std::unique_ptr<test_support::TempFolder> m_dir;
    std::unique_ptr<sim::OrloSimServer> m_server;
    std::shared_ptr<IOrloServerManager> m_link;
    std::unique_ptr<Loktara> m_window;
    std::unique_ptr<controller::Controller> m_controller;
};

QTEST_MAIN(ControllerServersTest)
#include "ControllerServersTest.moc"
