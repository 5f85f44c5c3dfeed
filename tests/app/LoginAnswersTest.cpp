// What a server's answer to the login comes to, as the program shows it (the
// status bar's text, the servers' summary, a camera window), against a peer
// on 127.0.0.1 that answers the login with bytes written by hand
// (tests/data/clientlib) and every later request with an empty reply.

#include "app/CameraWindowNotes.h"
#include "app/ServerSummary.h"
#include "serverlink/OrloLinker.h"

#include "support/ScriptedServer.h"

#include <QTextCodec>
#include <QtTest>

#include <vector>

using test_support::ScriptedServer;

class LoginAnswersTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8")); }

    // An answer without server data refuses, whatever its answer code; a
    // missing reply, or one that is not an answer to the login, is no
    // answer. Neither is ever shown as connected nor counted as working.
    void AnswerDecidesWhatTheServerIsShownAs_data()
    {
        QTest::addColumn<QString>("reply"); // the reply fixture; none: the connection closes
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("working");
        QTest::addColumn<QString>("note"); // of a window of camera 17, its server not known
        const QString refused("Неверный пароль");
        const QString unanswered("Сервер не ответил на вход");
        QTest::newRow("A 0, B -1") << "login-no-data-minus-one-reply.hex" << refused << false << refused;
        QTest::newRow("A 0, B 0") << "login-no-data-zero-reply.hex" << refused << false << refused;
        QTest::newRow("A 0, B 1") << "login-no-data-one-reply.hex" << refused << false << refused;
        QTest::newRow("A 152, B 1") << "login-reply.hex"
                                    << "Подключен" << true << "Ожидание видео…";
        QTest::newRow("no reply") << QString() << unanswered << false << unanswered;
        QTest::newRow("wrong magic") << "login-wrong-magic-reply.hex" << unanswered << false << unanswered;
        QTest::newRow("wrong command") << "login-wrong-command-reply.hex" << unanswered << false << unanswered;
    }
    void AnswerDecidesWhatTheServerIsShownAs()
    {
        QFETCH(QString, reply);
        QFETCH(QString, state);
        QFETCH(bool, working);
        QFETCH(QString, note);
        ScriptedServer::Exchange login{test_support::WireFixture("login-request.hex"), {}, {}};
        if (!reply.isEmpty())
            login.reply = test_support::WireFixture(reply.toStdString());
        ScriptedServer server({login}, reply.isEmpty() ? ScriptedServer::AfterScript::Close
                                                       : ScriptedServer::AfterScript::AnswerEmpty);
        OrloLinker link(2);
        int count = 0;
        QCOMPARE(link.AddServer("127.0.0.1", 0, server.Port(), 1, "secret", &count, false), 0);
        // Logs in at once when the connection is up in time, else the link's
        // thread does.
        link.ConnectServers();
        std::vector<ServerStateInfo> states;
        QStringList shown;
        const auto answered = [&] {
            if (link.GetServerStates(states) != 0 || states.size() != 1)
                return false;
            shown << controller::ServerStatusText(states, false);
            const ServerStateInfo& s = states.front();
            return s.loginRefused || s.loginUnanswered || s.cameraCount > 0;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(answered(), qPrintable(shown.isEmpty() ? QString() : shown.last()), 10000);

        QCOMPARE(controller::ServerStatusText(states, false),
                 QString("127.0.0.1:%1 - %2").arg(server.Port()).arg(state));
        if (!working)
            for (const QString& text : shown)
                QVERIFY2(!text.contains("Подключен"), qPrintable(text));
        const controller::ServerSummary summary = controller::SummariseServers(states);
        QCOMPARE(summary.total, 1);
        QCOMPARE(summary.working, working ? 1 : 0);
        controller::ServerSummaryButton button;
        button.Show(summary);
        QCOMPARE(button.text(), QString("Серверы: %1/1").arg(working ? 1 : 0));
        controller::CameraFacts camera;
        camera.camera = 17; // the first camera login-reply.hex describes
        QCOMPARE(controller::NoPictureNote(camera, states, {}).text, note);
    }
};

QTEST_MAIN(LoginAnswersTest)
#include "LoginAnswersTest.moc"
