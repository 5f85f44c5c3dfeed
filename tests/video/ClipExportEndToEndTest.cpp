// The clip export dialog running the real orlo-probe against a simulated
// server: a clip saved with a manifest that verifies, and a cancelled export
// that leaves nothing behind.

#include "support/SimFixture.h"

#include "evidence/ManifestFile.h"
#include "sim/LiveStreams.h"
#include "sim/Recording.h"
#include "video/ClipExportDialog.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr double kSecond = 1.0 / 86400;

template <typename T> T* Child(const QWidget& dialog, const char* name)
{
    T* child = dialog.findChild<T*>(QString::fromUtf8(name));
    if (!child)
        qFatal("the dialog has no %s named %s", T::staticMetaObject.className(), name);
    return child;
}

} // namespace

class ClipExportEndToEndTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row, so every one gets a newly started server.
    void init()
    {
        // The signing key's protected secret stays in the test's folders.
        QVERIFY(m_home.isValid());
        // The probe inherits the environment of this process, so this must be set before any
        // export starts.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath("config")));
        m_server = std::make_unique<sim::OrloSimServer>(test_support::SimConfig(0, 2, "pw"));
        sim::StreamConfig stream;
        stream.width = 176;
        stream.height = 144;
        // The stream is described before Start(). Index 0 is the camera that clients ask for as
        // number 1.
        m_server->SetStream(0, stream);
        QVERIFY(m_server->Start());
    }
    void cleanup() { m_server.reset(); }

    void SavedClipVerifies()
    {
        QTemporaryDir folder;
        // A minute around a moment five minutes into the recording.
        ClipExportDialog dialog(Source(m_server->Archive().BeginOle() + 300 * kSecond), Probe(folder), folder.path());
        dialog.show();
        QSignalSpy finished(&dialog, &ClipExportDialog::ExportFinished);
        QTest::mouseClick(Child<QPushButton>(dialog, "pushButtonExport"), Qt::LeftButton);
        QVERIFY(finished.wait(60000));

        // The name holds the start time, which depends on the simulated recording, so it is looked
        // up in the folder instead of being built. The suffix is mkv because Source() says JPEG
        // and the format stays at its default. With no match value(0) gives an empty name instead
        // of reading past the list.
        const QString file = QDir(folder.path()).filePath(QDir(folder.path()).entryList({"camera1_*.mkv"}).value(0));
        const QString text = finished.first().first().toString();
        QVERIFY2(text.startsWith(QString::fromUtf8("Фрагмент сохранён: ") + file), qPrintable(text));
        const evidence::VerifyResult verified = evidence::VerifyManifest(file, evidence::ManifestPathFor(file));
        QVERIFY(verified.verified);
        QVERIFY(verified.manifest);
        QCOMPARE(verified.manifest->camera, 1);
        QCOMPARE(verified.manifest->station, QString::fromUtf8("Пост 1"));
        // Guards against a clip that verifies but holds next to nothing.
        QVERIFY(verified.manifest->pictures > 100);
        // Ties the number shown to the operator to the one in the manifest.
        QVERIFY(text.contains(QString::number(verified.manifest->pictures)));
        QVERIFY(!QFileInfo::exists(file + ".part"));
    }

    // A range that reaches past the recording's end (now), or over a gap
    // in it, is saved as far as it is recorded, and the outcome says how
    // much of it that is and why.
    void ShorterClipSaysWhy_data()
    {
        QTest::addColumn<int>("secondsAfterStart"); // the moment, from the recording's start; -1: now
        QTest::addColumn<QString>("why");
        QTest::newRow("past the recording's end") << -1 << "запись кончается в ";
        // 20 * 60 + 5 is 1205 s into the recording, so the minute around it takes in the gap
        // expected near the twentieth minute. If the simulated recording moves its gaps, this
        // number has to follow.
        QTest::newRow("over a gap") << 20 * 60 + 5 << "пропуск ";
    }
    void ShorterClipSaysWhy()
    {
        QFETCH(int, secondsAfterStart);
        QFETCH(QString, why);
        QTemporaryDir folder;
        const sim::Recording& recording = m_server->Archive();
        // At the recording's end, the later part of the proposed minute has nothing recorded in
        // it.
        const double moment =
            secondsAfterStart < 0 ? recording.EndOle() : recording.BeginOle() + secondsAfterStart * kSecond;
        ClipExportDialog dialog(Source(moment), Probe(folder), folder.path());
        dialog.show();
        QSignalSpy finished(&dialog, &ClipExportDialog::ExportFinished);
        QTest::mouseClick(Child<QPushButton>(dialog, "pushButtonExport"), Qt::LeftButton);
        QVERIFY(finished.wait(60000));
        const QString text = finished.first().first().toString();
        QVERIFY2(text.startsWith(QString::fromUtf8("Фрагмент сохранён: ")), qPrintable(text));
        // The bracket closes the picture count, so the coverage must follow directly after it.
        // Both comma and point are accepted because this test does not set a locale; the 60 is the
        // length of the proposed range.
        QVERIFY2(text.contains(QRegularExpression(QString::fromUtf8("\\); записано [0-9,.]+ с из 60 с: "))),
                 qPrintable(text));
        QVERIFY2(text.contains(why), qPrintable(text));
    }

    void CancelledExportLeavesNoFile()
    {
        QTemporaryDir folder;
        ClipExportDialog dialog(Source(m_server->Archive().BeginOle() + 300 * kSecond), Probe(folder), folder.path());
        dialog.show();
        // Fifty minutes encoded anew: long enough to be cancelled midway.
        auto* start = Child<QDateTimeEdit>(dialog, "dateTimeEditStart");
        // Counted from the proposed start: 3000 s is fifty minutes.
        Child<QDateTimeEdit>(dialog, "dateTimeEditEnd")->setDateTime(start->dateTime().addSecs(3000));
        Child<QComboBox>(dialog, "comboBoxFormat")->setCurrentIndex(1);
        // Read only after the format has changed, because the proposed suffix changes with it; an
        // earlier reading would name a file that is never written, and the checks below would pass
        // for nothing.
        const QString file = Child<QLineEdit>(dialog, "lineEditFile")->text();
        QSignalSpy finished(&dialog, &ClipExportDialog::ExportFinished);
        QTest::mouseClick(Child<QPushButton>(dialog, "pushButtonExport"), Qt::LeftButton);
        // Waits for real progress, so that the cancel hits an export under way and not one still
        // starting.
        QTRY_VERIFY_WITH_TIMEOUT(Child<QProgressBar>(dialog, "progressBarExport")->value() > 0, 60000);
        // Makes sure the export has not finished already, in which case the next click would not
        // be a cancel.
        QVERIFY(dialog.Exporting());
        QTest::mouseClick(Child<QPushButton>(dialog, "pushButtonClose"), Qt::LeftButton);
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.first().first().toString(), QString::fromUtf8("Экспорт отменён; файл не сохранён"));
        QVERIFY(!QFileInfo::exists(file));
        QVERIFY(!QFileInfo::exists(file + ".part"));
        // The manifest is a file of its own beside the clip, so it is checked separately.
        QVERIFY(!QFileInfo::exists(evidence::ManifestPathFor(file)));
    }

