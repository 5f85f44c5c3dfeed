#include "support/FakeCameraViewManager.h"

#include "utils/OleTime.h"
#include "video/ArchiveNavigationBar.h"
#include "video/DialogCameraView.h"
#include "video/DialogCameraViewForm.h"
#include "video/IDialogCameraViewManager.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

using FakeManager = test_support::FakeCameraViewManager;

constexpr double kSecond = 1.0 / 86400;
// The archive the tests' windows are told of: an hour from 09:00:00.
constexpr double kFrom = 46000.0 + 9 * 3600 * kSecond;
constexpr double kTo = kFrom + 3600 * kSecond;

QString Time(double ole)
{
    return QString::fromStdString(utils::FormatOleTime(ole));
}

// A shown, active window with its panels open, in the archive and paused,
// with the archive's bounds and a cursor half way.
struct ArchiveWindow
{
    explicit ArchiveWindow(int state = ArchivePaused)
        : window(test_support::WindowSettings(5), 5, 400, 300, true, &manager, nullptr), closing(&window, &DialogCameraView::SignalClosing)
    {
        window.show();
        QApplication::setActiveWindow(&window);
        window.Form().pushButtonToggleControls->click();
        manager.toggleAnswer = state;
        window.Form().buttonArchiveSwitch->click();
        window.ShowArchiveDates(kFrom, kTo);
        window.ShowArchiveCurrent(kCursor);
    }

    template <typename T> T* Find(const char* name) { return window.findChild<T*>(QString::fromLatin1(name)); }

    // What the window asked of the manager and did, in words.
    QStringList Done()
    {
        QStringList done;
        for (bool forward : manager.steps)
            done << (forward ? "picture forward" : "picture back");
        for (const auto& move : manager.moves)
            done
                << QString("to %1 s%2").arg(qRound((move.first - kCursor) / kSecond)).arg(move.second ? " paused" : "");
        if (window.State() != ArchivePaused)
            done << QString("state %1").arg(window.State());
        if (window.isFullScreen())
            done << "full screen";
        if (!closing.isEmpty())
            done << "closed";
        return done;
    }

    static constexpr double kCursor = kFrom + 1800 * kSecond;
    FakeManager manager;
    DialogCameraView window;
    QSignalSpy closing;
};

} // namespace

