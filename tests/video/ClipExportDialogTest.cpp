/*
 * Drives the clip export dialog through its widgets while a shell script takes the place of the
 * export program. Each test builds a FakeProbe whose script body decides what the program prints
 * and how it exits, hands its setup to a dialog together with a temporary folder, and clicks
 * Export. The script records its arguments and password in files beside itself, so a test can tell
 * whether it ran and with what. Results are read from the message label, or from the
 * ExportFinished signal, which arrives through the event loop; a test therefore attaches its spy
 * before clicking and waits afterwards.
 */
#include "support/GuiTestSupport.h"

#include "video/ClipExportDialog.h"

#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Times are doubles counted in days, so one second is 1/86400.
constexpr double kSecond = 1.0 / 86400;
// 2025-12-09 10:20:30 by the server's wall clock.
constexpr double kMoment = 46000.0 + (10 * 3600 + 20 * 60 + 30) * kSecond;
// The Cyrillic part makes the comparison fail if the password loses its UTF-8 encoding on the way
// through the environment.
const char kPassword[] = "s3cret пароль";

// The moment 10:20:30 lies in the middle of the range the tests expect to be proposed, 10:20:00 to
// 10:21:00. Camera 7 and port 5001 turn up again in expected names, messages and arguments, so
// changing them here means changing those too.
clip_export::Source MakeSource(VideoCoding coding = VideoCoding::Unknown)
{
    clip_export::Source source;
    source.camera = 7;
    source.server.Address = "127.0.0.1";
    source.server.Port = 5001;
    // The password travels in the Username field; the script later finds this value in
    // ORLO_PROBE_PASSWORD.
    source.server.Username = kPassword;
    source.time = kMoment;
    source.coding = coding;
    return source;
}

// Looks a widget up by object name and type, at any depth. A missing one aborts the whole run
// through qFatal, so callers use the result without a null check; renaming a widget in the dialog
// breaks the tests here.
template <typename T> T* Child(const QWidget& dialog, const char* name)
{
    T* child = dialog.findChild<T*>(QString::fromUtf8(name));
    if (!child)
        qFatal("the dialog has no %s named %s", T::staticMetaObject.className(), name);
    return child;
}

QString Message(const QWidget& dialog)
{
    return Child<QLabel>(dialog, "labelMessage")->text();
}

// Types the path key by key, so the field sees a user's edit and emits textEdited, which setText
// would not do. With an empty path only the clearing takes effect and the field stays empty.
void SetFile(const QWidget& dialog, const QString& path)
{
    auto* edit = Child<QLineEdit>(dialog, "lineEditFile");
    edit->clear();
    QTest::keyClicks(edit, path);
}

void ClickExport(const QWidget& dialog)
{
    QTest::mouseClick(Child<QPushButton>(dialog, "pushButtonExport"), Qt::LeftButton);
}

