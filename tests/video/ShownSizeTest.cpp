/*
 * Checks the picture size that camera windows report to a server link, and which picture a
 * snapshot is taken from when a window receives a reduced one. Each test gives a fake link to a
 * real window manager, opens a window through it and delivers a frame by way of the link. It then
 * reads back either the size calls the link recorded or the PNG file that was saved. The order
 * matters: the window must be exposed and have its picture before a step changes anything. Reports
 * may arrive only after events have run, so most checks on them poll with the QTRY macros.
 */
#include "support/FakeServerLink.h"

#include "decoding/TOrloFrame.h"
#include "video/DialogCameraView.h"
#include "video/DialogCameraViewForm.h"
#include "video/DialogCameraViewManager.h"
#include "video/PictureZoom.h"
#include "video/WidgetCamWindow.h"

#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using test_support::FakeServerLink;

// Times are doubles counted in days, so a second is 1/86400 of one. 10:20:30 is 37230 seconds,
// which adds about 0.4309 to the day number.
constexpr double kSecond = 1.0 / 86400;
// 2025-12-09 10:20:30.
constexpr double kPictureTime = 46000.0 + (10 * 3600 + 20 * 60 + 30) * kSecond;

// Blue-green-red(-0xFF with 4 bytes a pixel) pixels, dark, with a white
// square of `mark` pixels in the top-left corner.
std::vector<unsigned char> MarkedPixels(int width, int height, int pixelBytes, int mark)
{
    // The 0xFF fill survives in the fourth byte when pixelBytes is 4, because the loop below
    // writes just the first three. Rows lie back to back without padding, and the cast has the
    // product worked out in size_t rather than int.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * pixelBytes, 0xFF);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &pixels[(static_cast<std::size_t>(y) * width + x) * pixelBytes];
            // With a mark of 0 the condition never holds and the whole picture stays dark.
            const unsigned char level = x < mark && y < mark ? 255 : 20;
            p[0] = p[1] = p[2] = level;
        }
    return pixels;
}

// The size a window with a 16:9 picture shows it at, worked out from where
// its video area lies: the picture as large as fits, turned back to its own
// orientation, times the zoom.
QSize Expected(const DialogCameraView& window)
{
    const WidgetCamWindow* video = window.Video();
    // Odd quarter turns (1 and 3) put the picture on its side, so the shape to fit into the area
    // is 9:16 instead of 16:9.
    const bool turned = video->ZoomMapping().Rotate() % 2 == 1;
    const double aspect = turned ? 9.0 / 16.0 : 16.0 / 9.0;
    const int w = video->width(), h = video->height();
    // An area wider than the picture's shape limits the height, otherwise the width limits. For a
    // 360x300 area, 1.2 is below 1.78, so the picture is 360x202; turned, 1.2 is above 0.5625, so
    // it is 168x300.
    QSize shown = double(w) / h > aspect ? QSize(int(aspect * h), h) : QSize(w, int(w / aspect));
    // The size is compared in the orientation of the delivered frame, so the turned 168x300
    // becomes 300x168.
    if (turned)
        shown.transpose();
    const double zoom = video->Zoom().factor;
    // Rounded up, so a fractional zoom never asks for less than the pixels shown. At 2x the
    // 360x202 picture gives 720x404.
    return QSize(int(std::ceil(shown.width() * zoom)), int(std::ceil(shown.height() * zoom)));
}

// The slack applies to each side separately; 0 demands equal sizes.
bool Near(const QSize& a, const QSize& b, int slack)
{
    return std::abs(a.width() - b.width()) <= slack && std::abs(a.height() - b.height()) <= slack;
}

