/*
 * Checks the server count at three levels: the summary computed from a list of states, the button
 * that displays a summary, and the whole program fed by a fake link. States go through
 * SummariseServers, which counts and orders them, and the result goes to the button's Show, which
 * sets its text, colour, tooltip and menu. The first two levels make these calls directly. The
 * last one only changes what the link reports and waits for the button to follow.
 */
#include "app/ServerSummary.h"
#include "app/Controller.h"
#include "app/Loktara.h"
#include "config/GeneralSettings.h"
#include "config/MapRecord.h"
#include "config/SettingsManager.h"
#include "map/SceneView.h"

#include "support/FakeServerLink.h"
#include "support/GuiTestSupport.h"
#include "support/Records.h"
#include "support/TestSupport.h"

#include <QMenu>
#include <QtTest>

#include <memory>

using controller::ServerSummary;
using controller::ServerSummaryButton;
using test_support::ServerState;

// Test columns are stored by meta-type, so the vector has to be declared as one before addColumn
// and QFETCH use it, and the macro must stand outside any namespace.
Q_DECLARE_METATYPE(std::vector<ServerStateInfo>)

namespace {

ServerStateInfo Refused(const std::string& host, int port)
{
    // The state alone would read as an unreachable host; the expected text is that of a wrong
    // password, so the flag has to win over the state.
    ServerStateInfo s = ServerState(host, port, kStateUnreachable);
    s.loginRefused = true;
    return s;
}

ServerStateInfo Stalled(const std::string& host, int port)
{
    // Unreachable as well, but here the stalled flag must give the text for a server that stopped
    // answering.
    ServerStateInfo s = ServerState(host, port, kStateUnreachable, 1, 8);
    s.stalled = true;
    return s;
}

QStringList Listed(const ServerSummary& summary)
{
    QStringList lines;
    // One string per line lets a whole list be compared at once, for example "b:2 Неверный пароль
    // -". The name already holds host and port. Passing the three texts in one arg() call keeps a
    // percent sign in one of them from being taken for a placeholder.
    for (const controller::ServerLine& line : summary.servers)
        lines << QStringLiteral("%1 %2 %3").arg(line.name, line.state, line.working ? "+" : "-");
    return lines;
}

QStringList MenuTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << a->text();
    return texts;
}

} // namespace

// The status bar's count of the servers that work, at the right of the
// status bar, for sites with more servers than the status text can show.
class ServerSummaryTest : public QObject
{
    Q_OBJECT

private slots:
    void Summary_data()
    {
        QTest::addColumn<std::vector<ServerStateInfo>>("states");
        QTest::addColumn<int>("working");
        QTest::addColumn<QStringList>("listed");
        // No servers is a valid input and gives zero of zero.
        QTest::newRow("none") << std::vector<ServerStateInfo>{} << 0 << QStringList{};
        QTest::newRow("all connected") << std::vector<ServerStateInfo>{ServerState("a", 1, kStateConnected, 1, 8),
                                                                       ServerState("b", 2, kStateConnected, 9, 16)}
                                       << 2 << QStringList{"a:1 Подключен +", "b:2 Подключен +"};
        // Those that do not work come first, each group in the link's order;
        // a refused password and a server that stopped answering do not work.
        QTest::newRow("mixed")
            << std::vector<ServerStateInfo>{ServerState("a", 1, kStateConnected, 1, 8),
                                            Refused("b", 2),
                                            ServerState("c", 3, kStateConnected),
                                            Stalled("d", 4),
                                            ServerState("e", 5, kStateRefused),
                                            ServerState("f", 6, kStateConnecting)}
            << 2 << QStringList{"b:2 Неверный пароль -",  "d:4 Сервер не отвечает -", "e:5 OrloCenter не запущен -",
                                "f:6 Идет подключение -", "a:1 Подключен +",          "c:3 Подключен +"};
    }
    void Summary()
    {
        QFETCH(std::vector<ServerStateInfo>, states);
        QFETCH(int, working);
        QFETCH(QStringList, listed);
        const ServerSummary summary = controller::SummariseServers(states);
        // The total needs no column of its own, since servers that do not work count too: the
        // mixed row has 6 in total and 2 working.
        QCOMPARE(summary.total, int(states.size()));
        QCOMPARE(summary.working, working);
        QCOMPARE(Listed(summary), listed);
    }

