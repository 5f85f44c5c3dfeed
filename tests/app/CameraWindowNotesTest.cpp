// Why a camera window has no picture, and what the status bar says of a
// server: pure functions of what the link reports.

#include "app/CameraWindowNotes.h"

#include "support/Records.h"

#include <QtTest>

#include <vector>

using test_support::Server;

using ServerStates = std::vector<ServerStateInfo>;
using ServerCameras = controller::ServerCameras;
// Qt Test keeps each column value in a QVariant, so every type used in addColumn and QFETCH below
// that Qt does not know itself must be declared here, at global scope and ahead of its first use.
Q_DECLARE_METATYPE(ServerStates)
Q_DECLARE_METATYPE(ServerStateInfo)
Q_DECLARE_METATYPE(ServerRecord)
Q_DECLARE_METATYPE(ServerCameras)

namespace {

// A state carries one trouble at most, so no row can have a server that both refused the password
// and stalled.
enum Trouble
{
    NoTrouble,
    Refused, // the server refused the password
    Stalled, // connected once, it stopped answering
};

// A server as the link reports it; the camera range only while connected.
ServerStateInfo State(const std::string& host, int state, int firstCamera = 0, int lastCamera = 0,
                      Trouble trouble = NoTrouble)
{
    ServerStateInfo s;
    s.host = host;
    // Every state uses port 5001, so a row about another port has to change the window's server
    // instead.
    s.port = 5001;
    s.state = state;
    s.firstCamera = firstCamera;
    s.lastCamera = lastCamera;
    // The range includes both ends: 1 to 8 gives 8 - 1 + 1 = 8 cameras. Without a first camera the
    // count is 0, where the plain formula would give 0 - 0 + 1 = 1.
    s.cameraCount = firstCamera > 0 ? lastCamera - firstCamera + 1 : 0;
    // Both flags are set apart from the connection state, so a row can pair a refusal with a
    // connected or a failed server.
    s.loginRefused = trouble == Refused;
    s.stalled = trouble == Stalled;
    return s;
}

} // namespace

