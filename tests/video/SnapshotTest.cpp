/*
 * Checks snapshots from the parts up to the whole: the file name made from a picture's time, the
 * turning and mirroring, and the PNG a camera window writes. The window tests set a snapshot
 * target first, show the window, hand it a frame and then trigger the snapshot by button or key.
 * The outcome is read from the folder, the PNG's text entries and pixels, and the line at the
 * bottom of the video. Files are looked for right after the click or key press without polling, so
 * saving has to be finished when that returns.
 */
#include "support/FakeCameraViewManager.h"

#include "video/DialogCameraView.h"
#include "video/DialogCameraViewForm.h"
#include "video/IDialogCameraViewManager.h"
#include "video/Snapshot.h"
#include "video/WidgetCamWindow.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Times are doubles counted in days, so this is one second as a fraction of a day.
constexpr double kSecond = 1.0 / 86400;
// 2025-12-09, the picture's own time of day added.
constexpr double kDay = 46000.0;
// The quarter second gives the name a millisecond part, .250, that would be lost if the time were
// cut to whole seconds.
constexpr double kPictureTime = kDay + (10 * 3600 + 20 * 60 + 30.25) * kSecond;

// A dark frame (blue-green-red bytes, as the link delivers them) with a
// white 32x32 block in its top-left corner, to see where that corner went.
QImage MarkedFrame(int width, int height)
{
    // Both colours have equal red, green and blue, so the byte order of the format makes no
    // difference to the picture.
    QImage frame(width, height, QImage::Format_RGB888);
    frame.fill(QColor(20, 20, 20));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            frame.setPixelColor(x, y, Qt::white);
    return frame;
}

// The limit of 240 leaves a wide gap to the dark frame's lightness of 20.
bool IsWhite(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y).lightness() > 240;
}

// Lists plain files and not folders; a folder that does not exist gives an empty list.
QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files);
}

} // namespace

class SnapshotTest : public QObject
{
    Q_OBJECT

private slots:
    void FileNameFromThePicturesTime_data()
    {
        QTest::addColumn<int>("camera");
        QTest::addColumn<double>("time");
        QTest::addColumn<QString>("name");
        QTest::newRow("milliseconds kept") << 7 << kPictureTime << "camera7_2025-12-09_10-20-30.250.png";
        QTest::newRow("midnight") << 12 << kDay << "camera12_2025-12-09_00-00-00.000.png";
        // 59.9996 s rounds to 60.000 s, which must carry into the minute: 00-01-00.000, not
        // 00-00-60.000 or 00-00-59.999.
        QTest::newRow("rounded to the millisecond, across a second")
            << 3 << kDay + (59.9996) * kSecond << "camera3_2025-12-09_00-01-00.000.png";
        // A day fraction is rarely exact in a double, so cutting instead of rounding could give
        // .998 here.
        QTest::newRow("last millisecond of the day")
            << 1 << kDay + 1 - 0.001 * kSecond << "camera1_2025-12-09_23-59-59.999.png";
        // A time of 0 means the picture has none, and the name comes back empty instead of
        // carrying a date made from 0.
        QTest::newRow("no time") << 7 << 0.0 << "";
    }
    void FileNameFromThePicturesTime()
    {
        QFETCH(int, camera);
        QFETCH(double, time);
        QFETCH(QString, name);
        QCOMPARE(snapshot::FileName(camera, time), name);
    }