// A stand-in for orlo-probe in a folder of its own: it notes its arguments
// (one a line) in "args" and the password it was given in the environment
// in "password" beside itself, then runs the body with $file set to the
// clip's path (its last argument).
class FakeProbe
{
public:
    explicit FakeProbe(const QString& body)
    {
        m_path = m_dir.filePath("orlo-probe");
        QFile script(m_path);
        if (!script.open(QIODevice::WriteOnly))
            qFatal("cannot write the fake probe");
        // "$@" is written one argument a line, while the password is written without a newline so
        // that it can be compared exactly. The bare "for a" loop walks over the arguments and
        // leaves the last one in $file. All of this comes before the body, so the records exist
        // even when the body exits early or kills the shell.
        script.write("#!/bin/sh\n"
                     "dir=$(dirname \"$0\")\n"
                     "printf '%s\\n' \"$@\" > \"$dir/args\"\n"
                     "printf '%s' \"$ORLO_PROBE_PASSWORD\" > \"$dir/password\"\n"
                     "for a; do file=$a; done\n");
        script.write(body.toUtf8());
        // Closing flushes the script to disk, and Linux refuses to execute a file that is still
        // open for writing.
        script.close();
        // A file made by QFile is not executable by itself; without ExeOwner the program could not
        // be started.
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    clip_export::ProbeSetup Setup() const
    {
        clip_export::ProbeSetup setup;
        setup.program = m_path;
        setup.dataDir = "/srv/loktara";
        setup.station = QString::fromUtf8("Пост 2");
        return setup;
    }
    // The script writes "args" before its body runs, so the file's existence shows that the script
    // was started.
    bool Ran() const { return QFile::exists(m_dir.filePath("args")); }
    // Skipping empty parts drops the one after the final newline. An empty argument would vanish
    // as well, so this list cannot show one.
    QStringList Arguments() const { return Read("args").split('\n', Qt::SkipEmptyParts); }
    QString Password() const { return Read("password"); }

private:
    // A file that cannot be opened reads as an empty string, the same as an empty file; use Ran()
    // to tell the two apart.
    QString Read(const QString& name) const
    {
        QFile file(m_dir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Deletes the script and its records on destruction, so a FakeProbe has to outlive the dialog
    // that runs it. The tests declare it first for that reason.
    QTemporaryDir m_dir;
    QString m_path;
};

} // namespace

// Lets QtTest keep the enum in a data column and fetch it again. It has to stand at global scope,
// before the first use in addColumn.
Q_DECLARE_METATYPE(VideoCoding)

// The clip export dialog: its proposals, what it refuses before running
// anything, how it words the export's outcome, and cancelling.
class ClipExportDialogTest : public QObject
{
    Q_OBJECT

private slots:
    // Numbers as a Russian desktop writes them ("48,5").
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    // Only JPEG has different suffixes for the two formats, mkv for the original quality and mp4
    // for the other, so that row is the one that shows the suffix following the format.
    void Defaults_data()
    {
        QTest::addColumn<VideoCoding>("coding");
        QTest::addColumn<QString>("original");
        QTest::addColumn<QString>("mp4");
        QTest::newRow("coding not known yet") << VideoCoding::Unknown << "mp4"
                                              << "mp4";
        QTest::newRow("JPEG") << VideoCoding::Jpeg << "mkv"
                              << "mp4";
        QTest::newRow("compressed") << VideoCoding::Compressed << "mp4"
                                    << "mp4";
    }
    void Defaults()
    {
        QFETCH(VideoCoding, coding);
        QFETCH(QString, original);
        QFETCH(QString, mp4);
        FakeProbe probe("exit 0\n");
        QTemporaryDir folder;
        ClipExportDialog dialog(MakeSource(coding), probe.Setup(), folder.path());
        dialog.show();

        const auto* start = Child<QDateTimeEdit>(dialog, "dateTimeEditStart");
        const auto* end = Child<QDateTimeEdit>(dialog, "dateTimeEditEnd");
        QCOMPARE(start->displayFormat(), QString("dd.MM.yyyy HH:mm:ss"));
        QCOMPARE(start->text(), QString("09.12.2025 10:20:00"));
        QCOMPARE(end->text(), QString("09.12.2025 10:21:00"));
        auto* format = Child<QComboBox>(dialog, "comboBoxFormat");
        QCOMPARE(format->count(), 2);
        QCOMPARE(format->itemText(0), QString("Исходное качество"));
        QCOMPARE(format->itemText(1), QString("MP4 (H.264) для любого проигрывателя"));
        const QString base = QDir(folder.path()).filePath("camera7_2025-12-09_10-20-00.");
        const auto* file = Child<QLineEdit>(dialog, "lineEditFile");
        QCOMPARE(file->text(), base + original);
        format->setCurrentIndex(1);
        QCOMPARE(file->text(), base + mp4);

        // The name follows the start until it is edited; then only its
        // suffix follows the format.
        Child<QDateTimeEdit>(dialog, "dateTimeEditStart")->setDateTime(start->dateTime().addSecs(-60));
        // Sixty seconds off 10:20:00 turns the name into 10-19-00, and the suffix stays that of
        // format 1, which is still selected.
        QCOMPARE(file->text(), QDir(folder.path()).filePath("camera7_2025-12-09_10-19-00.") + mp4);
        SetFile(dialog, folder.filePath("entrance.mp4"));
        format->setCurrentIndex(0);
        // In the JPEG row the typed entrance.mp4 becomes entrance.mkv here; in the others the
        // suffix is mp4 for both formats and the name stays as typed.
        QCOMPARE(file->text(), folder.filePath("entrance.") + original);
        QVERIFY(!probe.Ran());
    }

    void RefusedBeforeRunning_data()
    {
        QTest::addColumn<QString>("file"); // "-": the proposed one
        QTest::addColumn<bool>("endBeforeStart");
        QTest::addColumn<bool>("probeMissing");
        QTest::addColumn<QString>("message");
        QTest::newRow("end before start") << "-" << true << false << "Конец фрагмента должен быть позже начала";
        QTest::newRow("no file") << "" << false << false << "Укажите файл фрагмента";
        QTest::newRow("no such folder") << "/nonexistent-loktara/clip.mp4" << false << false
                                        << "Папка /nonexistent-loktara не существует";
        // Not even root writes there.
        QTest::newRow("folder not writable") << "/proc/clip.mp4" << false << false << "Нет права записи в папку /proc";
        // The %1 is filled in by the test, because the missing program's path lies in a temporary
        // folder that does not exist yet when the rows are built.
        QTest::newRow("probe missing") << "-" << false << true << "Не найдена программа экспорта %1";
    }
    void RefusedBeforeRunning()
    {
        QFETCH(QString, file);
        QFETCH(bool, endBeforeStart);
        QFETCH(bool, probeMissing);
        QFETCH(QString, message);
        FakeProbe probe("exit 0\n");
        QTemporaryDir folder;
        clip_export::ProbeSetup setup = probe.Setup();
        if (probeMissing) {
            // The folder no-probe is never created, so nothing can exist at this path.
            setup.program = folder.filePath("no-probe/orlo-probe");
            message = message.arg(setup.program);
        }
        ClipExportDialog dialog(MakeSource(), setup, folder.path());
        dialog.show();
        if (file != "-")
            SetFile(dialog, file);
        if (endBeforeStart) {
            auto* start = Child<QDateTimeEdit>(dialog, "dateTimeEditStart");
            // One second before the start, 10:19:59 against 10:20:00, is the smallest reversal the
            // seconds format can show.
            Child<QDateTimeEdit>(dialog, "dateTimeEditEnd")->setDateTime(start->dateTime().addSecs(-1));
        }
        ClickExport(dialog);
        // Compared straight after the click, so the refusal has to be worded synchronously,
        // without waiting for a signal.
        QCOMPARE(Message(dialog), message);
        QVERIFY(!dialog.Exporting());
        // Handles pending events first, so that a start merely queued by the click would not slip
        // past the last check.
        QVERIFY(gui_test::RunPostedEvents());
        QVERIFY(!probe.Ran());
    }

    void ExistingFileAsked_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("runs");
        QTest::newRow("kept") << int(QMessageBox::No) << false;
        QTest::newRow("replaced") << int(QMessageBox::Yes) << true;
    }
    void ExistingFileAsked()
    {
        QFETCH(int, answer);
        QFETCH(bool, runs);
        FakeProbe probe("echo 'result ok 3 0'\n");
        QTemporaryDir folder;
        ClipExportDialog dialog(MakeSource(), probe.Setup(), folder.path());
        dialog.show();
        const QString path = folder.filePath("clip.mp4");
        SetFile(dialog, path);
        QFile existing(path);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        // Leaves an empty file at the path; its existence alone must bring up the question.
        existing.close();
        QSignalSpy finished(&dialog, &ClipExportDialog::ExportFinished);
        QString asked;
        // Has to be arranged before the click, since the question is asked and answered during it:
        // the text is compared as soon as the click returns.
        gui_test::AnswerNextMessageBox(answer, &asked);
        ClickExport(dialog);
        QCOMPARE(asked, QString("Файл %1 уже есть. Заменить его?").arg(path));
        if (runs) {
            // wait() counts only signals emitted after it is called, so do not run the event loop
            // between the click and this line.
            QVERIFY(finished.wait(10000));
            QCOMPARE(finished.first().first().toString(), QString("Фрагмент сохранён: %1 (3 кадров)").arg(path));
        } else {
            QVERIFY(gui_test::RunPostedEvents());
            QVERIFY(!dialog.Exporting());
        }
        QCOMPARE(probe.Ran(), runs);
    }

    void ProbeRunWithPasswordInEnvironment()
    {
        FakeProbe probe("echo 'progress 10 15000 60000'\necho 'result ok 1490 2'\n");
        QTemporaryDir folder;
        ClipExportDialog dialog(MakeSource(), probe.Setup(), folder.path());
        dialog.show();
        Child<QComboBox>(dialog, "comboBoxFormat")->setCurrentIndex(1);
        QSignalSpy finished(&dialog, &ClipExportDialog::ExportFinished);
        ClickExport(dialog);
        QVERIFY(finished.wait(10000));
        const QString path = QDir(folder.path()).filePath("camera7_2025-12-09_10-20-00.mp4");
        QCOMPARE(Message(dialog), QString("Фрагмент сохранён: %1 (1490 кадров; пропущено 2)").arg(path));
        // The whole list is compared, order included, so an added argument, such as the password,
        // would fail the test. The module number 1 is the setup's default, as Setup() does not set
        // it, and the clip's path must come last because the script takes its last argument for
        // the file.
        const QStringList expected = {"--module",
                                      "1",
                                      "--data-dir",
                                      "/srv/loktara",
                                      "--station",
                                      "Пост 2",
                                      "127.0.0.1:5001",
                                      "--export",
                                      "7",
                                      "--from",
                                      "09.12.2025 10:20:00",
                                      "--to",
                                      "09.12.2025 10:21:00",
                                      "--format",
                                      "mp4",
                                      "--progress",
                                      path};
        QCOMPARE(probe.Arguments(), expected);
        QVERIFY(probe.Password() == QString::fromUtf8(kPassword)); // (a failure would print it)
        QVERIFY(!dialog.Exporting());
        // The same button reads "Отмена" while an export runs, so this shows that the dialog has
        // left that state.
        QCOMPARE(Child<QPushButton>(dialog, "pushButtonClose")->text(), QString("Закрыть"));
    }

    void OutcomeWording_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("text"); // %1: the file, %2: the server
        QTest::addColumn<bool>("failure");
        // Builds a script that reports some progress, then an error with the given code, and exits
        // with 1. The English detail appears in none of the expected texts: the wording must come
        // from the code alone.
        const auto error = [](const char* code) {
            return QString("echo 'progress 4 2000 60000'\necho 'result error %1 some English detail'\nexit 1\n")
                .arg(code);
        };
        QTest::newRow("saved") << "echo 'result ok 1500 0'\n"
                               << "Фрагмент сохранён: %1 (1500 кадров)" << false;
        QTest::newRow("saved, some skipped") << "echo 'result ok 1497 3'\n"
                                             << "Фрагмент сохранён: %1 (1497 кадров; пропущено 3)" << false;
        QTest::newRow("folder") << error("folder") << "Не удалось записать файл %1" << true;
        QTest::newRow("connect") << error("connect") << "Сервер %2 не отвечает" << true;
        QTest::newRow("login") << error("login") << "Сервер %2: неверный пароль" << true;
        QTest::newRow("camera") << error("camera") << "Камера 7 не найдена на сервере" << true;
        QTest::newRow("empty") << error("empty") << "За этот промежуток записи нет" << true;
        QTest::newRow("stopped") << error("stopped")
                                 << "Сервер перестал отвечать во время экспорта; неполный файл удалён" << true;
        QTest::newRow("write") << error("write") << "Не удалось записать файл %1" << true;
        // The clip exists here but lacks its signature, and that still counts as a failure.
        QTest::newRow("key") << error("key") << "Фрагмент сохранён без подписи: не удалось открыть ключ подписи"
                             << true;
        QTest::newRow("cancelled") << error("cancelled") << "Экспорт отменён; файл не сохранён" << true;
        QTest::newRow("no result line") << "echo 'progress 4 2000 60000'\nexit 0\n"
                                        << "Экспорт не удался: программа экспорта завершилась без результата (код 0)"
                                        << true;
        // A result line is not enough for success: the exit code must be 0 as well.
        QTest::newRow("ok said, then failed")
            << "echo 'result ok 1500 0'\nexit 4\n"
            << "Экспорт не удался: программа экспорта завершилась без результата (код 4)" << true;
        // What of the range a saved clip covers (the range asked for is
        // 10:20:00 to 10:21:00; times in ms from its start).
        const auto covered = [](qint64 first, qint64 last, int ended, qint64 gapAt = -1, qint64 gapLength = 0) {
            // The server's wall clock is taken as if it were UTC, so the milliseconds do not
            // depend on the time zone of the machine running the test.
            const qint64 from = QDateTime(QDate(2025, 12, 9), QTime(10, 20), Qt::UTC).toMSecsSinceEpoch();
            QString body = QString("echo 'recorded %1 %2 %3'\n").arg(from + first).arg(from + last).arg(ended);
            // The default of -1 leaves the gap line out; an offset of 0 would be a gap at the very
            // start.
            if (gapAt >= 0)
                body += QString("echo 'gap %1 %2'\n").arg(from + gapAt).arg(gapLength);
            return body + "echo 'result ok 1200 0'\n";
        };
        const QString saved = "Фрагмент сохранён: %1 (1200 кадров)";
        // Forty milliseconds are missing at each end, and the outcome must not mention them.
        QTest::newRow("covers the range") << covered(40, 59960, 0) << saved << false;
        // The last picture at 48500 ms gives 48,5 s with the Russian decimal comma, and a clock
        // time of 10:20:48 with the half second dropped.
        QTest::newRow("the recording ends")
            << covered(40, 48500, 1) << saved + "; записано 48,5 с из 60 с: запись кончается в 10:20:48" << false;
        // The gap runs from 10000 to 30040 ms, shown as 10:20:10 to 10:20:30. 60000 - 20040 =
        // 39960 ms rounds to 40 s; taking off the last 40 ms too would give 39,9.
        QTest::newRow("a gap") << covered(0, 59960, 0, 10000, 20040)
                               << saved + "; записано 40 с из 60 с: пропуск 10:20:10–10:20:30" << false;
        QTest::newRow("starts late") << covered(5000, 59960, 0)
                                     << saved + "; записано 55 с из 60 с: нет записи до 10:20:05" << false;
        // The ended flag is 0, which makes the difference in wording: "no recording after" instead
        // of "the recording ends at".
        QTest::newRow("nothing after a time, the recording going on")
            << covered(0, 30000, 0) << saved + "; записано 30 с из 60 с: нет записи после 10:20:30" << false;
        // The shell sends itself the signal, so the process ends by a crash and not with an exit
        // code; that outweighs the ok it has already printed.
        QTest::newRow("crashed after saying ok")
            << "echo 'result ok 1500 0'\nkill -SEGV $$\n"
            << "Экспорт не удался: программа экспорта завершилась аварийно" << true;
    }
    void OutcomeWording()
    {
        QFETCH(QString, body);
        QFETCH(QString, text);
        QFETCH(bool, failure);
        FakeProbe probe(body);
        QTemporaryDir folder;
        ClipExportDialog dialog(MakeSource(), probe.Setup(), folder.path());
        dialog.show();
        const QString path = folder.filePath("clip.mp4");
        SetFile(dialog, path);
        QSignalSpy finished(&dialog, &ClipExportDialog::ExportFinished);
        ClickExport(dialog);
        QVERIFY(dialog.Exporting());
        QVERIFY(finished.wait(10000));
        // replace() leaves texts without a marker as they are, where arg() would warn about the
        // missing one. It changes the string in place, hence the copy.
        QCOMPARE(Message(dialog), QString(text).replace("%1", path).replace("%2", "127.0.0.1:5001"));
        // Failures are told from successes by this colour in the label's style sheet, so a new
        // colour in the dialog must be repeated here.
        QCOMPARE(Child<QLabel>(dialog, "labelMessage")->styleSheet().contains("#c00000"), failure);
        QVERIFY(Child<QPushButton>(dialog, "pushButtonExport")->isEnabled());
    }