    void ButtonShowsTheCountInRedWhileAnyServerDoesNotWork()
    {
        ServerSummaryButton button;
        // Shown first, so that being hidden after the empty summary is the doing of Show and not
        // the initial state of a new widget.
        button.show();
        button.Show(controller::SummariseServers({}));
        QVERIFY(button.isHidden());

        button.Show(controller::SummariseServers(
            {ServerState("a", 1, kStateConnected, 1, 8), ServerState("b", 2, kStateConnected, 9, 16)}));
        QVERIFY(!button.isHidden());
        QCOMPARE(button.text(), QString("Серверы: 2/2"));
        QVERIFY(button.AllWorking());
        QVERIFY(button.styleSheet().isEmpty());

        // The working server is given first but listed second: the tooltip and the menu both take
        // the summary's order, with the failing server on top.
        button.Show(controller::SummariseServers({ServerState("a", 1, kStateConnected, 1, 8), Refused("b", 2)}));
        QCOMPARE(button.text(), QString("Серверы: 1/2"));
        QVERIFY(!button.AllWorking());
        QVERIFY(button.styleSheet().contains("#c00000"));
        QCOMPARE(button.toolTip(), QString("b:2 — Неверный пароль\na:1 — Подключен"));
        QCOMPARE(MenuTexts(button.List()), (QStringList{"b:2 — Неверный пароль", "a:1 — Подключен"}));
        QTest::mouseClick(&button, Qt::LeftButton);
        // Polled, because the menu may appear only after further events are handled. It is closed
        // below so that no popup stays open when the button is destroyed.
        QTRY_VERIFY(button.List()->isVisible());
        button.List()->close();
    }

    // 31 servers, the last one down: the status text is cut off long before
    // it, the count at the right of the status bar says so.
    void ThirtyOneServersOnTheMainWindow()
    {
        test_support::TempFolder dir;
        QVERIFY(test_support::MakeMapsFolder(dir, "plan.svg"));
        std::vector<ServerRecord> servers;
        std::vector<ServerStateInfo> states;
        // Each server gets its own range of eight numbers: 1 to 8 for server-1, 241 to 248 for
        // server-31. Only the last index, 30, is unreachable.
        for (int i = 0; i < 31; ++i) {
            const std::string host = "server-" + std::to_string(i + 1);
            servers.push_back(test_support::Server(host, 5000, "pw"));
            states.push_back(
                ServerState(host, 5000, i == 30 ? kStateUnreachable : kStateConnected, i * 8 + 1, i * 8 + 8));
        }
        MapRecord map = test_support::Map("Site", "plan.svg", servers, {test_support::Camera(1, 10, 20)});
        // The map and the settings that name it must be on disk before the controller is built on
        // this folder.
        QVERIFY(SettingsManager::WriteMapFile(dir.File("maps/Site.xml"), &map));
        GeneralSettings settings;
        settings.Name = "Site";
        QVERIFY(SettingsManager::WriteSettings(dir.File("settings.xml"), settings));
        auto link = std::make_shared<test_support::FakeServerLink>();
        link->SetStates(states);

        // Declared before the controller, which holds pointers to it and so has to be destroyed
        // first.
        Loktara window;
        window.resize(1600, 900);
        window.show();
        controller::Controller program(&window, window.View(), dir.Path(), link);
        ServerSummaryButton* button = window.ServerSummaryButton();
        QTRY_COMPARE_WITH_TIMEOUT(button->text(), QString("Серверы: 30/31"), 15000);
        QVERIFY(button->isVisible());
        QVERIFY(!button->AllWorking());
        QVERIFY(button->toolTip().startsWith("server-31:5000 — Нет хоста\n"));
        QCOMPARE(button->List()->actions().size(), 31);

        // Nothing is called on the program here. It has to read the new states from the link by
        // itself, which is why the count is waited for.
        states.back().state = kStateConnected;
        link->SetStates(states);
        QTRY_COMPARE_WITH_TIMEOUT(button->text(), QString("Серверы: 31/31"), 15000);
        QVERIFY(button->AllWorking());
    }
};

QTEST_MAIN(ServerSummaryTest)
#include "ServerSummaryTest.moc"
