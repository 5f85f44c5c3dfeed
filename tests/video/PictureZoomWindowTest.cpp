#include "support/FakeCameraViewManager.h"
#include "support/GuiTestSupport.h"
#include "support/TestSupport.h"

#include "config/SettingsManager.h"
#include "video/DialogCameraView.h"
#include "video/DialogCameraViewManager.h"
#include "video/PictureZoom.h"
#include "video/WidgetCamWindow.h"
#include "video/ZoomedPicture.h"

#include <QApplication>
#include <QLineF>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

#include <cmath>

namespace {

using FakeManager = test_support::FakeCameraViewManager;

const QColor kTopLeft(Qt::red);
const QColor kTopRight(Qt::green);
const QColor kBottomLeft(Qt::blue);
const QColor kBottomRight(Qt::yellow);

// A 64 x 48 frame of four quarters of distinct colours.
QImage Quarters()
{
    QImage image(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixelColor(x, y, y < 24 ? (x < 32 ? kTopLeft : kTopRight) : (x < 32 ? kBottomLeft : kBottomRight));
    return image;
}

// A wheel turn as the window system delivers it: a turn the widget leaves
// goes on to its window (a synthesized one would not, and sendEvent makes
// every event a synthesized one).
void Wheel(QWidget* widget, const QPoint& at, int delta, Qt::KeyboardModifiers modifiers)
{
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(widget, &event);
}

// A mouse event at `at` in the widget, `global` on the screen.
void Mouse(QWidget* widget, QEvent::Type type, const QPoint& at, const QPoint& global, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, at, at, global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      modifiers);
    QApplication::sendEvent(widget, &event);
}

// A left drag in two steps. The cursor's screen positions are those of the
// widget where it was when the drag began (a window moved by the drag moves
// under the cursor).
void Drag(QWidget* widget, const QPoint& from, const QPoint& to)
{
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    const QPoint middle = (from + to) / 2;
    Mouse(widget, QEvent::MouseButtonPress, from, origin + from, Qt::LeftButton);
    Mouse(widget, QEvent::MouseMove, middle, origin + middle, Qt::LeftButton);
    Mouse(widget, QEvent::MouseMove, to, origin + to, Qt::LeftButton);
    Mouse(widget, QEvent::MouseButtonRelease, to, origin + to, Qt::NoButton);
}

void DoubleClick(QWidget* widget, const QPoint& at, Qt::KeyboardModifiers modifiers)
{
    Mouse(widget, QEvent::MouseButtonDblClick, at, widget->mapToGlobal(at), Qt::LeftButton, modifiers);
}

// A window shown with the four quarters painted in it.
bool ShowPicture(DialogCameraView& window)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    QImage frame = Quarters();
    window.SetFrame(frame, 0, 0, 0, false);
    return QTest::qWaitFor([&] { return !window.Video()->PictureArea().isEmpty(); });
}

QPointF Centre(const ZoomView& view)
{
    return QPointF(view.centreX, view.centreY);
}

} // namespace

class PictureZoomWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // At 2x about the middle each quarter of the area shows a quarter of
    // each colour, turned and mirrored as the picture is; the view of the
    // whole picture in the corner shows its bottom-right quarter in its own.
    void ZoomedPaintShowsThePart_data()
    {
        QTest::addColumn<int>("rotate");
        QTest::addColumn<bool>("mirrorH");
        QTest::addColumn<bool>("mirrorV");
        QTest::addColumn<QColor>("topLeft");
        QTest::addColumn<QColor>("topRight");
        QTest::addColumn<QColor>("bottomLeft");
        QTest::addColumn<QColor>("bottomRight");
        QTest::newRow("as it comes") << 0 << false << false << kTopLeft << kTopRight << kBottomLeft << kBottomRight;
        QTest::newRow("turned once") << 1 << false << false << kBottomLeft << kTopLeft << kBottomRight << kTopRight;
        QTest::newRow("turned twice") << 2 << false << false << kBottomRight << kBottomLeft << kTopRight << kTopLeft;
        QTest::newRow("turned three times")
            << 3 << false << false << kTopRight << kBottomRight << kTopLeft << kBottomLeft;
        QTest::newRow("mirrored") << 0 << true << false << kTopRight << kTopLeft << kBottomRight << kBottomLeft;
        QTest::newRow("turned once, mirrored top to bottom")
            << 1 << false << true << kBottomRight << kTopRight << kBottomLeft << kTopLeft;
    }
    void ZoomedPaintShowsThePart()
    {
        QFETCH(int, rotate);
        QFETCH(bool, mirrorH);
        QFETCH(bool, mirrorV);
        QFETCH(QColor, topLeft);
        QFETCH(QColor, topRight);
        QFETCH(QColor, bottomLeft);
        QFETCH(QColor, bottomRight);
        WidgetCamWindow widget;
        widget.resize(400, 300);
        QImage frame = Quarters();
        widget.SetFrame(frame, 0, 0, 0, false);
        widget.SetTransform(rotate, mirrorH, mirrorV);
        const QRect area =
            WidgetCamWindow::PictureRect(400, 300, WidgetCamWindow::DisplayAspect(64, 48, rotate == 1 || rotate == 3));
        // A point of the area by its fractions, moved by a few pixels.
        const auto at = [&area](double fx, double fy, int dx = 0, int dy = 0) {
            return area.topLeft() + QPoint(int(fx * area.width()) + dx, int(fy * area.height()) + dy);
        };
        // 1x paints as before: each quarter of the picture in its quarter.
        const QImage whole = widget.grab().toImage();
        QCOMPARE(whole.pixelColor(at(0.25, 0.25)), topLeft);
        QCOMPARE(whole.pixelColor(at(0.75, 0.75)), bottomRight);

        widget.SetZoom({2, 0.5, 0.5});
        const QImage shown = widget.grab().toImage();
        // The picture's middle: the four quarters meet at the area's middle.
        QCOMPARE(shown.pixelColor(at(0.5, 0.5, -8, -8)), topLeft);
        QCOMPARE(shown.pixelColor(at(0.5, 0.5, 8, -8)), topRight);
        QCOMPARE(shown.pixelColor(at(0.5, 0.5, -8, 8)), bottomLeft);
        QCOMPARE(shown.pixelColor(at(0.5, 0.5, 8, 8)), bottomRight);
        QCOMPARE(shown.pixelColor(at(0.02, 0.02)), topLeft);
        QCOMPARE(shown.pixelColor(at(0.98, 0.98)), bottomRight);
        const QRect inset = zoomed_picture::InsetRect(area);
        QVERIFY(!inset.isEmpty());
        QVERIFY(area.contains(inset));
        QCOMPARE(shown.pixelColor(inset.left() + inset.width() * 7 / 8, inset.top() + inset.height() * 7 / 8),
                 bottomRight);
        // Beside the view of the whole picture the part's top-right quarter
        // shows.
        QCOMPARE(shown.pixelColor(inset.left() - 4, inset.top() + inset.height() / 2), topRight);

        // One quarter of the frame at 2x fills the area.
        widget.SetZoom({2, 0.75, 0.25});
        const QImage quarter = widget.grab().toImage();
        for (const QPoint& p : {at(0.02, 0.02), at(0.5, 0.5), at(0.02, 0.98), at(0.98, 0.98)})
            QCOMPARE(quarter.pixelColor(p), QColor(kTopRight));
    }

    // Ctrl with the wheel zooms about the cursor: the point of the picture
    // under it stays there, the window keeps its size. The wheel alone
    // still resizes the window and leaves the zoom.
    void CtrlWheelZoomsAboutTheCursorTheWheelAloneResizes()
    {
        FakeManager manager;
        DialogCameraView window(test_support::WindowSettings(3), 3, 400, 300, true, &manager, nullptr);
        QVERIFY(ShowPicture(window));
        WidgetCamWindow* video = window.Video();
        QSignalSpy changed(&window, &DialogCameraView::SignalZoomChanged);
        const QSize size = window.size();
        const QRectF area(video->PictureArea());
        const QPoint at(video->width() / 4, video->height() / 3);
        const QPointF under = video->ZoomMapping().WindowToSource(at, area);
        for (int notch = 1; notch <= 3; ++notch) {
            Wheel(video, at, 120, Qt::ControlModifier);
            QVERIFY(qAbs(window.Zoom().factor - std::pow(1.25, notch)) < 1e-9);
            const QPointF now = video->ZoomMapping().WindowToSource(at, area);
            QVERIFY2(QLineF(now, under).length() < 1e-9, qPrintable(QString("%1,%2").arg(now.x()).arg(now.y())));
        }
        QCOMPARE(window.size(), size);
        QCOMPARE(changed.count(), 3);
        // Never past 8x.
        for (int notch = 0; notch < 20; ++notch)
            Wheel(video, at, 120, Qt::ControlModifier);
        QCOMPARE(window.Zoom().factor, 8.0);

        const ZoomView zoomed = window.Zoom();
        Wheel(video, at, 120, Qt::NoModifier);
        QVERIFY(window.width() > size.width());
        QCOMPARE(window.Zoom().factor, zoomed.factor);
        QCOMPARE(Centre(window.Zoom()), Centre(zoomed));
    }

    // A left drag moves the window at 1x and the picture while zoomed in,
    // as far as the picture's edge.
    void LeftDragPansWhileZoomedInAndMovesTheWindowAt1x()
    {
        FakeManager manager;
        DialogCameraView window(test_support::WindowSettings(4), 4, 400, 300, true, &manager, nullptr);
        QVERIFY(ShowPicture(window));
        WidgetCamWindow* video = window.Video();
        const QPoint start = window.pos();
        Drag(video, QPoint(100, 100), QPoint(130, 110));
        QTRY_COMPARE(window.pos(), start + QPoint(30, 10));
        QCOMPARE(window.Zoom().factor, 1.0);

        window.SetZoom({2, 0.5, 0.5});
        QSignalSpy changed(&window, &DialogCameraView::SignalZoomChanged);
        const QPoint moved = window.pos();
        const QRect area = video->PictureArea();
        // A drag of about a quarter of the area to the right shows about an
        // eighth more of the picture's left: the half shown moves by the
        // drag's share of the area.
        const int quarter = area.width() / 4;
        Drag(video, QPoint(100, 100), QPoint(100 + quarter, 100));
        QVERIFY(qAbs(window.Zoom().centreX - (0.5 - 0.5 * quarter / area.width())) < 1e-9);
        QCOMPARE(window.Zoom().centreY, 0.5);
        QVERIFY(changed.count() > 0);
        Drag(video, QPoint(10, 10), QPoint(area.width() - 10, area.height() - 10));
        QCOMPARE(Centre(window.Zoom()), QPointF(0.25, 0.25));
        QVERIFY(gui_test::RunPostedEvents());
        QCOMPARE(window.pos(), moved);
        QCOMPARE(window.Zoom().factor, 2.0);
    }

    // Ctrl with a double click shows the whole picture; a double click
    // alone still turns full screen on.
    void CtrlDoubleClickShowsTheWholePicture()
    {
        FakeManager manager;
        DialogCameraView window(test_support::WindowSettings(5), 5, 400, 300, true, &manager, nullptr);
        QVERIFY(ShowPicture(window));
        WidgetCamWindow* video = window.Video();
        window.SetZoom({3, 0.2, 0.7});
        QSignalSpy changed(&window, &DialogCameraView::SignalZoomChanged);
        DoubleClick(video, QPoint(50, 50), Qt::ControlModifier);
        QCOMPARE(window.Zoom().factor, 1.0);
        QCOMPARE(Centre(window.Zoom()), QPointF(0.5, 0.5));
        QCOMPARE(changed.count(), 1);
        QVERIFY(!window.isFullScreen());

        window.SetZoom({3, 0.2, 0.7});
        DoubleClick(video, QPoint(50, 50), Qt::NoModifier);
        QTRY_VERIFY(window.isFullScreen());
        QCOMPARE(window.Zoom().factor, 3.0);
    }

    // A zoomed window's zoom goes into settings.xml with its other settings
    // and comes back when the window opens again in the next session; the
    // zoom's change is one the window manager reports for saving.
    void ZoomComesBackThroughTheSettingsFile()
    {
        test_support::TempFolder dir;
        const QString file = dir.File("settings.xml");
        {
            DialogCameraViewManager manager(nullptr, nullptr);
            manager.ToggleCameraWindow(6, nullptr);
            std::shared_ptr<DialogCameraView> window = manager.Window(6);
            QVERIFY(window);
            QVERIFY(ShowPicture(*window));
            QSignalSpy changed(&manager, &DialogCameraViewManager::SignalWindowsChanged);
            WidgetCamWindow* video = window->Video();
            Wheel(video, QPoint(video->width() / 3, video->height() / 2), 240, Qt::ControlModifier);
            QVERIFY(changed.count() > 0);
            GeneralSettings settings;
            settings.CameraWindowSettings = manager.CollectWindowSettings();
            QVERIFY(SettingsManager::WriteSettings(file, settings));
            QCOMPARE(window->Zoom().factor, 1.5625);
        }
        GeneralSettings read;
        QVERIFY(SettingsManager::ReadSettings(file, read));
        DialogCameraViewManager manager(nullptr, nullptr);
        manager.SetWindowSettings(read.CameraWindowSettings);
        manager.ToggleCameraWindow(6, nullptr);
        std::shared_ptr<DialogCameraView> window = manager.Window(6);
        QVERIFY(window);
        QVERIFY(qAbs(window->Zoom().factor - 1.5625) < 1e-6);
        // The cursor was left of the middle: the part shown is too.
        QVERIFY(window->Zoom().centreX < 0.5);
        QVERIFY(window->Video()->ZoomMapping().Zoomed());
    }
};

QTEST_MAIN(PictureZoomWindowTest)
#include "PictureZoomWindowTest.moc"