    // A 3x2 picture whose top-left pixel is marked: where the mark goes and
    // the size the picture takes, as the window shows it.
    void TransformedAsShown_data()
    {
        QTest::addColumn<int>("rotate");
        QTest::addColumn<bool>("mirrorH");
        QTest::addColumn<bool>("mirrorV");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("mark");
        QTest::newRow("as decoded") << 0 << false << false << QSize(3, 2) << QPoint(0, 0);
        QTest::newRow("mirrored left to right") << 0 << true << false << QSize(3, 2) << QPoint(2, 0);
        QTest::newRow("mirrored top to bottom") << 0 << false << true << QSize(3, 2) << QPoint(0, 1);
        QTest::newRow("a quarter clockwise") << 1 << false << false << QSize(2, 3) << QPoint(1, 0);
        QTest::newRow("a half") << 2 << false << false << QSize(3, 2) << QPoint(2, 1);
        QTest::newRow("three quarters") << 3 << false << false << QSize(2, 3) << QPoint(0, 2);
        // The two combined rows fix the order, turn first and mirror second. The mark goes from
        // (0,0) to (1,0) by the turn and to (0,0) by the mirror; mirroring first would put it at
        // (1,2).
        QTest::newRow("a quarter, mirrored left to right") << 1 << true << false << QSize(2, 3) << QPoint(0, 0);
        QTest::newRow("a quarter, mirrored top to bottom") << 1 << false << true << QSize(2, 3) << QPoint(1, 2);
    }
    void TransformedAsShown()
    {
        QFETCH(int, rotate);
        QFETCH(bool, mirrorH);
        QFETCH(bool, mirrorV);
        QFETCH(QSize, size);
        QFETCH(QPoint, mark);
        // With unequal sides, a turn that failed to exchange width and height shows in the size.
        QImage image(3, 2, QImage::Format_RGB32);
        image.fill(Qt::black);
        image.setPixelColor(0, 0, Qt::white);
        const QImage turned = snapshot::Transformed(image, rotate, mirrorH, mirrorV);
        QCOMPARE(turned.size(), size);
        // Every pixel is compared, so a second white pixel fails as surely as a misplaced one. The
        // size check above keeps the coordinates inside the image.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                QCOMPARE(IsWhite(turned, x, y), QPoint(x, y) == mark);
    }

    // A 704x576 frame shown in a 400x300 window is kept shrunk, yet the
    // snapshot holds every decoded pixel, turned as shown, with its facts.
    void SavesTheFullFrameAsShown_data()
    {
        QTest::addColumn<int>("rotate");
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<int>("state");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("corner"); // where the frame's top-left corner went
        QTest::newRow("button, live") << 0 << false << int(ArchiveLive) << QSize(704, 576) << QPoint(0, 0);
        QTest::newRow("Ctrl+S, live") << 0 << true << int(ArchiveLive) << QSize(704, 576) << QPoint(0, 0);
        // A quarter clockwise takes (x, y) to (575 - y, x) in a 576 high frame, so the top-left
        // corner lands at (575, 0).
        QTest::newRow("button, archive, a quarter turned")
            << 1 << false << int(ArchivePaused) << QSize(576, 704) << QPoint(575, 0);
        QTest::newRow("Ctrl+S, a quarter turned") << 1 << true << int(ArchiveLive) << QSize(576, 704) << QPoint(575, 0);
    }
    void SavesTheFullFrameAsShown()
    {
        QFETCH(int, rotate);
        QFETCH(bool, byKey);
        QFETCH(int, state);
        QFETCH(QSize, size);
        QFETCH(QPoint, corner);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath("snapshots"); // made when missing
        test_support::FakeCameraViewManager manager;
        // The turn comes in with the window's settings, before there is a picture.
        DialogCameraView window(test_support::WindowSettings(7, rotate), 7, 400, 300, true, &manager, nullptr);
        window.SetSnapshotTarget({folder, {}});
        window.ShowServerInfo("10.0.0.5:8000");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QImage frame = MarkedFrame(704, 576);
        window.SetFrame(frame, 7, state, kPictureTime, true);
        QTRY_VERIFY(window.Video()->HasPicture());
        // The window keeps a smaller copy: the snapshot cannot come from it.
        QVERIFY(window.Video()->KeptPictureSize().width() < 704);
        // The top band moves on to another time in the same mode: the
        // snapshot keeps the picture's own.
        window.Video()->ShowState(state, kPictureTime + 5 * kSecond);

        // The key goes to the window and the click to the button, and both ways must produce the
        // same file.
        if (byKey)
            QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
        else
            QTest::mouseClick(window.Form().pushButtonSnapshot, Qt::LeftButton);

        // The name has 30.250, the picture's time, and not 35.250, which the top band was moved
        // to.
        const QString path = QDir(folder).filePath("camera7_2025-12-09_10-20-30.250.png");
        // Comparing the whole list also shows that nothing else, such as a partly written file,
        // was left beside the snapshot.
        QCOMPARE(FilesIn(folder), QStringList{QFileInfo(path).fileName()});
        QCOMPARE(window.Video()->BottomText(), QString("Снимок сохранён: %1").arg(QDir::toNativeSeparators(path)));
        QVERIFY(!window.Video()->BottomTextIsAlert());
        QImageReader reader(path);
        QCOMPARE(QString::fromLatin1(reader.format()), QString("png"));
        // These facts are text entries inside the PNG, so they stay with the picture when the file
        // is renamed.
        QCOMPARE(reader.text("Camera"), QString("7"));
        QCOMPARE(reader.text("Server"), QString("10.0.0.5:8000"));
        QCOMPARE(reader.text("Time"), QString("2025-12-09T10:20:30.250"));
        QCOMPARE(reader.text("Mode"), QString(state == ArchiveLive ? "live" : "archive"));
        const QImage saved = reader.read();
        QCOMPARE(saved.size(), size);
        QVERIFY(IsWhite(saved, corner.x(), corner.y()));
        // The block is 32 pixels wide, so the middle must be dark; an all-white image would pass
        // the corner check alone.
        QVERIFY(!IsWhite(saved, size.width() / 2, size.height() / 2));
    }