// What the manager told the link about the camera, in order.
std::vector<QSize> Told(const FakeServerLink& link, const DialogCameraViewManager& manager, int camera)
{
    // A call counts only if camera, callback and context all match, because a second camera window
    // in the same test reports through the same link.
    std::vector<QSize> sizes;
    for (const FakeServerLink::ShownSizeCall& call : link.ShownSizeCalls())
        if (call.camera == camera && call.callback == &DialogCameraViewManager::FrameConsumer &&
            call.context == &manager)
            sizes.emplace_back(call.width, call.height);
    return sizes;
}

QSize LastTold(const FakeServerLink& link, const DialogCameraViewManager& manager, int camera)
{
    // (-1,-1) stands for nothing told yet. It must differ from (0,0), which is what the tests
    // expect for a window that cannot be seen.
    const std::vector<QSize> sizes = Told(link, manager, camera);
    return sizes.empty() ? QSize(-1, -1) : sizes.back();
}

// Each value is one data row. The first switch in the test carries the step out, the second checks
// what is particular to it.
enum class Step
{
    Opened,
    Resized,
    Turned,
    Zoomed,
    Hidden,
    Minimised,
    Covered,
    PartlyCovered,
    ShownAgain,
    Uncovered,
    PoppedUpOverItsCover,
    PoppedUpFromMinimised,
    BackFromTheArchive,
};

} // namespace
// Lets the data table store a Step in a QVariant. It specializes a Qt template, so it has to stand
// outside the anonymous namespace and before the first addColumn<Step>.
Q_DECLARE_METATYPE(Step)