class CameraWindowKeysTest : public QObject
{
    Q_OBJECT

private slots:
    // Each key of the window does its own thing only, with the window's
    // archive paused or playing.
    void KeysReachTheirActions_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QStringList>("done");
        const int none = Qt::NoModifier;
        QTest::newRow("Space plays") << int(ArchivePaused) << int(Qt::Key_Space) << none << QStringList{"state 1"};
        QTest::newRow("Space pauses") << int(ArchiveBackward) << int(Qt::Key_Space) << none << QStringList{};
        QTest::newRow("Right") << int(ArchivePaused) << int(Qt::Key_Right) << none << QStringList{"picture forward"};
        QTest::newRow("Left") << int(ArchivePaused) << int(Qt::Key_Left) << none << QStringList{"picture back"};
        QTest::newRow("Right playing") << int(ArchiveForward) << int(Qt::Key_Right) << none << QStringList{"state 1"};
        QTest::newRow("Shift+Right") << int(ArchivePaused) << int(Qt::Key_Right) << int(Qt::ShiftModifier)
                                     << QStringList{"to 10 s"};
        QTest::newRow("Shift+Left playing")
            << int(ArchiveForward) << int(Qt::Key_Left) << int(Qt::ShiftModifier) << QStringList{"to -10 s", "state 1"};
        QTest::newRow("F11") << int(ArchivePaused) << int(Qt::Key_F11) << none << QStringList{"full screen"};
        QTest::newRow("Ctrl+W") << int(ArchivePaused) << int(Qt::Key_W) << int(Qt::ControlModifier)
                                << QStringList{"closed"};
    }

    void KeysReachTheirActions()
    {
        QFETCH(int, state);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QStringList, done);
        ArchiveWindow w(state);
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        QCOMPARE(w.window.State(), state);
        QTest::keyClick(&w.window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(w.Done(), done);
    }

    // Space toggles back and forth, and plays on in the direction the
    // archive last played in; in live mode it changes nothing.
    void SpaceTogglesPauseAndPlay()
    {
        ArchiveWindow w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.window.Form().buttonArchiveBackward->click();
        QTest::keyClick(&w.window, Qt::Key_Space);
        QCOMPARE(w.window.State(), int(ArchivePaused));
        QTest::keyClick(&w.window, Qt::Key_Space);
        QCOMPARE(w.window.State(), int(ArchiveBackward));

        w.window.Form().buttonArchiveSwitch->click(); // back to live
        QCOMPARE(w.window.State(), int(ArchiveLive));
        QTest::keyClick(&w.window, Qt::Key_Space);
        QCOMPARE(w.window.State(), int(ArchiveLive));
        QVERIFY(w.closing.isEmpty());
    }

    // F11 and F11 again: full screen and back to the same place and size.
    void F11TogglesFullScreenAndBack()
    {
        ArchiveWindow w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        const QRect normal = w.window.geometry();
        QTest::keyClick(&w.window, Qt::Key_F11);
        QVERIFY(w.window.isFullScreen());
        QTRY_VERIFY(w.window.geometry() != normal);
        QTest::keyClick(&w.window, Qt::Key_F11);
        QVERIFY(!w.window.isFullScreen());
        QTRY_COMPARE(w.window.geometry(), normal);
        // Escape still leaves full screen first, then closes.
        QTest::keyClick(&w.window, Qt::Key_F11);
        QTest::keyClick(&w.window, Qt::Key_Escape);
        QVERIFY(!w.window.isFullScreen());
        QVERIFY(w.closing.isEmpty());
        QTest::keyClick(&w.window, Qt::Key_Escape);
        QCOMPARE(w.closing.count(), 1);
    }

    // A control reached with Tab keeps its own keys: a slider moves, a
    // button is pressed. Clicked with the mouse it does not.
    void ControlReachedWithTabKeepsItsKeys()
    {
        ArchiveWindow w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        Ui_DialogCameraView& ui = w.window.Form();
        ui.buttonArchiveSwitch->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), ui.sliderArchivePos);
        const int position = ui.sliderArchivePos->value();
        QTest::keyClick(ui.sliderArchivePos, Qt::Key_Right);
        QCOMPARE(ui.sliderArchivePos->value(), position + ui.sliderArchivePos->singleStep());
        QVERIFY(w.manager.steps.empty());

        QTest::mouseClick(ui.buttonArchiveForward, Qt::LeftButton);
        QCOMPARE(w.window.State(), int(ArchiveForward));
        QCOMPARE(QApplication::focusWidget(), ui.buttonArchiveForward);
        QTest::keyClick(ui.buttonArchiveForward, Qt::Key_Space); // pauses, not pressed again
        QCOMPARE(w.window.State(), int(ArchivePaused));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), ui.buttonArchiveForward);
        QTest::keyClick(ui.buttonArchiveForward, Qt::Key_Space); // pressed
        QCOMPARE(w.window.State(), int(ArchiveForward));
    }

    // The date and time field goes to the archive paused at that moment,
    // typed whole (not part by part) and on Return as on "Перейти"; a
    // moment outside the archive goes to its nearest end and says so, and
    // so does any moment while the archive's bounds are not known; a text
    // that is no moment says how to write one.
    void GoToDate_data()
    {
        QTest::addColumn<bool>("bounds");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byReturn");
        QTest::addColumn<double>("moved"); // 0: not moved
        QTest::addColumn<QString>("note");
        const double inside = kFrom + 600 * kSecond;
        QTest::newRow("inside, Перейти") << true << Time(inside) << false << inside << QString();
        QTest::newRow("inside, Return") << true << Time(inside) << true << inside << QString();
        QTest::newRow("pasted with one-digit parts, no seconds")
            << true << QString("  %1.%2.%3 9:10 ").arg(5).arg(12).arg(2025) << true << 0.0 << QString("check");
        QTest::newRow("after the end") << true << Time(kTo + 3600 * kSecond) << true << kTo
                                       << "Нет записи на это время. Ближайшая запись: " + Time(kTo);
        QTest::newRow("before the beginning") << true << Time(kFrom - 86400 * kSecond) << false << kFrom
                                              << "Нет записи на это время. Ближайшая запись: " + Time(kFrom);
        QTest::newRow("bounds not known") << false << Time(inside) << true << 0.0 << QString("Нет записи на это время");
        QTest::newRow("no moment") << true << QString("31.02.2025 10:00:00") << true << 0.0
                                   << QString("Неверные дата и время: нужно ДД.ММ.ГГГГ ЧЧ:ММ:СС");
    }

    void GoToDate()
    {
        QFETCH(bool, bounds);
        QFETCH(QString, typed);
        QFETCH(bool, byReturn);
        QFETCH(double, moved);
        QFETCH(QString, note);
        FakeManager manager;
        manager.toggleAnswer = ArchivePaused;
        DialogCameraView window(test_support::WindowSettings(5), 5, 400, 300, true, &manager, nullptr);
        window.show();
        QApplication::setActiveWindow(&window);
        window.Form().pushButtonToggleControls->click();
        auto* edit = window.findChild<QLineEdit*>("dateTimeArchiveGoTo");
        auto* go = window.findChild<QPushButton*>("buttonArchiveGoTo");
        auto* shown = window.findChild<QLabel*>("labelArchiveNote");
        QVERIFY(edit && go && shown);
        QVERIFY(window.findChild<QToolButton*>("buttonArchiveCalendar"));
        QCOMPARE(go->text(), QString("Перейти"));
        QVERIFY(!go->isEnabled()); // live
        if (bounds) {
            window.ShowArchiveDates(kFrom, kTo);
            window.ShowArchiveCurrent(kTo);
        }
        window.Form().buttonArchiveSwitch->click();
        QVERIFY(go->isEnabled() && edit->isEnabled());
        if (bounds) // the field starts at the archive's cursor
            QCOMPARE(edit->text(), Time(kTo));

        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), typed); // every letter typed is taken
        if (byReturn)
            QTest::keyClick(edit, Qt::Key_Return);
        else
            go->click();
        if (note == "check") {
            // Read as 05.12.2025 09:10:00.
            const QDateTime read = ArchiveNavigationBar::Parse(typed);
            QCOMPARE(read.toString("dd.MM.yyyy HH:mm:ss"), QString("05.12.2025 09:10:00"));
            QCOMPARE(manager.moves.size(), std::size_t(1));
            QVERIFY(std::abs(manager.moves[0].first - kFrom) < 1.5 * utils::kOleMillisecond); // its nearest end
            return;
        }
        QCOMPARE(shown->text(), note);
        if (moved == 0) {
            QVERIFY(manager.moves.empty());
            return;
        }
        QCOMPARE(manager.moves.size(), std::size_t(1));
        QVERIFY(std::abs(manager.moves[0].first - moved) < 1.5 * utils::kOleMillisecond);
        QVERIFY(manager.moves[0].second); // paused

        // Back in live mode the note goes.
        window.Form().buttonArchiveSwitch->click();
        QVERIFY(shown->text().isEmpty());
    }

    // In live mode the field shows the window's live moment (not a made-up
    // date), and entering the archive it starts at the archive's moment.
    void DateFieldFollowsTheWindowsMoment()
    {
        FakeManager manager;
        manager.toggleAnswer = ArchivePaused;
        DialogCameraView window(test_support::WindowSettings(5), 5, 400, 300, true, &manager, nullptr);
        window.show();
        window.Form().pushButtonToggleControls->click();
        auto* edit = window.findChild<QLineEdit*>("dateTimeArchiveGoTo");
        QVERIFY(edit);
        QVERIFY(!edit->text().contains("2000"));
        const double live = kTo + 125 * kSecond;
        window.ShowLiveCurrent(live);
        QTRY_COMPARE(edit->text(), Time(live));
        window.ShowLiveCurrent(live + kSecond);
        QTRY_COMPARE(edit->text(), Time(live + kSecond));

        window.ShowArchiveDates(kFrom, kTo);
        window.ShowArchiveCurrent(kFrom + 60 * kSecond);
        window.Form().buttonArchiveSwitch->click();
        QCOMPARE(edit->text(), Time(kFrom + 60 * kSecond));
    }

    // The buttons beside the field, with their tips: the picture steps
    // while paused only.
    void StepAndShiftButtons()
    {
        ArchiveWindow w;
        struct Button
        {
            const char* name;
            QString toolTip;
            QString done;
        };
        const Button buttons[] = {{"buttonArchiveFrameBack", "Кадр назад", "picture back"},
                                  {"buttonArchiveFrameForward", "Кадр вперёд", "picture forward"},
                                  {"buttonArchiveShiftBack", "10 секунд назад", "to -10 s"},
                                  {"buttonArchiveShiftForward", "10 секунд вперёд", "to 10 s"}};
        for (const Button& b : buttons) {
            auto* button = w.Find<QPushButton>(b.name);
            QVERIFY2(button, b.name);
            QCOMPARE(button->toolTip(), b.toolTip);
            w.manager.steps.clear();
            w.manager.moves.clear();
            button->click();
            QCOMPARE(w.Done(), QStringList{b.done});
        }
        w.window.Form().buttonArchiveForward->click();
        QVERIFY(!w.Find<QPushButton>("buttonArchiveFrameForward")->isEnabled());
        QVERIFY(w.Find<QPushButton>("buttonArchiveShiftForward")->isEnabled());
    }
};

QTEST_MAIN(CameraWindowKeysTest)
#include "CameraWindowKeysTest.moc"