private:
    // The port is asked of the running server, so this may be called only after init() has started
    // it. "pw" must match the password given to SimConfig there.
    clip_export::Source Source(double time) const
    {
        clip_export::Source source;
        source.camera = 1;
        source.server.Address = "127.0.0.1";
        source.server.Port = m_server->Port();
        source.server.Username = "pw";
        source.time = time;
        source.coding = VideoCoding::Jpeg;
        return source;
    }
    // The data folder lies inside the test's temporary folder and goes away with it, so no test
    // sees data left by another.
    static clip_export::ProbeSetup Probe(const QTemporaryDir& folder)
    {
        clip_export::ProbeSetup setup;
        // LOKTARA_PROBE is a macro holding the path of the built program, so the build has to
        // define it for this test.
        setup.program = QString::fromUtf8(LOKTARA_PROBE);
        setup.moduleKind = 2; // the built-in client library
        setup.dataDir = QDir(folder.path()).filePath("data");
        setup.station = QString::fromUtf8("Пост 1");
        return setup;
    }

    // Made once for the test object, so all tests share one configuration folder, while the server
    // below is replaced for each.
    QTemporaryDir m_home;
    std::unique_ptr<sim::OrloSimServer> m_server;
};

QTEST_MAIN(ClipExportEndToEndTest)
#include "ClipExportEndToEndTest.moc"
