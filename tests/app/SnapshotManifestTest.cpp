/*
 * Saves a snapshot by clicking the button of a real camera window and checks the picture file, the
 * manifest beside it and the text the window shows. SnapshotManifests holds the key file, station
 * and program version, and hands the window a recorder through SetSnapshotTarget. The camera,
 * server and picture time reach the manifest from the window, so the test feeds those in first and
 * then compares each field.
 */
#include "support/FakeCameraViewManager.h"

#include "app/SnapshotManifests.h"
#include "evidence/ManifestFile.h"
#include "platform/DataProtection.h"
#include "video/DialogCameraView.h"
#include "video/DialogCameraViewForm.h"
#include "video/IDialogCameraViewManager.h"
#include "video/WidgetCamWindow.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Picture times count in days. 10:20:30.25 is 37230.25 seconds, about 0.4309 of a day, added to
// the whole day 46000.
constexpr double kSecond = 1.0 / 86400;
// 2025-12-09 10:20:30.250 by the server's wall clock.
constexpr double kPictureTime = 46000.0 + (10 * 3600 + 20 * 60 + 30.25) * kSecond;

} // namespace

// A snapshot saved from a camera window with the installation's key: the
// manifest beside it checks out; a key that cannot be opened still leaves
// the snapshot, and the window says the manifest was not signed.
class SnapshotManifestTest : public QObject
{
    Q_OBJECT

private slots:
    // An empty station means the manifest must carry the machine's host name instead.
    void ManifestBesideTheSnapshot_data()
    {
        QTest::addColumn<bool>("damagedKey");
        QTest::addColumn<QString>("station");
        QTest::newRow("signed, the journal's station name") << false << QString::fromUtf8("Пост 2");
        QTest::newRow("signed, the host name") << false << QString();
        QTest::newRow("key file damaged") << true << QString();
    }
    void ManifestBesideTheSnapshot()
    {
        QFETCH(bool, damagedKey);
        QFETCH(QString, station);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString keyFile = dir.filePath("evidence-key.json");
        // Without this the key file does not exist yet, so the signed rows also cover an
        // installation's first use of its key.
        if (damagedKey) {
            QFile key(keyFile);
            QVERIFY(key.open(QIODevice::WriteOnly));
            key.write("{\"not\": \"a key\"}");
        }
        platform::DataProtection protection(dir.filePath("protection").toStdString());
        controller::SnapshotManifests manifests(keyFile, protection, "9.8.7");
        manifests.SetStation(station);

        // The folder is not created here; saving the snapshot has to do it.
        const QString folder = dir.filePath("snapshots");
        test_support::FakeCameraViewManager manager;
        DialogCameraView window(test_support::WindowSettings(7), 7, 400, 300, true, &manager, nullptr);
        window.SetSnapshotTarget({folder, manifests.Recorder()});
        window.ShowServerInfo("10.0.0.5:8000");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QImage frame(704, 576, QImage::Format_RGB888);
        frame.fill(QColor(90, 120, 150));
        window.SetFrame(frame, 7, ArchiveLive, kPictureTime, true);
        // The click needs a picture to save, so the frame must have reached the video widget.
        QTRY_VERIFY(window.Video()->HasPicture());

        QTest::mouseClick(window.Form().pushButtonSnapshot, Qt::LeftButton);

        // The name is built from the camera and the picture's own time, not the current clock:
        // 30.25 seconds becomes "30.250".
        const QString path = QDir(folder).filePath("camera7_2025-12-09_10-20-30.250.png");
        QVERIFY(QFileInfo::exists(path));
        const QString saidSaved = QString("Снимок сохранён: %1").arg(QDir::toNativeSeparators(path));
        // Read straight after the click: saving and signing are finished when the click returns.
        const QString text = window.Video()->BottomText();
        const evidence::VerifyResult checked = evidence::VerifyManifest(path, evidence::ManifestPathFor(path));
        if (damagedKey) {
            QCOMPARE(text, QString("Снимок сохранён без подписи: не удалось открыть ключ подписи %1")
                               .arg(QDir::toNativeSeparators(keyFile)));
            QVERIFY(window.Video()->BottomTextIsAlert());
            QVERIFY(checked.Has(evidence::Mismatch::ManifestMissing));
            // With no manifest there are no fields to compare, so this row ends here.
            return;
        }
        QCOMPARE(text, saidSaved);
        QVERIFY(checked.verified);
        const evidence::EvidenceManifest& m = *checked.manifest;
        QCOMPARE(m.kind, QString("snapshot"));
        QCOMPARE(m.camera, 7);
        QCOMPARE(m.server, QString("10.0.0.5:8000"));
        QCOMPARE(evidence::FormatTime(m.actualStart), QString("2025-12-09T10:20:30.250"));
        // One picture covers no span of time, so start and end are equal.
        QCOMPARE(m.actualEnd, m.actualStart);
        QCOMPARE(m.pictures, 1);
        QCOMPARE(m.programVersion, QString("9.8.7"));
        QCOMPARE(m.station, station.isEmpty() ? QSysInfo::machineHostName() : station);
        QCOMPARE(m.fileName, QFileInfo(path).fileName());
    }
};

QTEST_MAIN(SnapshotManifestTest)
#include "SnapshotManifestTest.moc"