class ShownSizeTest : public QObject
{
    Q_OBJECT

private slots:
    // What a live window tells the link of the size it shows its picture
    // at, after each kind of change to it or to the windows around it.
    void WindowsTellTheLinkTheirShownSize_data()
    {
        QTest::addColumn<Step>("step");
        QTest::addColumn<bool>("shown");
        QTest::newRow("as opened") << Step::Opened << true;
        QTest::newRow("resized") << Step::Resized << true;
        QTest::newRow("turned a quarter: sides exchanged") << Step::Turned << true;
        QTest::newRow("zoomed in twice") << Step::Zoomed << true;
        QTest::newRow("hidden") << Step::Hidden << false;
        QTest::newRow("minimised") << Step::Minimised << false;
        QTest::newRow("wholly covered by another camera window") << Step::Covered << false;
        QTest::newRow("partly covered") << Step::PartlyCovered << true;
        QTest::newRow("shown again") << Step::ShownAgain << true;
        QTest::newRow("uncovered when the other window closes") << Step::Uncovered << true;
        QTest::newRow("popped up (an alarm, a plate) over the window covering it")
            << Step::PoppedUpOverItsCover << true;
        QTest::newRow("popped up from minimised") << Step::PoppedUpFromMinimised << true;
        QTest::newRow("back from the archive: told again") << Step::BackFromTheArchive << true;
    }
    void WindowsTellTheLinkTheirShownSize()
    {
        QFETCH(Step, step);
        QFETCH(bool, shown);
        // Declared before the manager so that this reference to the link is released after the
        // manager is destroyed.
        auto link = std::make_shared<FakeServerLink>();
        DialogCameraViewManager manager(nullptr, link);
        manager.ToggleCameraWindow(1, nullptr);
        const std::shared_ptr<DialogCameraView> window = manager.Window(1);
        window->move(100, 100);
        window->resize(360, 300);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // A 16:9 picture: the window takes its shape (4:3 before it).
        const std::vector<unsigned char> frame = MarkedPixels(640, 360, 3, 0);
        QCOMPARE(link->DeliverFrame(1, false, kPictureTime, 640, 360, frame.data()), 1);
        QTRY_VERIFY(window->Video()->HasPicture());
        QTRY_VERIFY(Near(LastTold(*link, manager, 1), Expected(*window), 0));
        const QSize opened = LastTold(*link, manager, 1);
        QVERIFY(opened.width() > 0 && opened.height() > 0);
        // Told with the subscription, the window already shown.
        QVERIFY(!Told(*link, manager, 1).front().isEmpty());
        // Kept for the archive step, where the size stays the same and only a longer list proves a
        // new report.
        const std::size_t toldBefore = Told(*link, manager, 1).size();

        // Another camera window, on top, covering the first wholly or in part.
        const auto cover = [&](bool wholly) {
            // Camera 2 has no window yet, so toggling opens one; the Uncovered step toggles again
            // to close it.
            manager.ToggleCameraWindow(2, nullptr);
            const std::shared_ptr<DialogCameraView> other = manager.Window(2);
            // A failed QVERIFY in a lambda leaves just the lambda. The test would carry on and be
            // marked as failed.
            QVERIFY(QTest::qWaitForWindowExposed(other.get()));
            const QRect under = window->frameGeometry();
            other->move(under.left() - 30, under.top() - 30);
            // Starting 30 pixels up and left, 60 extra pixels reach 30 beyond the far edges. At
            // half width part of the first window stays in view: for a 360 wide frame the 180 wide
            // cover starts 30 to the left and hides about 150.
            other->resize(wholly ? under.width() + 60 : under.width() / 2, under.height() + 60);
        };
        switch (step) {
        case Step::Opened: break;
        case Step::Resized: window->resize(560, 380); break;
        case Step::Turned: window->Form().pushButton_Rotate->click(); break;
        case Step::Zoomed: window->SetZoom({2, 0.5, 0.5}); break;
        case Step::Hidden: window->hide(); break;
        case Step::Minimised: window->setWindowState(Qt::WindowMinimized); break;
        case Step::Covered: cover(true); break;
        case Step::PartlyCovered: cover(false); break;
        case Step::ShownAgain:
            window->hide();
            // Waiting for the zero size matters: until it is told, the last report is still the
            // opened size, and the final check could pass without the window ever having been
            // reported hidden.
            QTRY_COMPARE(LastTold(*link, manager, 1), QSize(0, 0));
            window->show();
            break;
        case Step::Uncovered:
            cover(true);
            QTRY_COMPARE(LastTold(*link, manager, 1), QSize(0, 0));
            manager.ToggleCameraWindow(2, nullptr); // closes it
            break;
        case Step::PoppedUpOverItsCover:
            cover(true);
            QTRY_COMPARE(LastTold(*link, manager, 1), QSize(0, 0));
            manager.ShowCameraWindow(1, nullptr);
            break;
        case Step::PoppedUpFromMinimised:
            window->setWindowState(Qt::WindowMinimized);
            QTRY_COMPARE(LastTold(*link, manager, 1), QSize(0, 0));
            manager.ShowCameraWindow(1, nullptr);
            break;
        case Step::BackFromTheArchive:
            // Both calls run with no wait between them, so the window is live again before the
            // checks start.
            window->SetArchive(true);
            window->SetArchive(false);
            break;
        }

        // Windows that cannot be seen must report exactly 0x0, and the comparisons of sizes below
        // do not apply to them.
        if (!shown) {
            QTRY_COMPARE(LastTold(*link, manager, 1), QSize(0, 0));
            return;
        }
        // A zoomed picture is twice the area: rounding twice the slack.
        QTRY_VERIFY2(Near(LastTold(*link, manager, 1), Expected(*window), 2),
                     qPrintable(QString("told %1x%2, shown %3x%4")
                                    .arg(LastTold(*link, manager, 1).width())
                                    .arg(LastTold(*link, manager, 1).height())
                                    .arg(Expected(*window).width())
                                    .arg(Expected(*window).height())));
        const QSize now = LastTold(*link, manager, 1);
        switch (step) {
        case Step::Resized: QVERIFY(now.width() > opened.width()); break;
        // Upright in a wide area the picture is limited by the height. In a 360x202 area it is
        // 113x202, told as 202x113, so the width falls below 360.
        case Step::Turned: QVERIFY(now.width() < opened.width()); break;
        case Step::Zoomed: QVERIFY(Near(now, opened * 2, 2)); break;
        case Step::PartlyCovered:
        case Step::ShownAgain:
        case Step::Uncovered:
        case Step::PoppedUpOverItsCover: QCOMPARE(now, opened); break;
        case Step::PoppedUpFromMinimised:
            QCOMPARE(now, opened);
            // The size alone does not show that the window was restored, so its state is checked
            // as well.
            QVERIFY(window->isVisible() && !(window->windowState() & Qt::WindowMinimized));
            break;
        default: break;
        }
        const std::vector<QSize> told = Told(*link, manager, 1);
        if (step == Step::BackFromTheArchive) {
            // Subscribed live anew: told again though nothing changed.
            QCOMPARE(now, opened);
            QVERIFY(told.size() > toldBefore);
            return;
        }
        // Otherwise a size is told only when it changed.
        for (std::size_t i = 1; i < told.size(); ++i)
            QVERIFY(told[i] != told[i - 1]);
    }