class CameraWindowNotesTest : public QObject
{
    Q_OBJECT

private slots:
    // What a window without a picture says, for each state of its camera's
    // server and for each way of finding that server, and which texts are
    // faults (said on a stale picture too) rather than a picture on its way.
    void NoPictureNote_data()
    {
        // Values are streamed into a row in the order of these columns. A string literal is stored
        // as a QString, which is why the text column has that type.
        QTest::addColumn<int>("camera");
        QTest::addColumn<ServerRecord>("window");
        QTest::addColumn<ServerStates>("states");
        QTest::addColumn<ServerCameras>("known");
        QTest::addColumn<bool>("undecodable");
        QTest::addColumn<int>("working"); // -1: no status for the camera
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fault");
        const ServerRecord a = Server("a-host", 5001);
        const ServerCameras none;
        // The connection itself is up here and only the login failed, hence the connected state
        // with no camera range.
        const ServerStateInfo refused = State("a-host", kStateConnected, 0, 0, Refused);
        const ServerStateInfo stalled = State("a-host", kStateUnreachable, 0, 0, Stalled);
        QTest::newRow("not connected") << 3 << a << ServerStates{State("a-host", kStateNotConnected)} << none << false
                                       << -1 << "Отключен" << true;
        QTest::newRow("connecting") << 3 << a << ServerStates{State("a-host", kStateConnecting)} << none << false << -1
                                    << "Подключение…" << false;
        QTest::newRow("failed") << 3 << a << ServerStates{State("a-host", kStateFailed)} << none << false << -1
                                << "Отключен" << true;
        // Camera 3 lies in the range 1 to 8 and is reported working, so nothing is wrong yet and
        // the note is no fault. The next row differs only in the working flag.
        QTest::newRow("connected, the picture on its way")
            << 3 << a << ServerStates{State("a-host", kStateConnected, 1, 8)} << none << false << 1 << "Ожидание видео…"
            << false;
        QTest::newRow("connected, the camera does not work")
            << 3 << a << ServerStates{State("a-host", kStateConnected, 1, 8)} << none << false << 0
            << "Камера не работает" << true;
        QTest::newRow("network error") << 3 << a << ServerStates{State("a-host", 4)} << none << false << -1
                                       << "Ошибка сети" << true;
        QTest::newRow("no host") << 3 << a << ServerStates{State("a-host", kStateUnreachable)} << none << false << -1
                                 << "Нет хоста" << true;
        QTest::newRow("connected once, then no answer")
            << 3 << a << ServerStates{stalled} << none << false << -1 << "Сервер не отвечает" << true;
        QTest::newRow("server not running") << 3 << a << ServerStates{State("a-host", kStateRefused)} << none << false
                                            << -1 << "OrloCenter не запущен" << true;
        QTest::newRow("password refused")
            << 3 << a << ServerStates{refused} << none << false << -1 << "Неверный пароль" << true;
        // Both causes hold at once. The password has to win, since no video can come before the
        // login succeeds.
        QTest::newRow("a refused password comes before a missing decoder")
            << 3 << a << ServerStates{refused} << none << true << -1 << "Неверный пароль" << true;
        // The window names no server and camera 20 is outside b-host's 1 to 8, so the refusal of
        // a-host, whose cameras are not told, explains the missing picture.
        QTest::newRow("unknown server: a server refused the password")
            << 20 << ServerRecord() << ServerStates{State("b-host", kStateConnected, 1, 8), refused} << none << false
            << -1 << "Неверный пароль" << true;
        QTest::newRow("compressed video without a decoder")
            << 3 << a << ServerStates{State("a-host", kStateConnected, 1, 8)} << none << true << 1
            << "Нет декодера сжатого видео" << true;

        // b-host is connected, comes first in the list and has camera 3 in its range, yet the note
        // must speak of a-host, because the window names it.
        QTest::newRow("the window's own server, letter case aside, before one carrying the camera")
            << 3 << Server("A-Host", 5001)
            << ServerStates{State("b-host", kStateConnected, 1, 8), State("a-host", kStateUnreachable)} << none << false
            << -1 << "Нет хоста" << true;
        // Port 6000 does not match a-host's 5001, so that server's state is not used. The search
        // falls through to b-host, which carries camera 3.
        QTest::newRow("the window's server on another port is another server")
            << 3 << Server("a-host", 6000)
            << ServerStates{State("a-host", kStateUnreachable), State("b-host", kStateConnected, 1, 8)} << none << false
            << 1 << "Ожидание видео…" << false;
        QTest::newRow("the window's own server, logged in, no longer carries the camera")
            << 12 << a << ServerStates{State("a-host", kStateConnected, 1, 8)} << none << false << -1
            << "Камера не найдена на серверах" << true;
        // Neither server reports a range now. The remembered ranges put camera 12 in b-host's 9 to
        // 16, so b-host's state is told and a-host's is not.
        QTest::newRow("unknown: the server that carried the camera when it was connected")
            << 12 << ServerRecord() << ServerStates{State("a-host", kStateUnreachable), State("b-host", kStateRefused)}
            << ServerCameras{{{"a-host", 5001}, {1, 8}}, {{"b-host", 5001}, {9, 16}}} << false << -1
            << "OrloCenter не запущен" << true;
        // One server may still turn out to carry the camera, so its progress is shown instead of
        // the other server's failure.
        QTest::newRow("unknown: a server still connecting")
            << 20 << ServerRecord()
            << ServerStates{State("a-host", kStateUnreachable), State("b-host", kStateConnecting)} << none << false
            << -1 << "Подключение…" << false;
        QTest::newRow("unknown, every server told its cameras: on no server")
            << 20 << ServerRecord()
            << ServerStates{State("a-host", kStateConnected, 1, 8), State("b-host", kStateConnected, 9, 16)} << none
            << false << -1 << "Камера не найдена на серверах" << true;
        // a-host is ruled out by its range 1 to 8, which leaves b-host as the only candidate, and
        // its state can be told.
        QTest::newRow("unknown: the one server that has not told its cameras")
            << 20 << ServerRecord()
            << ServerStates{State("a-host", kStateConnected, 1, 8), State("b-host", kStateUnreachable)} << none << false
            << -1 << "Нет хоста" << true;
        // Two candidates remain with different states. Naming either could blame the wrong server,
        // so a general text is expected.
        QTest::newRow("unknown: servers down in different ways, no state borrowed")
            << 20 << ServerRecord()
            << ServerStates{State("a-host", kStateConnected, 1, 8), State("b-host", kStateUnreachable),
                            State("c-host", kStateRefused)}
            << none << false << -1 << "Нет связи с серверами" << true;
        // The same states as in the row with one untold server, but the remembered range 9 to 16
        // rules b-host out for camera 20, so no candidate is left.
        QTest::newRow("unknown: a server down is known to carry other cameras")
            << 20 << ServerRecord()
            << ServerStates{State("a-host", kStateConnected, 1, 8), State("b-host", kStateUnreachable)}
            << ServerCameras{{{"b-host", 5001}, {9, 16}}} << false << -1 << "Камера не найдена на серверах" << true;
        QTest::newRow("no server at all")
            << 3 << ServerRecord() << ServerStates{} << none << false << -1 << "Камера не найдена на серверах" << true;
    }
    void NoPictureNote()
    {
        // QFETCH finds a column by the variable's name and checks its type, so both must stay
        // equal to those in NoPictureNote_data.
        QFETCH(int, camera);
        QFETCH(ServerRecord, window);
        QFETCH(ServerStates, states);
        QFETCH(ServerCameras, known);
        QFETCH(bool, undecodable);
        QFETCH(int, working);
        QFETCH(QString, text);
        QFETCH(bool, fault);
        controller::CameraFacts facts;
        facts.camera = camera;
        facts.windowServer = window;
        facts.undecodable = undecodable;
        // The facts keep only the address of this record, so it is declared at function level to
        // outlive the call to NoPictureNote.
        CameraStatusInfo status;
        status.camera = camera;
        status.present = 1;
        status.working = working == 1 ? 1 : 0;
        // With -1 the pointer is left alone, which stands for a camera without status. A 0 still
        // attaches the record, with working set to 0.
        if (working >= 0)
            facts.status = &status;
        const controller::WindowNote note = controller::NoPictureNote(facts, states, known);
        QCOMPARE(note.text, text);
        QCOMPARE(note.fault, fault);
    }