    // The script creates an empty .part file and then becomes the sleep through exec, so ending
    // the process ends the sleep itself and leaves no child running. Nothing in it removes the
    // file, so its disappearance has to be the dialog's work.
    void CancelEndsTheProbeAndRemovesThePartialFile()
    {
        // The stand-in leaves its partial file behind when it is ended, as
        // a probe killed before it could clean up would.
        FakeProbe probe(": > \"$file.part\"\necho 'progress 25 12000 60000'\nexec sleep 60\n");
        QTemporaryDir folder;
        ClipExportDialog dialog(MakeSource(), probe.Setup(), folder.path());
        dialog.show();
        const QString path = folder.filePath("clip.mp4");
        SetFile(dialog, path);
        QSignalSpy finished(&dialog, &ClipExportDialog::ExportFinished);
        ClickExport(dialog);
        auto* progress = Child<QProgressBar>(dialog, "progressBarExport");
        // 12000 of 60000 ms is 20%, and the bar shows it as 200, so its value counts tenths of a
        // percent. Polling is needed because the progress line arrives through the event loop.
        QTRY_COMPARE(progress->value(), 200);
        QVERIFY(progress->isVisible());
        QCOMPARE(progress->text(), QString("Кадров: 25 — 20%"));
        QVERIFY(QFile::exists(path + ".part"));
        auto* close = Child<QPushButton>(dialog, "pushButtonClose");
        QCOMPARE(close->text(), QString("Отмена"));
        // While an export runs, the Close button cancels it and the dialog stays open to show the
        // outcome.
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(finished.wait(10000));
        QCOMPARE(Message(dialog), QString("Экспорт отменён; файл не сохранён"));
        QVERIFY(!QFile::exists(path + ".part"));
        QVERIFY(!QFile::exists(path));
        QCOMPARE(close->text(), QString("Закрыть"));
    }
};

QTEST_MAIN(ClipExportDialogTest)
#include "ClipExportDialogTest.moc"