    // A window whose picture comes reduced saves its snapshot from the
    // link's full-size picture, named by that picture's time; without one
    // at the link, from its own.
    void SnapshotOfAReducedWindowIsTakenAtFullSize_data()
    {
        QTest::addColumn<bool>("linkHasPicture");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("name");
        // The two pictures are one second apart, so the seconds in the name (30 or 29) tell which
        // one was saved, as does the size.
        QTest::newRow("the link's full picture") << true << QSize(704, 576) << "camera3_2025-12-09_10-20-30.000.png";
        QTest::newRow("none at the link: the window's own")
            << false << QSize(176, 144) << "camera3_2025-12-09_10-20-29.000.png";
    }
    void SnapshotOfAReducedWindowIsTakenAtFullSize()
    {
        QFETCH(bool, linkHasPicture);
        QFETCH(QSize, size);
        QFETCH(QString, name);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        auto link = std::make_shared<FakeServerLink>();
        DialogCameraViewManager manager(nullptr, link);
        manager.SetSnapshotTarget({dir.path(), {}});
        manager.ToggleCameraWindow(3, nullptr);
        const std::shared_ptr<DialogCameraView> window = manager.Window(3);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        const std::vector<unsigned char> reduced = MarkedPixels(176, 144, 4, 8);
        // The reduced frame is stamped one second before kPictureTime and has 4 bytes a pixel,
        // while the full one below has 3.
        QCOMPARE(link->DeliverDisplayFrame(3, kPictureTime - kSecond, 176, 144, reduced.data()), 1);
        QTRY_VERIFY(window->Video()->HasPicture());
        QCOMPARE(window->Video()->KeptPictureSize(), QSize(176, 144));
        if (linkHasPicture) {
            TOrloFrame full;
            full.camera = 3;
            full.time = kPictureTime;
            full.width = 704;
            full.height = 576;
            full.format = TOrloFrame::kBgr24;
            full.valid = 1;
            // The mark is 32 of 704 pixels here and 8 of 176 in the reduced frame, the same share
            // of the width, so both look alike apart from size.
            const std::vector<unsigned char> pixels = MarkedPixels(704, 576, 3, 32);
            full.data.assign(pixels.begin(), pixels.end());
            link->SetLatestLivePicture(3, full);
        }

        const snapshot::Saved saved = window->TakeSnapshot();
        QVERIFY2(saved.saved, qPrintable(saved.error));
        QCOMPARE(QFileInfo(saved.path).fileName(), name);
        const QImage image = QImageReader(saved.path).read();
        QCOMPARE(image.size(), size);
        // The white corner and dark middle show that the file holds the delivered pixels and not
        // just a blank image of the right size.
        QVERIFY(image.pixelColor(0, 0).lightness() > 240);
        QVERIFY(image.pixelColor(size.width() / 2, size.height() / 2).lightness() < 40);
    }
};

QTEST_MAIN(ShownSizeTest)
#include "ShownSizeTest.moc"