    // The status bar names a refused password and a server that stopped
    // answering in place of the state the connection has.
    void ServerStateText_data()
    {
        QTest::addColumn<ServerStateInfo>("server");
        QTest::addColumn<QString>("text");
        QTest::newRow("connected") << State("a", kStateConnected, 1, 8) << "Подключен";
        QTest::newRow("refused password") << State("a", kStateConnected, 0, 0, Refused) << "Неверный пароль";
        // The refusal outlasts the connection: the state is already failed, yet the text still
        // names the password, the thing a user can put right.
        QTest::newRow("refused, then the connection dropped")
            << State("a", kStateFailed, 0, 0, Refused) << "Неверный пароль";
        QTest::newRow("no host") << State("a", kStateUnreachable) << "Нет хоста";
        QTest::newRow("connected once, then no answer")
            << State("a", kStateUnreachable, 0, 0, Stalled) << "Сервер не отвечает";
        // An unlisted state number gives an empty text and not some other state's wording.
        QTest::newRow("a state without a text") << State("a", 7) << "";
    }
    void ServerStateText()
    {
        QFETCH(ServerStateInfo, server);
        QFETCH(QString, text);
        QCOMPARE(controller::ServerStateText(server), text);
    }
};

QTEST_MAIN(CameraWindowNotesTest)
#include "CameraWindowNotesTest.moc"
