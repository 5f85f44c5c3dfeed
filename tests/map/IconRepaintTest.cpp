// The map view repaints only what changed: an icon that moves, turns or
// changes size leaves no trace of what it painted before (its turned icon,
// its rings, its label), and it is clicked on its square alone, however far
// its painting reaches.

#include "support/GuiTestSupport.h"
#include "support/Records.h"

#include "config/CameraStates.h"
#include "map/CameraGraphicsItem.h"
#include "map/GraphicsItemProvider.h"
#include "map/SceneView.h"

#include <QPaintEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QWindow>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <memory>

using test_support::Camera;

namespace {

// Icons of full size on the small map: together they cover the view many
// times over.
constexpr int kCrowd = 60;

// Counts the viewport's paint events and gathers the regions they painted.
class PaintProbe : public QObject
{
public:
    explicit PaintProbe(QWidget* viewport) : m_viewport(viewport) { viewport->installEventFilter(this); }
    int Paints() const { return m_paints; }
    const QRegion& Painted() const { return m_painted; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_viewport && event->type() == QEvent::Paint) {
            ++m_paints;
            m_painted += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }

private:
    QWidget* m_viewport;
    int m_paints = 0;
    QRegion m_painted;
};

// The viewport's pixels as the window holds them: what the repaints so far
// left there, traces included.
QImage Shown(const SceneView& view)
{
    QWindow* window = view.window()->windowHandle();
    const QPoint at = view.viewport()->mapTo(view.window(), QPoint(0, 0));
    const QSize size = view.viewport()->size();
    return window->screen()
        ->grabWindow(window->winId(), at.x(), at.y(), size.width(), size.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The viewport painted afresh, as a whole.
QImage Fresh(SceneView& view)
{
    return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Painting a part of the view may round a few pixels' colours differently
// from painting all of it; a trace differs by far more.
constexpr int kRounding = 4;

// The largest difference of a colour channel between two images of one size.
int MaxDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 255;
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            most = std::max(
                {most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return most;
}

MapCamera Icon(int number, double x, double y, int angle, float scale)
{
    MapCamera camera = Camera(number, x, y);
    camera.angle = angle;
    camera.scale = scale;
    return camera;
}

// The point of the view showing a point of the item.
QPoint ViewPoint(const SceneView& view, const CameraGraphicsItem* item, const QPointF& at)
{
    return view.mapFromScene(item->mapToScene(at));
}

qreal Sign(qreal value)
{
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

} // namespace

Q_DECLARE_METATYPE(MapCamera)

class IconRepaintTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_view = std::make_unique<SceneView>();
        m_view->resize(400, 300);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        m_provider = std::make_unique<scene_provider::GIProviderSVG>(LOKTARA_TEST_DATA "/map/plan-200x100.svg");
    }
    void cleanup()
    {
        m_view.reset();
        m_provider.reset();
    }

    // The icon is shown, then changed as the row says; the repaint that
    // follows covers part of the view only, and the view shows what a
    // repaint of all of it shows.
    void NoTraceIsLeft_data()
    {
        QTest::addColumn<MapCamera>("before");
        QTest::addColumn<MapCamera>("after");
        QTest::addColumn<int>("indicationMode");
        QTest::addColumn<bool>("highlight");
        QTest::addColumn<bool>("edit");
        QTest::newRow("turned, moved") << Icon(1, 40, 20, 45, 0.6f) << Icon(1, 140, 40, 45, 0.6f) << 2 << false
                                       << false;
        QTest::newRow("with rings, moved")
            << Icon(1, 40, 20, 30, 0.6f) << Icon(1, 130, 50, 30, 0.6f) << 0 << true << false;
        QTest::newRow("with the edit label, moved")
            << Icon(9876, 40, 20, 0, 0.2f) << Icon(9876, 120, 60, 0, 0.2f) << 0 << false << true;
        QTest::newRow("turned in place") << Icon(1, 60, 30, 45, 0.6f) << Icon(1, 60, 30, 0, 0.6f) << 2 << false
                                         << false;
        QTest::newRow("made smaller") << Icon(1, 60, 30, 60, 0.9f) << Icon(1, 60, 30, 60, 0.2f) << 0 << true << true;
    }
    void NoTraceIsLeft()
    {
        QFETCH(MapCamera, before);
        QFETCH(MapCamera, after);
        QFETCH(int, indicationMode);
        QFETCH(bool, highlight);
        QFETCH(bool, edit);
        MapRecord map;
        map.Cameras = {before};
        m_view->LoadScene(map, m_provider.get());
        m_view->SetIndicationMode(indicationMode);
        m_view->SetEditMode(edit);
        if (highlight)
            m_view->MarkListedCamera(before.OrloNumber);
        CameraGraphicsItem* item = m_view->FindCamera(before.OrloNumber);
        QVERIFY(item);
        QVERIFY(gui_test::RunPostedEvents());
        m_view->viewport()->repaint();
        const QImage shownBefore = Shown(*m_view);
        QCOMPARE(shownBefore, Fresh(*m_view));

        PaintProbe probe(m_view->viewport());
        item->SetCamera(after);
        item->setPos(after.x, after.y);
        QTRY_VERIFY(probe.Paints() > 0);
        QVERIFY(gui_test::RunPostedEvents());
        const QRegion painted = probe.Painted();
        const QImage shown = Shown(*m_view);
        const QImage fresh = Fresh(*m_view);
        QVERIFY(fresh != shownBefore);
        QVERIFY2(painted.boundingRect() != m_view->viewport()->rect(), "the whole view was repainted");
        QVERIFY(MaxDifference(shown, fresh) <= kRounding);
    }

    // A tick that recolours icons covering the view several times over
    // repaints all of it at once; one icon is repainted alone.
    void ManyChangesRepaintTheWholeView_data()
    {
        QTest::addColumn<int>("changed");
        QTest::addColumn<bool>("whole");
        QTest::newRow("one icon") << 1 << false;
        QTest::newRow("every icon") << kCrowd << true;
    }
    void ManyChangesRepaintTheWholeView()
    {
        QFETCH(int, changed);
        QFETCH(bool, whole);
        MapRecord map;
        for (int i = 0; i < kCrowd; ++i)
            map.Cameras.push_back(Icon(i + 1, (i * 37) % 180, (i * 23) % 90, (i * 29) % 360 - 180, 1.0f));
        m_view->LoadScene(map, m_provider.get());
        QVERIFY(gui_test::RunPostedEvents());
        m_view->viewport()->repaint();

        PaintProbe probe(m_view->viewport());
        for (int i = 0; i < changed; ++i)
            m_view->ShowCameraState(i + 1, camera_state::kInAlarm);
        QTRY_VERIFY(probe.Paints() > 0);
        QVERIFY(gui_test::RunPostedEvents());
        QCOMPARE(probe.Painted() == QRegion(m_view->viewport()->rect()), whole);
        QCOMPARE(m_view->FindCamera(changed)->State(), int(camera_state::kInAlarm));
        QVERIFY(MaxDifference(Shown(*m_view), Fresh(*m_view)) <= kRounding);
    }

    // A point just outside the icon square is not the icon's, even where its
    // turned icon or its label is painted; a point just inside is.
    void ClickedOnItsSquareOnly_data()
    {
        QTest::addColumn<MapCamera>("camera");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QPointF>("fromCentre"); // in icon widths
        QTest::addColumn<int>("beyondEdge");     // pixels past the square's edge, negative: inside
        QTest::newRow("turned, above") << Icon(1, 60, 30, 45, 0.6f) << false << QPointF(0, -0.5) << 3;
        QTest::newRow("turned, to the left") << Icon(1, 60, 30, 45, 0.6f) << false << QPointF(-0.5, 0) << 3;
        QTest::newRow("turned, inside the top") << Icon(1, 60, 30, 45, 0.6f) << false << QPointF(0, -0.5) << -3;
        QTest::newRow("turned, inside a corner") << Icon(1, 60, 30, 45, 0.6f) << false << QPointF(-0.5, -0.5) << -3;
        QTest::newRow("label, left of the icon") << Icon(9876, 60, 30, 0, 0.2f) << true << QPointF(-0.5, -0.3) << 3;
        QTest::newRow("label, inside the icon") << Icon(9876, 60, 30, 0, 0.2f) << true << QPointF(-0.5, -0.3) << -2;
    }
    void ClickedOnItsSquareOnly()
    {
        QFETCH(MapCamera, camera);
        QFETCH(bool, edit);
        QFETCH(QPointF, fromCentre);
        QFETCH(int, beyondEdge);
        MapRecord map;
        map.Cameras = {camera};
        m_view->LoadScene(map, m_provider.get());
        m_view->SetEditMode(edit);
        CameraGraphicsItem* item = m_view->FindCamera(camera.OrloNumber);
        QVERIFY(item);
        const QRectF square = item->IconRect();
        // The item's pixels are the view's (the icon keeps its size on
        // screen), so the pixels past the edge are the item's too.
        const QPointF edge =
            square.center() + QPointF(fromCentre.x() * square.width(), fromCentre.y() * square.height());
        const QPointF outward(Sign(fromCentre.x()), Sign(fromCentre.y()));
        const QPointF at = edge + outward * beyondEdge;
        // The point is in the painted bounds, which are centred on the icon:
        // only the shape keeps it out.
        QVERIFY(item->boundingRect().contains(at));
        QCOMPARE(item->boundingRect().center(), square.center());
        const bool inside = beyondEdge < 0;
        QCOMPARE(square.contains(at), inside);

        const QPoint viewPoint = ViewPoint(*m_view, item, at);
        QCOMPARE(m_view->itemAt(viewPoint) == item, inside);
        QSignalSpy clicks(m_view.get(), &SceneView::SignalCameraLeftClick);
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, viewPoint);
        QCOMPARE(clicks.count(), inside && !edit ? 1 : 0);
    }

private:
    std::unique_ptr<SceneView> m_view;
    std::unique_ptr<scene_provider::GIProviderSVG> m_provider;
};

QTEST_MAIN(IconRepaintTest)
#include "IconRepaintTest.moc"