    // Nothing to save, or nowhere to save it: the bottom line says why, as
    // an alert, and no file is left behind.
    void FailureIsSaidAndNothingWritten_data()
    {
        QTest::addColumn<bool>("withPicture");
        QTest::addColumn<bool>("folderBlocked");
        QTest::addColumn<QString>("reason");
        // The folder could be made in this row, so the missing picture is the sole cause of
        // failure.
        QTest::newRow("no picture yet") << false << false << "нет изображения";
        QTest::newRow("folder cannot be made") << true << true << "не удалось создать папку";
    }
    void FailureIsSaidAndNothingWritten()
    {
        QFETCH(bool, withPicture);
        QFETCH(bool, folderBlocked);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A file where the folder's parent should be: no folder can be made
        // there, whoever runs the test.
        QFile blocker(dir.filePath("blocker"));
        // Opening for writing creates the empty file on disk, where it takes the name a parent
        // folder would need.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString folder = folderBlocked ? dir.filePath("blocker/snapshots") : dir.filePath("snapshots");
        int recorded = 0;
        test_support::FakeCameraViewManager manager;
        DialogCameraView window(test_support::WindowSettings(7, 0), 7, 400, 300, true, &manager, nullptr);
        // The target's callback counts its calls through a reference, so the counter is declared
        // before the window and outlives it.
        window.SetSnapshotTarget({folder, [&recorded](const QString&, const snapshot::Facts&) {
                                      ++recorded;
                                      return QString();
                                  }});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (withPicture) {
            QImage frame = MarkedFrame(704, 576);
            window.SetFrame(frame, 7, ArchiveLive, kPictureTime, true);
            QTRY_VERIFY(window.Video()->HasPicture());
        }

        QTest::mouseClick(window.Form().pushButtonSnapshot, Qt::LeftButton);

        const QString text = window.Video()->BottomText();
        // Only the start is compared, which leaves room for details after the reason; the full
        // text is printed on failure.
        QVERIFY2(text.startsWith(QString("Не удалось сохранить снимок: ") + reason), qPrintable(text));
        QVERIFY(window.Video()->BottomTextIsAlert());
        // A snapshot that was not saved must not be reported to the target's callback either.
        QCOMPARE(recorded, 0);
        QCOMPARE(FilesIn(dir.path()), QStringList{"blocker"});
        // The list above leaves out folders, so the snapshot folder is checked separately: it may
        // exist, but must be empty.
        QVERIFY(!QFileInfo::exists(folder) || FilesIn(folder).isEmpty());
    }
};

// Supplies main() with a QApplication, which the windows need. The moc include follows because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(SnapshotTest)
#include "SnapshotTest.moc"
