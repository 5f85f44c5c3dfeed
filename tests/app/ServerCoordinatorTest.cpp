// What the program asks of the server link, against a fake link: the
// servers it is given, the status bar's text, the servers of camera windows,
// the hover preview, a changed password and quitting.

#include "app/ServerCoordinator.h"
#include "app/Loktara.h"
#include "map/CameraPreview.h"
#include "map/SceneView.h"
#include "video/DialogCameraView.h"
#include "video/DialogCameraViewManager.h"

#include "support/FakeServerLink.h"
#include "support/GuiTestSupport.h"
#include "support/Records.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QTextCodec>
#include <QtTest>

#include <memory>

using test_support::Server;

using test_support::ServerState;

class ServerCoordinatorTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8")); }
    void init()
    {
        m_link = std::make_shared<test_support::FakeServerLink>();
        m_window = std::make_unique<Loktara>();
        m_windows = std::make_unique<DialogCameraViewManager>(m_window.get(), m_link);
        m_servers = std::make_unique<controller::ServerCoordinator>(m_link, m_windows.get(), m_window->View());
    }
    void cleanup()
    {
        m_servers.reset();
        m_windows.reset();
        m_window.reset();
        m_link.reset();
    }

    // The link gets the map's servers, those of the open windows that know
    // theirs, and the extra ones, in that order, always with 500000.
    void ConfigureGivesTheLinkTheMapsWindowsAndExtraServers()
    {
        m_link->SetStates({ServerState("w-host", 5001, kStateConnected, 1, 8)});
        m_servers->ToggleCameraWindow(3, m_window.get());  // learns w-host
        m_servers->ToggleCameraWindow(20, m_window.get()); // on no server
        QTRY_VERIFY_WITH_TIMEOUT(m_windows->Window(3)->HasInfo(), 15000);

        m_servers->Configure({Server("m-host", 5001, "m", 123)}, {Server("x-host", 7000, "x")});
        QTRY_VERIFY_WITH_TIMEOUT(m_servers->Settled(), 15000);
        std::vector<std::string> hosts;
        for (const auto& added : m_link->AddedServers()) {
            hosts.push_back(added.host);
            QCOMPARE(added.bandwidth, 500000);
        }
        QCOMPARE(hosts, (std::vector<std::string>{"m-host", "w-host", "x-host"}));
        QCOMPARE(int(m_servers->ActiveServers().size()), 3);
    }

    // The settings' servers are given to the link whether or not a map
    // names them: after the map's, each server once, a map's record of a
    // server winning. A server added in the settings fills the link again;
    // a changed password alone does not.
    void SettingsServersAreLinkedWithOrWithoutAMap()
    {
        const auto added = [this] {
            std::vector<std::pair<std::string, std::string>> list;
            for (const auto& a : m_link->AddedServers())
                list.emplace_back(a.host, a.password);
            return list;
        };
        using List = std::vector<std::pair<std::string, std::string>>;
        m_servers->SetSettingsServers({Server("s-host", 5001, "s"), Server("M-HOST", 5001, "old")});
        m_servers->Configure({}, {});
        QTRY_VERIFY_WITH_TIMEOUT(m_servers->Settled(), 15000);
        QCOMPARE(added(), (List{{"s-host", "s"}, {"M-HOST", "old"}}));

        m_servers->Configure({Server("m-host", 5001, "m")}, {});
        QTRY_VERIFY_WITH_TIMEOUT(m_servers->Settled(), 15000);
        QCOMPARE(added(), (List{{"m-host", "m"}, {"s-host", "s"}}));
        QCOMPARE(m_link->ConnectCalls(), 2);

        m_servers->SettingsServersChanged({Server("s-host", 5001, "new"), Server("M-HOST", 5001, "old")});
        QVERIFY(m_servers->Settled());
        m_servers->SettingsServersChanged(
            {Server("s-host", 5001, "new"), Server("M-HOST", 5001, "old"), Server("t-host", 6000, "t")});
        QTRY_VERIFY_WITH_TIMEOUT(m_servers->Settled(), 15000);
        QCOMPARE(m_link->ConnectCalls(), 3);
        QCOMPARE(added(), (List{{"m-host", "m"}, {"s-host", "new"}, {"t-host", "t"}}));
    }

    // A camera's coding is learned from its live pictures, asked for as
    // small as they come, until the link has seen one or the time is up;
    // a coding already known is given at once, asking for nothing.
    void CameraCodingIsLearnedFromItsLivePictures()
    {
        m_link->SetCameraCoding(2, VideoCoding::Compressed);
        std::vector<VideoCoding> learned;
        m_servers->LearnCameraCoding(2, 60000, [&learned](VideoCoding c) { learned.push_back(c); });
        QCOMPARE(learned, std::vector<VideoCoding>{VideoCoding::Compressed});
        QVERIFY(m_link->LiveSubscriptions().empty());

        m_servers->LearnCameraCoding(5, 60000, [&learned](VideoCoding c) { learned.push_back(c); });
        m_servers->LearnCameraCoding(6, 300, [&learned](VideoCoding c) { learned.push_back(c); });
        const auto live = m_link->LiveSubscriptions();
        QCOMPARE(int(live.size()), 2);
        QCOMPARE(live[0].camera, 5);
        QCOMPARE(live[1].camera, 6);
        const auto sizes = m_link->ShownSizeCalls();
        QCOMPARE(int(sizes.size()), 2);
        QCOMPARE(QSize(sizes[0].width, sizes[0].height), QSize(1, 1));
        // Camera 6 sends nothing: not known when the time is up.
        QTRY_COMPARE(int(learned.size()), 2);
        QCOMPARE(learned[1], VideoCoding::Unknown);
        QCOMPARE(int(m_link->LiveSubscriptions().size()), 1);
        m_link->SetCameraCoding(5, VideoCoding::Jpeg);
        QTRY_COMPARE(int(learned.size()), 3);
        QCOMPARE(learned[2], VideoCoding::Jpeg);
        QVERIFY(m_link->LiveSubscriptions().empty());

        // Quitting ends a watch without a word.
        m_servers->LearnCameraCoding(7, 60000, [&learned](VideoCoding c) { learned.push_back(c); });
        m_servers->Shutdown();
        QVERIFY(m_link->LiveSubscriptions().empty());
        QVERIFY(gui_test::RunPostedEvents());
        QCOMPARE(int(learned.size()), 3);
    }

    // One text for all servers, refused passwords and servers that stopped
    // answering named; compressed video without a decoder is added. The
    // states are those the status tick read, told at once; the text asked
    // for again says the same without reading the link.
    void StatusTextTellsEveryServersState()
    {
        ServerStateInfo refused = ServerState("b-host", 6000, kStateConnected);
        refused.loginRefused = true;
        QSignalSpy texts(m_servers.get(), &controller::ServerCoordinator::SignalStatusText);
        QSignalSpy summaries(m_servers.get(), &controller::ServerCoordinator::SignalServerSummary);
        m_servers->ShowServerStates(
            {ServerState("a-host", 5001, kStateConnected, 1, 8), refused, ServerState("c-host", 5001, 7)});
        QCOMPARE(texts.count(), 1);
        QCOMPARE(summaries.count(), 1);
        const QString told("a-host:5001 - Подключен | b-host:6000 - Неверный пароль | c-host:5001 - ");
        QCOMPARE(texts.takeFirst().at(0).toString(), told);
        QCOMPARE(summaries.takeFirst().at(0).value<controller::ServerSummary>().working, 1);

        const int reads = m_link->StateReads();
        m_servers->RequestStatusText();
        QCOMPARE(texts.count(), 1);
        QCOMPARE(texts.takeFirst().at(0).toString(), told);
        QCOMPARE(m_link->StateReads(), reads);

        m_link->SetUndecodableCamera(1);
        m_servers->ShowServerStates({});
        QCOMPARE(texts.count(), 1);
        QCOMPARE(texts.takeFirst().at(0).toString(),
                 QString(" | Сжатое видео не показывается: не загружена библиотека декодера OrloAVCDec2"));
    }

    // A click opens the window and it learns its server; a second click
    // closes it.
    void ClickedCameraWindowLearnsItsServer()
    {
        m_link->SetStates({ServerState("a-host", 5001, kStateConnected, 1, 8)});
        m_servers->ToggleCameraWindow(2, m_window.get());
        auto window = m_windows->Window(2);
        QVERIFY(window);
        QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), QString("Камера 2, a-host:5001"), 15000);
        m_servers->ToggleCameraWindow(2, m_window.get());
        QVERIFY(!m_windows->Window(2));
    }

    // The hover preview subscribes the camera's live frames with the
    // coordinator as context, says it shows them as small as can be (the
    // link decodes them at 1/8), hands them to the card, and stops with it.
    void PreviewGetsTheCamerasFramesUntilItCloses()
    {
        m_window->resize(800, 600);
        m_window->show();
        m_link->SetStates({ServerState("a-host", 5001, kStateConnected, 1, 8)});
        m_servers->StartPreview(4);
        const auto live = m_link->LiveSubscriptions();
        QCOMPARE(int(live.size()), 1);
        QCOMPARE(live.front().camera, 4);
        QCOMPARE(live.front().context, static_cast<void*>(m_servers.get()));
        const auto sizes = m_link->ShownSizeCalls();
        QCOMPARE(int(sizes.size()), 1);
        QCOMPARE(sizes.front().camera, 4);
        QCOMPARE(QSize(sizes.front().width, sizes.front().height), QSize(1, 1));
        QVERIFY(sizes.front().callback == live.front().callback);
        QCOMPARE(sizes.front().context, live.front().context);
        // A frame of nothing is not handed on.
        QCOMPARE(live.front().callback(4, 45000.0, 0, 0, 0, 3, nullptr, live.front().context), 0);
        m_servers->StopPreview(4);
        QVERIFY(m_link->LiveSubscriptions().empty());
    }

    // A changed password reaches the active servers, the windows' servers
    // and the link; another server's is untouched.
    void ChangedPasswordReachesTheLinkAndTheWindows()
    {
        m_link->SetStates({ServerState("a-host", 5001, kStateConnected, 1, 8)});
        m_servers->Configure({Server("A-Host", 5001, "old"), Server("b-host", 5001, "bee")}, {});
        m_servers->ToggleCameraWindow(1, m_window.get());
        QTRY_VERIFY_WITH_TIMEOUT(m_windows->Window(1)->HasInfo(), 15000);

        m_servers->ApplyPassword(Server("a-host", 5001, "new"));
        QTRY_COMPARE_WITH_TIMEOUT(int(m_link->PasswordsSet().size()), 1, 15000);
        QCOMPARE(m_link->PasswordsSet().front().password, std::string("new"));
        QCOMPARE(m_servers->ActiveServers()[0].Username, std::string("new"));
        QCOMPARE(m_servers->ActiveServers()[1].Username, std::string("bee"));
        QCOMPARE(m_windows->OpenWindowServers().front().second.server.Username, std::string("new"));

        // Not one of the link's servers: nothing to tell the link. (A task
        // posted after it has run, so it would have been seen.)
        m_servers->ApplyPassword(Server("z-host", 5001, "zed"));
        bool asked = false;
        m_servers->FindCameraServer(1, [&asked](std::optional<ServerRecord>) { asked = true; });
        QTRY_VERIFY_WITH_TIMEOUT(asked, 15000);
        QCOMPARE(int(m_link->PasswordsSet().size()), 1);
    }

    // Quitting ends the exchanges and the preview.
    void ShutdownEmptiesTheLinkAndStopsThePreview()
    {
        m_servers->Configure({Server("a-host", 5001, "pw")}, {});
        m_servers->StartPreview(1);
        m_servers->Shutdown();
        QVERIFY(m_link->ShutDown());
        QVERIFY(m_link->LiveSubscriptions().empty());
        // Nothing is posted afterwards.
        m_servers->RequestStatusText();
        m_servers->PostWindowInfoTask(1);
    }

private:
    std::shared_ptr<test_support::FakeServerLink> m_link;
    std::unique_ptr<Loktara> m_window;
    std::unique_ptr<DialogCameraViewManager> m_windows;
    std::unique_ptr<controller::ServerCoordinator> m_servers;
};

QTEST_MAIN(ServerCoordinatorTest)
#include "ServerCoordinatorTest.moc"
