#include "support/FakeCameraViewManager.h"
#include "support/GuiTestSupport.h"

#include "utils/OleTime.h"
#include "video/DialogCameraView.h"
#include "video/DialogCameraViewForm.h"
#include "video/IDialogCameraViewManager.h"
#include "video/WidgetCamWindow.h"

#include <QSignalSpy>
#include <QtTest>

#include <thread>

namespace {

using FakeManager = test_support::FakeCameraViewManager;

QImage Solid(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(colour);
    return image;
}

constexpr double kSecond = 1.0 / 86400;
// A picture's own time: 10:20:30 on some day.
constexpr double kPictureTime = 46000.0 + (10 * 3600 + 20 * 60 + 30) * kSecond;

QString Time(double ole)
{
    return QString::fromStdString(utils::FormatOleTime(ole));
}

// What the widget paints, on a mid-grey ground.
QImage Rendered(WidgetCamWindow& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(QColor(128, 128, 128));
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

class CameraWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void FormAndInitialState()
    {
        FakeManager manager;
        DialogCameraView window(test_support::WindowSettings(7), 7, 400, 300, true, &manager, nullptr);
        Ui_DialogCameraView& ui = window.Form();
        QCOMPARE(window.objectName(), QString("DialogCameraView"));
        QCOMPARE(window.windowTitle(), QString("Камера 7"));
        QCOMPARE(ui.pushButtonToggleControls->text(), QString(QChar(0x25BC)));
        QCOMPARE(ui.pushButton_Rotate->text(), QString(QChar(0x21B7)));
        QCOMPARE(ui.buttonArchiveSwitch->text(), QString("Архив"));
        QCOMPARE(ui.buttonTelemetry->text(), QString("Телеметрия"));
        QCOMPARE(ui.sliderArchivePos->maximum(), 9999);
        QVERIFY(!ui.groupBoxControlsTop->isVisibleTo(&window));
        QVERIFY(!ui.sliderArchivePos->isEnabled());
        QCOMPARE(window.State(), int(ArchiveLive));
        QCOMPARE(window.pos(), QPoint(50, 60));
        QVERIFY(!(window.windowFlags() & Qt::WindowContextHelpButtonHint));
    }

    void ArchiveStates()
    {
        FakeManager manager;
        DialogCameraView window(test_support::WindowSettings(3), 3, 400, 300, true, &manager, nullptr);
        Ui_DialogCameraView& ui = window.Form();
        // The manager cannot take a live window out of live.
        window.ShowArchiveState(ArchiveForward);
        QCOMPARE(window.State(), int(ArchiveLive));
        // A toggle the manager refuses leaves the window live.
        manager.toggleAnswer = 0;
        ui.buttonArchiveSwitch->click();
        QCOMPARE(window.State(), int(ArchiveLive));
        QVERIFY(!ui.buttonArchiveSwitch->isChecked());

        manager.toggleAnswer = ArchivePaused;
        ui.buttonArchiveSwitch->click();
        QCOMPARE(window.State(), int(ArchivePaused));
        QVERIFY(ui.buttonArchivePause->isChecked());
        QVERIFY(ui.sliderArchivePos->isEnabled());
        ui.buttonArchiveForward->click();
        QCOMPARE(window.State(), int(ArchiveForward));
        QVERIFY(!ui.buttonArchivePause->isChecked());
        window.ShowArchiveState(ArchiveLive);
        QCOMPARE(window.State(), int(ArchiveLive));
        QVERIFY(!ui.sliderArchivePos->isEnabled());
    }

    // The controls an operator reaches from the panels' button with the
    // keyboard, in order, live and in the archive (where the clip export's
    // button shows in the top panel).
    void KeyboardReachesTheArchiveControlsInOrder()
    {
        FakeManager manager;
        manager.toggleAnswer = ArchivePaused;
        DialogCameraView window(test_support::WindowSettings(3), 3, 400, 300, true, &manager, nullptr);
        Ui_DialogCameraView& ui = window.Form();
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::mouseClick(ui.pushButtonToggleControls, Qt::LeftButton);
        ui.pushButtonToggleControls->setFocus();
        QVERIFY(ui.pushButtonExportClip->isHidden());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), ui.buttonArchiveSwitch);
        QTest::keyClick(ui.buttonArchiveSwitch, Qt::Key_Space);
        QCOMPARE(window.State(), int(ArchivePaused));
        QVERIFY(!ui.pushButtonExportClip->isHidden());
        QCOMPARE(ui.pushButtonExportClip->toolTip(), QString("Экспорт фрагмента…"));
        for (QWidget* next : std::initializer_list<QWidget*>{ui.sliderArchivePos, ui.buttonArchiveBackward,
                                                             ui.buttonArchivePause, ui.buttonArchiveForward}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    void SliderSeeksWithDirection()
    {
        FakeManager manager;
        DialogCameraView window(test_support::WindowSettings(3), 3, 400, 300, true, &manager, nullptr);
        window.Form().buttonArchiveSwitch->click();
        window.ShowArchiveDates(1000.0, 1010.0);
        window.ShowArchiveDates(1020.0, 1015.0); // to before from: ignored
        QCOMPARE(window.ArchiveFrom(), 1000.0);
        QSlider* slider = window.Form().sliderArchivePos;
        slider->setValue(5000); // first change compares with 99999999: backward
        slider->setValue(6000);
        slider->setValue(0);
        slider->setValue(9999);
        QCOMPARE(manager.seeks.size(), std::size_t(4));
        QCOMPARE(manager.seeks[0].second, false);
        QCOMPARE(manager.seeks[1].second, true);
        QCOMPARE(manager.seeks[2].second, true);  // the minimum always seeks forward
        QCOMPARE(manager.seeks[3].second, false); // the maximum always backward
        QVERIFY(qAbs(manager.seeks[3].first - (1000.0 + 10.0 * 9999 / 10000)) < 1e-9);
    }

    void RotateMirrorAndPanels()
    {
        FakeManager manager;
        DialogCameraView window(test_support::WindowSettings(3), 3, 400, 300, true, &manager, nullptr);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (int i = 0; i < 4; ++i)
            window.Form().pushButton_Rotate->click();
        QCOMPARE(window.CurrentSettings().Rotate, 0);
        window.Form().pushButton_MirrorV->click();
        QCOMPARE(window.CurrentSettings().MirrorV, 1);

        const int height = window.height();
        window.Form().pushButtonToggleControls->click();
        QVERIFY(window.height() > height);
        QCOMPARE(window.Form().pushButtonToggleControls->text(), QString(QChar(0x25B2)));
        window.Form().pushButtonToggleControls->click();
        QCOMPARE(window.height(), height);
    }

    void EscapeLeavesFullScreenThenCloses()
    {
        FakeManager manager;
        DialogCameraView window(test_support::WindowSettings(4), 4, 400, 300, true, &manager, nullptr);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy closing(&window, &DialogCameraView::SignalClosing);
        window.setWindowState(Qt::WindowFullScreen);
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!window.isFullScreen());
        QCOMPARE(closing.count(), 0);
        QTest::keyClick(&window, Qt::Key_Escape);
        QCOMPARE(closing.count(), 1);
        QCOMPARE(closing.first().first().value<CameraWindowSettings>().Camera, 4);
    }

    void ClickNeedsReleaseOnThePressPoint()
    {
        FakeManager manager;
        DialogCameraView window(test_support::WindowSettings(4), 4, 400, 300, true, &manager, nullptr);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy clicks(&window, &DialogCameraView::SignalMouseClick);
        QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
        QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, QPoint(31, 30));
        QCOMPARE(clicks.count(), 0);
        QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
        QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
        QCOMPARE(clicks.count(), 1);
    }

    void DisplayAspect_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("rot90");
        QTest::addColumn<double>("aspect");
        QTest::newRow("704x288 is shown at 4:3") << 704 << 288 << false << 4.0 / 3.0;
        QTest::newRow("1280x720 keeps 16:9") << 1280 << 720 << false << 16.0 / 9.0;
        QTest::newRow("4:3 turned") << 640 << 480 << true << 0.75;
        QTest::newRow("wide turned") << 704 << 288 << true << 0.75;
        QTest::newRow("no picture") << 0 << 10 << false << 4.0 / 3.0;
    }
    void DisplayAspect()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, rot90);
        QFETCH(double, aspect);
        QVERIFY(qAbs(WidgetCamWindow::DisplayAspect(width, height, rot90) - aspect) < 1e-9);
    }

    void FramesAreCopiedWithRedAndBlueExchanged()
    {
        WidgetCamWindow widget;
        widget.resize(160, 120);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        // A pure blue frame in blue-green-red byte order: 255, 0, 0.
        std::vector<unsigned char> bytes(64 * 48 * 3, 0);
        for (std::size_t i = 0; i < bytes.size(); i += 3)
            bytes[i] = 255;
        QImage wrapped(bytes.data(), 64, 48, 64 * 3, QImage::Format_RGB888);
        widget.SetFrame(wrapped, 0, 0, 0, true);
        // The caller reuses its buffer at once: the widget kept its own copy.
        std::fill(bytes.begin(), bytes.end(), 0);
        QTRY_COMPARE(widget.grab().toImage().pixelColor(80, 60), QColor(0, 0, 255));
    }

    // A 32-bit frame of the link's display path (blue, green, red, 0xFF
    // bytes) is taken as it comes, without exchanging red and blue and
    // without shrinking, even when larger than its area; its aspect is the
    // picture's, and the window's picture counts as reduced.
    void DisplayFramesArePaintedAsTheyCome()
    {
        WidgetCamWindow widget;
        widget.resize(160, 120);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        // Red on the left half, blue on the right; 16:9 in a 4:3 area.
        const int w = 192, h = 108;
        std::vector<unsigned char> bytes(static_cast<std::size_t>(w) * h * 4, 0xFF);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                unsigned char* p = &bytes[(static_cast<std::size_t>(y) * w + x) * 4];
                p[0] = x < w / 2 ? 0 : 255; // blue
                p[1] = 0;
                p[2] = x < w / 2 ? 255 : 0; // red
            }
        QImage wrapped(bytes.data(), w, h, w * 4, QImage::Format_RGB32);
        widget.SetFrame(wrapped, 0, ArchiveLive, kPictureTime, true);
        std::fill(bytes.begin(), bytes.end(), 0); // the widget kept its own copy
        QCOMPARE(widget.KeptPictureSize(), QSize(w, h));
        QTRY_VERIFY(widget.HasPicture());
        const QImage shown = widget.grab().toImage();
        QCOMPARE(shown.pixelColor(40, 60), QColor(255, 0, 0));
        QCOMPARE(shown.pixelColor(120, 60), QColor(0, 0, 255));
        // 160x90 centred: the bands above and below are not the picture.
        QCOMPARE(widget.PictureArea(), QRect(0, 15, 160, 90));
        const WidgetCamWindow::FullPicture picture = widget.TakeFullPicture();
        QVERIFY(picture.reduced);
        QCOMPARE(picture.image.size(), QSize(w, h));

        // A 24-bit frame after it is the full picture again.
        QImage full = Solid(64, 48, Qt::green);
        widget.SetFrame(full, 0, ArchiveLive, kPictureTime, true);
        QVERIFY(!widget.TakeFullPicture().reduced);
    }

    // A copied frame larger than its area is kept at the size it is painted
    // at, averaged down, turned or not; a smaller one is kept whole.
    void LargeFramesAreKeptAtTheSizeTheyAreShown()
    {
        WidgetCamWindow widget;
        widget.resize(160, 120);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        // 640x480 in blue-green-red: a one-pixel black and white checkerboard
        // on the left half, pure red on the right.
        const int w = 640, h = 480;
        std::vector<unsigned char> bytes(static_cast<std::size_t>(w) * h * 3, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                unsigned char* p = &bytes[(static_cast<std::size_t>(y) * w + x) * 3];
                if (x >= w / 2)
                    p[2] = 255;
                else if ((x + y) % 2 == 0)
                    p[0] = p[1] = p[2] = 255;
            }
        QImage wrapped(bytes.data(), w, h, w * 3, QImage::Format_RGB888);
        widget.SetFrame(wrapped, 0, 0, 0, true);
        QCOMPARE(widget.KeptPictureSize(), QSize(160, 120));
        const QImage shown = widget.grab().toImage();
        // Averaged, not sampled: the checkerboard comes out grey.
        const QColor grey = shown.pixelColor(40, 60);
        QVERIFY2(qAbs(grey.red() - 128) <= 2 && grey.red() == grey.green() && grey.green() == grey.blue(),
                 qPrintable(grey.name()));
        QCOMPARE(shown.pixelColor(120, 60), QColor(255, 0, 0));

        // Turned a quarter in a tall area: kept unturned, 4:3 in 120x90.
        widget.resize(120, 160);
        widget.SetTransform(1, false, false);
        widget.SetFrame(wrapped, 0, 0, 0, true);
        QCOMPARE(widget.KeptPictureSize(), QSize(160, 120));

        // A frame no larger than its area is kept as it came.
        widget.SetTransform(0, false, false);
        widget.resize(800, 600);
        widget.SetFrame(wrapped, 0, 0, 0, true);
        QCOMPARE(widget.KeptPictureSize(), QSize(640, 480));
    }

    void TinyTargetsAreNotPainted()
    {
        // The target rectangle must be wider than 24 and higher than 18.
        WidgetCamWindow widget;
        widget.show();
        QImage red = Solid(25, 19, Qt::red);
        widget.SetFrame(red, 0, 0, 0, false);
        for (const auto& [size, painted] :
             {std::pair<QSize, bool>{QSize(24, 18), false}, std::pair<QSize, bool>{QSize(25, 19), true}}) {
            widget.resize(size);
            QImage grabbed(size, QImage::Format_ARGB32);
            grabbed.fill(Qt::black);
            widget.render(&grabbed);
            QCOMPARE(grabbed.pixelColor(size.width() / 2, size.height() / 2) == QColor(Qt::red), painted);
        }
    }

    void RotationOutOfRangeIsPaintedUnrotated()
    {
        WidgetCamWindow widget;
        widget.resize(100, 100);
        QImage image = Solid(32, 20, Qt::red);
        image.setPixelColor(0, 0, Qt::blue); // marks the top-left corner
        widget.SetFrame(image, 0, 0, 0, false);
        widget.SetTransform(7, false, false);
        QImage grabbed(100, 100, QImage::Format_ARGB32);
        grabbed.fill(Qt::black);
        widget.render(&grabbed, QPoint(), QRegion(), QWidget::DrawChildren);
        // 8:5, shown 100 x 62 from row 19, not turned.
        QCOMPARE(grabbed.pixelColor(50, 10), QColor(Qt::black));
        QCOMPARE(grabbed.pixelColor(50, 50), QColor(Qt::red));
        QCOMPARE(grabbed.pixelColor(0, 19), QColor(Qt::blue));
    }

    // A live window fed a picture and then none: the picture is marked at
    // 3 s on the window's clock, on the window's own timer, and the next
    // picture clears the mark.
    void LivePictureWithoutSuccessorIsMarkedUntilTheNextOne()
    {
        FakeManager manager;
        DialogCameraView window(test_support::WindowSettings(3), 3, 400, 300, true, &manager, nullptr);
        WidgetCamWindow* video = window.Video();
        double now = 46001.5;
        video->SetClock([&now] { return now; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QColor light(200, 200, 200);
        QImage picture = Solid(64, 48, light);
        window.SetFrame(picture, 3, ArchiveLive, kPictureTime, false);
        QVERIFY(gui_test::RunPostedEvents()); // the picture's own repaint
        const QPoint middle(video->width() / 2, video->height() / 2);
        QCOMPARE(Rendered(*video).pixelColor(middle), light);

        now += 2.999 * kSecond;
        QVERIFY(!video->PictureStale());
        QVERIFY(video->BottomText().isEmpty());
        now += 0.001 * kSecond;
        QVERIFY(video->PictureStale());
        QCOMPARE(video->BottomText(), QString("Нет видео с 10:20:30"));
        // No picture comes to repaint the window: its timer does.
        QTRY_VERIFY(video->PaintedStale());
        const QColor dimmed = Rendered(*video).pixelColor(middle);
        QVERIFY2(dimmed.red() < 120 && dimmed.red() > 60, qPrintable(dimmed.name()));

        QImage next = Solid(64, 48, light);
        window.SetFrame(next, 3, ArchiveLive, kPictureTime + 4 * kSecond, false);
        QVERIFY(!video->PictureStale());
        QVERIFY(video->BottomText().isEmpty());
        QTRY_VERIFY(!video->PaintedStale());
        QCOMPARE(Rendered(*video).pixelColor(middle), light);
    }

    // Archive playback and a paused archive show old pictures by design;
    // back in live mode the count starts again from the switch.
    void ArchivePicturesAreNeverMarked()
    {
        FakeManager manager;
        DialogCameraView window(test_support::WindowSettings(3), 3, 400, 300, true, &manager, nullptr);
        WidgetCamWindow* video = window.Video();
        double now = 46001.5;
        video->SetClock([&now] { return now; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QImage live = Solid(64, 48, Qt::green);
        window.SetFrame(live, 3, ArchiveLive, kPictureTime, false);

        window.Form().buttonArchiveSwitch->click(); // paused
        QCOMPARE(window.State(), int(ArchivePaused));
        now += 60 * kSecond;
        QVERIFY(!video->PictureStale());
        window.Form().buttonArchiveForward->click();
        QImage recorded = Solid(64, 48, Qt::red);
        window.SetFrame(recorded, 3, ArchiveForward, kPictureTime - 3600 * kSecond, false);
        now += 3600 * kSecond;
        QVERIFY(!video->PictureStale());
        QVERIFY(video->BottomText().isEmpty());
        QCOMPARE(Rendered(*video).pixelColor(video->width() / 2, video->height() / 2), QColor(Qt::red));

        window.ShowArchiveState(ArchiveLive);
        QCOMPARE(window.State(), int(ArchiveLive));
        now += 2.9 * kSecond;
        QVERIFY(!video->PictureStale());
        now += 0.1 * kSecond;
        QVERIFY(video->PictureStale());
    }

    // Entering the archive: the top band says so at once, with the archive
    // cursor's time, over a blank picture (the live one is no picture of
    // the archive); the recorded picture takes its place when it comes.
    // The window keeps its size, the archive dates in the panel included.
    void EnteringTheArchiveShowsItAtOnceAndKeepsTheSize()
    {
        FakeManager manager;
        DialogCameraView window(test_support::WindowSettings(3), 3, 400, 300, true, &manager, nullptr);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        WidgetCamWindow* video = window.Video();
        QImage live = Solid(64, 48, Qt::green);
        window.SetFrame(live, 3, ArchiveLive, kPictureTime, false);
        window.ShowLiveCurrent(kPictureTime);
        window.Form().pushButtonToggleControls->click();
        QVERIFY(gui_test::RunPostedEvents());
        const QSize size = window.size();
        const QPoint middle(video->width() / 2, video->height() / 2);
        QCOMPARE(video->StateText(), QString("Живое видео: ") + Time(kPictureTime));
        QCOMPARE(Rendered(*video).pixelColor(middle), QColor(Qt::green));

        // What the manager tells a window entering the archive: the bounds
        // and the cursor.
        const double from = kPictureTime - 3600 * kSecond, to = kPictureTime - 60 * kSecond;
        window.ShowArchiveDates(from, to);
        window.ShowArchiveCurrent(to);
        window.Form().buttonArchiveSwitch->click();
        QCOMPARE(window.State(), int(ArchivePaused));
        // Its picture has not come yet, and the band says so.
        QCOMPARE(video->StateText(), QString("Архив, пауза: ") + Time(to) + " (ожидание кадра)");
        QVERIFY(video->AwaitingPicture());
        QCOMPARE(Rendered(*video).pixelColor(middle), QColor(Qt::black));

        QTRY_VERIFY(!window.Form().labelArchiveFrom->text().isEmpty());
        QVERIFY(gui_test::RunPostedEvents());
        QCOMPARE(window.size(), size);

        QImage recorded = Solid(64, 48, Qt::red);
        window.SetFrame(recorded, 3, ArchivePaused, to - kSecond, false);
        QCOMPARE(video->StateText(), QString("Архив, пауза: ") + Time(to - kSecond));
        QVERIFY(!video->AwaitingPicture());
        QCOMPARE(Rendered(*video).pixelColor(middle), QColor(Qt::red));

        // Back to live: the archive picture goes the same way.
        window.ShowArchiveState(ArchiveLive);
        QCOMPARE(video->StateText(), QString("Живое видео: ") + Time(kPictureTime));
        QCOMPARE(Rendered(*video).pixelColor(middle), QColor(Qt::black));
        QCOMPARE(window.size(), size);
    }

    // Before the first picture the area says what the window waits for; the
    // first picture takes its place for good.
    void TextBeforeTheFirstPicture()
    {
        FakeManager manager;
        DialogCameraView window(test_support::WindowSettings(5), 5, 400, 300, true, &manager, nullptr);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        WidgetCamWindow* video = window.Video();
        const int middle = video->height() / 2;
        QCOMPARE(video->NoPictureText(), QString("Подключение…"));
        const QImage connecting = Rendered(*video);
        // A band across the middle, darker than the ground, with white text;
        // the ground above it is left alone.
        QVERIFY(connecting.pixelColor(2, middle).red() < 100);
        QCOMPARE(connecting.pixelColor(2, middle - 20), QColor(128, 128, 128));
        bool white = false;
        for (int x = 0; x < video->width() && !white; ++x)
            for (int y = middle - 8; y < middle + 8 && !white; ++y)
                white = connecting.pixelColor(x, y).lightness() > 200;
        QVERIFY(white);

        window.ShowNoPictureText(QString("Нет хоста"));
        QCOMPARE(video->NoPictureText(), QString("Нет хоста"));
        QVERIFY(Rendered(*video) != connecting);
        // Nor is anything marked stale: there is no picture to mark.
        video->SetClock([] { return 47000.0; });
        QVERIFY(!video->PictureStale());

        QImage picture = Solid(64, 48, Qt::blue);
        window.SetFrame(picture, 5, ArchiveLive, kPictureTime, false);
        window.ShowNoPictureText(QString("Подключение…"));
        QVERIFY(video->NoPictureText().isEmpty());
        QCOMPARE(Rendered(*video).pixelColor(video->width() / 2, middle), QColor(Qt::blue));
    }

    // What the manager tells a window from another thread is applied in the
    // GUI thread, on the next pass of its event loop.
    void ToldFromAnotherThreadAppliedInTheGuiThread()
    {
        FakeManager manager;
        DialogCameraView window(test_support::WindowSettings(3), 3, 400, 300, true, &manager, nullptr);
        window.Form().buttonTelemetry->setEnabled(true);
        std::thread worker([&] {
            window.EnableTelemetry(false);
            window.ShowServerInfo("10.0.0.5:5001");
            window.ShowLiveCurrent(kPictureTime);
            window.ShowArchiveDates(1000.0, 1010.0);
            window.ShowArchiveCurrent(1005.0);
            window.ShowNoPictureText("Нет хоста", true);
        });
        worker.join();
        QCOMPARE(window.windowTitle(), QString("Камера 3"));
        QVERIFY(!window.HasInfo());
        QVERIFY(window.Form().buttonTelemetry->isEnabled());
        QCOMPARE(window.LiveCurrent(), 0.0);

        QTRY_COMPARE(window.windowTitle(), QString("Камера 3, 10.0.0.5:5001"));
        QVERIFY(window.HasInfo());
        QVERIFY(!window.Form().buttonTelemetry->isEnabled());
        QCOMPARE(window.LiveCurrent(), kPictureTime);
        QCOMPARE(window.ArchiveFrom(), 1000.0);
        QCOMPARE(window.ArchiveTo(), 1010.0);
        QCOMPARE(window.ArchiveCurrent(), 1005.0);
        QCOMPARE(window.Video()->NoPictureText(), QString("Нет хоста"));
    }

    void FramesFromAnotherThreadRepaint()
    {
        WidgetCamWindow widget;
        widget.resize(200, 150);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        std::thread worker([&] {
            QImage green = Solid(64, 48, Qt::green);
            widget.SetFrame(green, 5, 4, 46000.5, false);
        });
        worker.join();
        QTRY_COMPARE(widget.grab().toImage().pixelColor(100, 100), QColor(Qt::green));
        QVERIFY(qAbs(widget.ImageAspect() - 4.0 / 3.0) < 1e-9);
    }
};

QTEST_MAIN(CameraWindowTest)
#include "CameraWindowTest.moc"
