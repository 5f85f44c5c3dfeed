/*
 * Drives a SceneView with synthetic wheel, mouse and key events and checks the zoom, the camera
 * icons, their editing and the hover preview. init loads a 200 x 100 SVG map with cameras 1, 7 and
 * 3 into a shown view; tests then look icons up by number or index, turn them into view points and
 * send events there. Menus, message boxes and the camera editor are answered by handlers set
 * before the event that opens them. States, frames and texts also come from worker threads, which
 * are joined before the results are checked.
 */
#include "support/GuiTestSupport.h"
#include "support/Records.h"

#include "map/CameraGraphicsItem.h"
#include "map/CameraPreview.h"
#include "map/GraphicsItemProvider.h"
#include "map/IconPixmapCache.h"
#include "map/SceneView.h"

#include <QGraphicsScene>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

#include <cmath>
#include <memory>
#include <thread>

using test_support::Camera;

namespace {

// Turns the wheel over the middle of the view. A delta of 120 is one notch of a usual mouse wheel;
// the pixel delta is left empty, so only the angle counts.
void Wheel(SceneView& view, int delta)
{
    const QPoint at = view.viewport()->rect().center();
    QWheelEvent event(at, view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &event);
}

// A mouse move with the left button held.
void DragTo(SceneView& view, const QPoint& to)
{
    QMouseEvent event(QEvent::MouseMove, to, view.viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &event);
}

// A mouse move without buttons (sent straight to the view: a move to where
// the cursor already is would not reach it through the window system).
void Hover(SceneView& view, const QPoint& to)
{
    QMouseEvent event(QEvent::MouseMove, to, view.viewport()->mapToGlobal(to), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &event);
}

// The point of the view where a camera item's centre is shown.
QPoint ViewPointOf(const SceneView& view, const CameraGraphicsItem* item)
{
    // Goes from item to scene to view, so the map's position, the icon's own scale and the current
    // zoom are all taken into account. The point has to be asked for again after a zoom.
    return view.mapFromScene(item->mapToScene(item->IconRect().center()));
}

// Renders one item on a transparent image at its natural size.
QImage RenderItem(CameraGraphicsItem& item)
{
    // paint is called directly in item coordinates, so the icon's counter-scale and its position
    // in the scene play no part, and pixel (x, y) is item point (x, y).
    const QRectF r = item.IconRect();
    QImage image(int(r.width()), int(r.height()), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    item.paint(&painter, nullptr, nullptr);
    painter.end();
    return image;
}

} // namespace

class SceneViewTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test and every data row, so each starts with an unedited map. The view is
    // resized and shown first because the zoom that LoadScene picks fits the map to the view's
    // size.
    void init()
    {
        m_view = std::make_unique<SceneView>();
        m_view->resize(400, 300);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        m_map = MapRecord();
        // The half in 150.5 shows whether positions keep their fractions, and the index order
        // differs from the number order: index 1 is camera 7.
        m_map.Cameras = {Camera(1, 20, 30), Camera(7, 150.5, 60), Camera(3, 0, 0)};
        m_provider = std::make_unique<scene_provider::GIProviderSVG>(LOKTARA_TEST_DATA "/map/plan-200x100.svg");
        m_view->LoadScene(m_map, m_provider.get());
    }
    void cleanup()
    {
        m_view.reset();
        m_provider.reset();
    }

    void LoadScenePlacesItemsAtTheirPositions()
    {
        QVERIFY(m_view->MapItem());
        QCOMPARE(m_view->MapItem()->flags(), QGraphicsItem::GraphicsItemFlags(QGraphicsItem::ItemClipsToShape));
        QCOMPARE(m_view->scene()->sceneRect(), QRectF(0, 0, 200, 100));
        QCOMPARE(int(m_view->Cameras().size()), 3);
        for (std::size_t i = 0; i < m_map.Cameras.size(); ++i) {
            const auto& [number, item] = m_view->Cameras()[i];
            QCOMPARE(number, m_map.Cameras[i].OrloNumber);
            // The icons are children of the map item, so their positions are map coordinates.
            QCOMPARE(item->parentItem(), m_view->MapItem());
            QCOMPARE(item->pos(), QPointF(m_map.Cameras[i].x, m_map.Cameras[i].y));
            // Scaling about the icon's centre keeps that centre at the same map point at every
            // zoom.
            QCOMPARE(item->transformOriginPoint(), item->IconRect().center());
            // Icons are counter-scaled to keep their size on screen.
            QVERIFY(qAbs(item->scale() - 1.0 / m_view->Zoom()) < 1e-9);
        }
        QVERIFY(!m_view->EditMode());
    }

    void NoProviderOrNoItemLeavesTheSceneEmpty()
    {
        // Loading without an item also removes the map that init loaded: the view must not keep
        // showing old icons.
        m_view->LoadScene(m_map, nullptr);
        QCOMPARE(m_view->scene()->items().size(), 0);
        scene_provider::GIProviderZM5 server("maps", "key", 5588, 0, 0, 0, 0);
        m_view->LoadScene(m_map, &server);
        QCOMPARE(m_view->scene()->items().size(), 0);
        QVERIFY(m_view->Cameras().empty());
        // Without a map the wheel does nothing.
        const double before = m_view->Zoom();
        Wheel(*m_view, 120);
        QCOMPARE(m_view->Zoom(), before);
    }

    void WheelZoomStepsAndBounds()
    {
        const double fit = m_view->Zoom();
        QVERIFY(fit > 0);
        Wheel(*m_view, 120);
        // One notch multiplies the zoom by the square root of 1.6, about 1.265, so two notches
        // make 1.6.
        QVERIFY(qAbs(m_view->Zoom() - fit * std::sqrt(1.6)) < 1e-9);
        // Forty notches would give 1.6 to the power of 20, about 12000 times the fitting zoom; the
        // bound has to stop it at kMaxZoom.
        for (int i = 0; i < 40; ++i)
            Wheel(*m_view, 120);
        QCOMPARE(m_view->Zoom(), SceneView::kMaxZoom);
        CameraGraphicsItem* item = m_view->Cameras()[0].second;
        QVERIFY(qAbs(item->scale() - 1.0 / SceneView::kMaxZoom) < 1e-12);

        for (int i = 0; i < 40; ++i)
            Wheel(*m_view, -120);
        QCOMPARE(m_view->Zoom(), fit);
        // At the fitting zoom, zooming out stays there.
        Wheel(*m_view, -120);
        QCOMPARE(m_view->Zoom(), fit);
    }

    void LeftClickAsksForTheWindowOutsideEditMode()
    {
        QSignalSpy clicks(m_view.get(), &SceneView::SignalCameraLeftClick);
        CameraGraphicsItem* item = m_view->Cameras()[1].second;
        const QPointF before = item->pos();
        const QPoint at = ViewPointOf(*m_view, item);
        // Outside edit mode even a press followed by a drag of 30 by 20 pixels counts as a click,
        // and the icon does not move.
        QTest::mousePress(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        DragTo(*m_view, at + QPoint(30, 20));
        QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, at + QPoint(30, 20));
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(clicks.first().first().toInt(), 7);
        QCOMPARE(item->pos(), before);
    }

    void DraggingInEditModeMovesTheIconAndCollectCamerasSeesIt()
    {
        QSignalSpy clicks(m_view.get(), &SceneView::SignalCameraLeftClick);
        QSignalSpy changed(m_view.get(), &SceneView::SignalCamerasChanged);
        m_view->SetEditMode(true);
        CameraGraphicsItem* item = m_view->Cameras()[0].second;
        QVERIFY(item->flags() & QGraphicsItem::ItemIsMovable);
        QVERIFY(item->EditMode());
        const QPointF before = item->pos();
        const QPoint at = ViewPointOf(*m_view, item);
        // Picked up and put down where it was: nothing changed.
        QTest::mousePress(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(changed.count(), 0);

        QTest::mousePress(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        // The drag is sent in four steps to the point where the button is released, so that
        // several moves pass before the one signal.
        for (int i = 1; i <= 4; ++i)
            DragTo(*m_view, at + QPoint(10 * i, 5 * i));
        QCOMPARE(changed.count(), 0); // not while it is dragged
        QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, at + QPoint(40, 20));
        QCOMPARE(clicks.count(), 0);
        QVERIFY(item->pos() != before);
        QCOMPARE(changed.count(), 1); // once, when it is dropped

        // The list starts with camera 99 to show that CollectCameras replaces the contents instead
        // of adding to them.
        std::vector<MapCamera> cameras = {Camera(99, 0, 0)};
        QCOMPARE(m_view->CollectCameras(cameras), 3);
        QCOMPARE(cameras[0].OrloNumber, 1);
        QCOMPARE(cameras[0].x, item->pos().x());
        QCOMPARE(cameras[0].y, item->pos().y());
        // View pixels become map units by dividing by the zoom: 40 pixels at a zoom of 2 are 20
        // units. The tolerance of 1 unit leaves room for rounding to whole pixels.
        const double moved = 40 / m_view->Zoom();
        QVERIFY(qAbs(cameras[0].x - (before.x() + moved)) < 1.0);
        QCOMPARE(cameras[1].x, 150.5);

        m_view->SetEditMode(false);
        QVERIFY(!(item->flags() & QGraphicsItem::ItemIsMovable));
    }

    // The states come through the view's methods or through its signals
    // (the controller's way so far): the same either way.
    void StateFromAnotherThreadIsQueuedToTheGuiThread_data()
    {
        QTest::addColumn<bool>("throughSignals");
        QTest::newRow("methods") << false;
        QTest::newRow("signals") << true;
    }
    void StateFromAnotherThreadIsQueuedToTheGuiThread()
    {
        QFETCH(bool, throughSignals);
        SceneView* view = m_view.get();
        const auto cameraState = [view, throughSignals](int camera, int state) {
            if (throughSignals)
                emit view->SignalCameraItemState(camera, state);
            else
                view->ShowCameraState(camera, state);
        };
        std::thread worker([&] {
            cameraState(7, 2);
            cameraState(12345, 3);
        });
        // After the join both calls have been made, but this thread has not run its event loop
        // yet, so the state is still 0. QTRY_COMPARE then runs the loop and lets the queued call
        // through.
        worker.join();
        QCOMPARE(m_view->FindCamera(7)->State(), 0); // not on the worker's thread
        QTRY_COMPARE(m_view->FindCamera(7)->State(), 2);
        QCOMPARE(m_view->FindCamera(1)->State(), 0);
        if (throughSignals)
            emit m_view->SignalAllCamerasItemState(1);
        else
            m_view->ShowAllCamerasState(1);
        // Sent from the GUI thread itself the state is applied at once, so no event loop is needed
        // before this check.
        for (const auto& entry : m_view->Cameras())
            QCOMPARE(entry.second->State(), 1);
    }

    // Mode 0 draws the icon in its own colour with a ring in the state's colour, mode 1 tints the
    // icon with the state's colour and mode 2 shows no state. In mode 1 an unknown code such as 9
    // gives gray.
    void IconPixelsFollowStateAndIndicationMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("state");
        QTest::addColumn<QColor>("iconColour");
        QTest::addColumn<bool>("ring");
        const QColor own(0xFF, 0x80, 0x00);
        QTest::newRow("ring, working") << 0 << 1 << own << true;
        QTest::newRow("ring, alarm") << 0 << 2 << own << true;
        QTest::newRow("tint, not working") << 1 << 0 << QColor(120, 120, 120) << false;
        QTest::newRow("tint, working") << 1 << 1 << QColor(40, 160, 0) << false;
        QTest::newRow("tint, alarm") << 1 << 2 << QColor(220, 25, 0) << false;
        QTest::newRow("tint, marked") << 1 << 3 << QColor(20, 20, 220) << false;
        QTest::newRow("tint, unknown code") << 1 << 9 << QColor(Qt::gray) << false;
        QTest::newRow("none, alarm") << 2 << 2 << own << false;
    }
    void IconPixelsFollowStateAndIndicationMode()
    {
        QFETCH(int, mode);
        QFETCH(int, state);
        QFETCH(QColor, iconColour);
        QFETCH(bool, ring);
        MapCamera camera = Camera(5, 0, 0);
        camera.color = 0xFF8000;
        camera.scale = 1.0f;
        IconPixmapCache renders;
        CameraGraphicsItem item(renders, QPixmap(":/Loktara/icons/cam_p.png"), camera, mode);
        item.SetState(state);
        const QImage image = RenderItem(item);
        QCOMPARE(image.size(), QSize(128, 128));

        // Every fully opaque icon pixel inside the ring has the tint colour.
        int opaque = 0;
        const QImage base = QImage(":/Loktara/icons/cam_p.png").convertToFormat(QImage::Format_ARGB32);
        // The pixel grid runs from 0 to 127, so its middle is 63.5. The radius of 58 stays clear
        // of the ring near the edge, and half-transparent pixels are left out because their colour
        // may be off by rounding.
        for (int y = 0; y < base.height(); ++y)
            for (int x = 0; x < base.width(); ++x)
                if (qAlpha(base.pixel(x, y)) == 255 && std::hypot(x - 63.5, y - 63.5) < 58) {
                    ++opaque;
                    QCOMPARE(QColor(image.pixel(x, y)).rgb(), iconColour.rgb());
                }
        // Without this count the loop would also pass on an icon with no opaque pixel at all.
        QVERIFY(opaque > 1000);

        // The ring is drawn in the state colour at alpha 100 on the inscribed
        // circle: at its top centre there is no icon pixel.
        const QRgb top = image.pixel(64, 1);
        QCOMPARE(qAlpha(top) > 0, ring);
        if (ring) {
            // Painting works on colours multiplied by alpha, and at alpha 100 one stored step
            // stands for about 255 / 100 = 2.55 levels, so the colour read back may be off by a
            // level or two.
            const QColor expected = StateColor(state);
            QVERIFY(qAbs(qRed(top) - expected.red()) <= 2);
            QVERIFY(qAbs(qGreen(top) - expected.green()) <= 2);
            QVERIFY(qAbs(qBlue(top) - expected.blue()) <= 2);
        }
    }

    void OpacityAndScaleShapeTheRenderedIcon()
    {
        MapCamera camera = Camera(5, 0, 0);
        camera.scale = 0.5f;
        camera.alpha = 0.5f;
        IconPixmapCache renders;
        CameraGraphicsItem item(renders, QPixmap(":/Loktara/icons/cam_pc.png"), camera, 2);
        QCOMPARE(item.IconRect(), QRectF(0, 0, 64, 64));
        const QImage image = RenderItem(item);
        int maxAlpha = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                maxAlpha = std::max(maxAlpha, qAlpha(image.pixel(x, y)));
        // The camera's alpha lowers the whole icon: 255 * 0.5 is 127.5, cut to 127 for the most
        // opaque pixel.
        QCOMPARE(maxAlpha, 127);

        // An empty pixmap still gives a rect, 32 x 32 at scale 0.5, instead of an icon of no size.
        CameraGraphicsItem missing(renders, QPixmap(), camera, 0);
        QCOMPARE(missing.IconRect(), QRectF(0, 0, 32, 32));
    }

    void AddingADuplicateNumberAsksAgainAndCancelLeavesTheMap()
    {
        int dialogs = 0;
        // Insert opens the editor, the number 7 is refused with a message, and the editor opens a
        // second time, where the cancel ends it. Nothing may be added or signalled on that path.
        m_view->SetCameraEditor([&](MapCamera* camera, QWidget*) {
            ++dialogs;
            camera->OrloNumber = 7; // already on the map
            return dialogs == 1;    // the second dialog is cancelled
        });
        m_view->SetEditMode(true);
        QSignalSpy changed(m_view.get(), &SceneView::SignalCameraParamsChanged);
        QSignalSpy camerasChanged(m_view.get(), &SceneView::SignalCamerasChanged);
        QString message;
        // Set before the key press, because the modal box keeps keyClick from returning until it
        // is answered.
        gui_test::AnswerNextMessageBox(QMessageBox::Ok, &message);
        QTest::mouseMove(m_view->viewport(), QPoint(200, 150));
        QTest::keyClick(m_view.get(), Qt::Key_Insert);
        QCOMPARE(dialogs, 2);
        QCOMPARE(message, QString("Камера 7 уже есть на карте"));
        QCOMPARE(int(m_view->Cameras().size()), 3);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(camerasChanged.count(), 0);
        QVERIFY(!m_view->FindCamera(7)->HighlightOn());
    }

    void InsertAddsANewCameraCentredUnderTheMouse()
    {
        m_view->SetCameraEditor([](MapCamera* camera, QWidget*) {
            camera->OrloNumber = 42;
            camera->ShowOnNewAlarm = 1;
            return true;
        });
        QSignalSpy changed(m_view.get(), &SceneView::SignalCameraParamsChanged);
        QSignalSpy camerasChanged(m_view.get(), &SceneView::SignalCamerasChanged);
        // Outside edit mode Insert does nothing.
        QTest::keyClick(m_view.get(), Qt::Key_Insert);
        QCOMPARE(int(m_view->Cameras().size()), 3);

        m_view->SetEditMode(true);
        const QPoint mouse(210, 140);
        // The new camera goes where the mouse last was in the view, so the move has to reach the
        // view before the key.
        QTest::mouseMove(m_view->viewport(), mouse);
        QTest::keyClick(m_view.get(), Qt::Key_Insert);
        QCOMPARE(int(m_view->Cameras().size()), 4);
        CameraGraphicsItem* item = m_view->FindCamera(42);
        QVERIFY(item);
        QVERIFY(item->flags() & QGraphicsItem::ItemIsMovable);
        QVERIFY(item->EditMode());
        const QPointF centre = m_view->mapToScene(mouse);
        // pos() is the icon's top left corner, so half the icon's size is added to reach the
        // centre; the scale works about that centre and does not shift it.
        QVERIFY(qAbs(item->pos().x() + item->IconRect().width() / 2 - centre.x()) < 1e-6);
        QVERIFY(qAbs(item->pos().y() + item->IconRect().height() / 2 - centre.y()) < 1e-6);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first(), QList<QVariant>({42, true, false}));
        QCOMPARE(camerasChanged.count(), 1);
    }

    void EditingKeepsOwnNumberAndRenumbers()
    {
        m_view->SetEditMode(true);
        // The editor captures this by reference, so setting it to 8 later changes its answer. Its
        // own number 7 must not be refused as a duplicate.
        int next = 7; // first keep the camera's own number, then change it
        m_view->SetCameraEditor([&](MapCamera* camera, QWidget*) {
            camera->OrloNumber = next;
            camera->scale = 0.5f;
            return true;
        });
        QSignalSpy changed(m_view.get(), &SceneView::SignalCameraParamsChanged);
        QSignalSpy camerasChanged(m_view.get(), &SceneView::SignalCamerasChanged);
        CameraGraphicsItem* item = m_view->FindCamera(7);
        const QPointF position = item->pos();
        // The menu opens on the right press, so the choice is set before it, once for every menu.
        gui_test::ChooseFromNextMenu("Редактировать");
        QTest::mousePress(m_view->viewport(), Qt::RightButton, Qt::NoModifier, ViewPointOf(*m_view, item));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(camerasChanged.count(), 1);
        QCOMPARE(item->CameraRecord().scale, 0.5f);
        QCOMPARE(item->pos(), position);

        next = 8;
        gui_test::ChooseFromNextMenu("Редактировать");
        QTest::mousePress(m_view->viewport(), Qt::RightButton, Qt::NoModifier, ViewPointOf(*m_view, item));
        QCOMPARE(m_view->FindCamera(8), item);
        QCOMPARE(m_view->FindCamera(7), nullptr);
        QVERIFY(!item->HighlightOn());
    }

    // An icon made larger or of another type is drawn where the same camera
    // is drawn after the map is loaded again: its scale keeps working about
    // its own centre.
    void EditedIconIsDrawnWhereAReloadedOneIs_data()
    {
        QTest::addColumn<float>("scale");
        QTest::addColumn<int>("type");
        QTest::newRow("larger") << 0.9f << 0;
        QTest::newRow("smaller") << 0.1f << 0;
        QTest::newRow("other type") << 0.3f << 1;
    }
    void EditedIconIsDrawnWhereAReloadedOneIs()
    {
        QFETCH(float, scale);
        QFETCH(int, type);
        // Icons are counter-scaled to the map's zoom, so the scale's origin
        // moves them.
        QVERIFY(qAbs(m_view->Zoom() - 1.0) > 0.1);
        // At a zoom of 1 the counter-scale would be 1 and a wrong origin would not show, hence the
        // check above.
        m_view->SetEditMode(true);
        m_view->SetCameraEditor([&](MapCamera* camera, QWidget*) {
            camera->scale = scale;
            camera->type = type;
            return true;
        });
        CameraGraphicsItem* item = m_view->FindCamera(7);
        gui_test::ChooseFromNextMenu("Редактировать");
        QTest::mousePress(m_view->viewport(), Qt::RightButton, Qt::NoModifier, ViewPointOf(*m_view, item));
        QCOMPARE(item->CameraRecord().scale, scale);
        // A scale s about origin o puts the icon's left edge at o * (1 - s). With s = 0.5 an icon
        // 64 wide starts 16 units right of its position, but with an origin of 10 left from a
        // smaller icon only 5. So the origin has to be renewed with the size.
        QCOMPARE(item->transformOriginPoint(), item->IconRect().center());
        const QRectF edited = item->mapRectToScene(item->IconRect());

        std::vector<MapCamera> cameras;
        m_view->CollectCameras(cameras);
        m_map.Cameras = cameras;
        const double zoom = m_view->Zoom();
        m_provider = std::make_unique<scene_provider::GIProviderSVG>(LOKTARA_TEST_DATA "/map/plan-200x100.svg");
        m_view->LoadScene(m_map, m_provider.get());
        // The zoom sets the counter-scale, so the two rects can be compared only if it is the
        // same.
        QVERIFY(qAbs(m_view->Zoom() - zoom) < 1e-9);
        CameraGraphicsItem* again = m_view->FindCamera(7);
        const QRectF reloaded = again->mapRectToScene(again->IconRect());
        QVERIFY2(qAbs(edited.x() - reloaded.x()) < 1e-6 && qAbs(edited.y() - reloaded.y()) < 1e-6,
                 qPrintable(QString("edited at %1,%2, reloaded at %3,%4")
                                .arg(edited.x())
                                .arg(edited.y())
                                .arg(reloaded.x())
                                .arg(reloaded.y())));
        QCOMPARE(edited.size(), reloaded.size());
    }

    void DeletingAsksFirst()
    {
        m_view->SetEditMode(true);
        CameraGraphicsItem* item = m_view->FindCamera(1);
        const QPoint at = ViewPointOf(*m_view, item);

        QString question;
        gui_test::ChooseFromNextMenu("Удалить");
        // Two dialogs follow from one press, first the menu and then the question, so both answers
        // are set beforehand.
        gui_test::AnswerNextMessageBox(QMessageBox::Cancel, &question);
        QSignalSpy camerasChanged(m_view.get(), &SceneView::SignalCamerasChanged);
        QTest::mousePress(m_view->viewport(), Qt::RightButton, Qt::NoModifier, at);
        QCOMPARE(question, QString("Подтвердите удаление камеры 1"));
        QCOMPARE(int(m_view->Cameras().size()), 3);
        QCOMPARE(camerasChanged.count(), 0);

        gui_test::ChooseFromNextMenu("Удалить");
        gui_test::AnswerNextMessageBox(QMessageBox::Yes);
        QTest::mousePress(m_view->viewport(), Qt::RightButton, Qt::NoModifier, at);
        QCOMPARE(int(m_view->Cameras().size()), 2);
        QCOMPARE(camerasChanged.count(), 1);
        QCOMPARE(m_view->FindCamera(1), nullptr);
        std::vector<MapCamera> cameras;
        QCOMPARE(m_view->CollectCameras(cameras), 2);
    }

    void MapMenuForwardsWindowCommands()
    {
        QSignalSpy closeAll(m_view.get(), &SceneView::SignalCloseCameraWindows);
        QSignalSpy showHide(m_view.get(), &SceneView::SignalShowHideCameraWindows);
        // A point inside the 200 x 100 map near its lower edge and away from the three cameras, so
        // the press gets the map's menu and not a camera's.
        const QPoint empty = m_view->mapFromScene(QPointF(100, 95));
        gui_test::ChooseFromNextMenu("Закрыть окна");
        QTest::mousePress(m_view->viewport(), Qt::RightButton, Qt::NoModifier, empty);
        gui_test::ChooseFromNextMenu("Показать/скрыть окна");
        QTest::mousePress(m_view->viewport(), Qt::RightButton, Qt::NoModifier, empty);
        QCOMPARE(closeAll.count(), 1);
        QCOMPARE(showHide.count(), 1);

        Wheel(*m_view, 600);
        const double zoomed = m_view->Zoom();
        gui_test::ChooseFromNextMenu("Сбросить зум");
        QTest::mousePress(m_view->viewport(), Qt::RightButton, Qt::NoModifier, m_view->viewport()->rect().center());
        QVERIFY(m_view->Zoom() < zoomed);
    }

    void HoverOpensOnePreviewAndTheMapClosesIt()
    {
        // Both signals go into one list, because separate spies would not show that the old card
        // closes before the new one opens.
        QStringList events;
        connect(m_view.get(), &SceneView::SignalCameraPreview, this,
                [&](int camera) { events << QString("open %1").arg(camera); });
        connect(m_view.get(), &SceneView::SignalCameraPreviewClosed, this,
                [&](int camera) { events << QString("close %1").arg(camera); });
        CameraGraphicsItem* first = m_view->FindCamera(1);
        CameraGraphicsItem* second = m_view->FindCamera(7);

        Hover(*m_view, ViewPointOf(*m_view, first));
        QVERIFY(m_view->Preview());
        QCOMPARE(m_view->Preview()->CameraNumber(), 1);
        QCOMPARE(m_view->Preview()->parentItem(), first);
        // A child item is drawn with its parent, so the hovered icon is raised to 1 to bring its
        // card above the other icons.
        QCOMPARE(first->zValue(), 1.0);
        // Resting on the same camera keeps the card.
        Hover(*m_view, ViewPointOf(*m_view, first) + QPoint(1, 0));
        Hover(*m_view, ViewPointOf(*m_view, second));
        QCOMPARE(m_view->Preview()->CameraNumber(), 7);
        QCOMPARE(events, QStringList({"open 1", "close 1", "open 7"}));

        // Empty space beside the map keeps it; the map closes it.
        const QPoint besideTheMap(m_view->viewport()->width() / 2, 5);
        QVERIFY(!m_view->itemAt(besideTheMap));
        Hover(*m_view, besideTheMap);
        QVERIFY(m_view->Preview());
        Hover(*m_view, m_view->mapFromScene(QPointF(100, 95)));
        QVERIFY(!m_view->Preview());
        QCOMPARE(events.last(), QString("close 7"));
        QCOMPARE(first->zValue(), 0.0);
        QCOMPARE(second->zValue(), 0.0);
    }

    void PreviewOpensAwayFromTheViewsEdges()
    {
        MapRecord map;
        map.Cameras = {Camera(1, 20, 30), Camera(9, 180, 90)};
        // Resized before the load, so the map is fitted to the larger view, which has room for a
        // card on either side of an icon.
        m_view->resize(1000, 600);
        scene_provider::GIProviderSVG provider(LOKTARA_TEST_DATA "/map/plan-200x100.svg");
        m_view->LoadScene(map, &provider);
        for (int number : {1, 9}) {
            CameraGraphicsItem* item = m_view->FindCamera(number);
            Hover(*m_view, ViewPointOf(*m_view, item));
            QVERIFY(m_view->Preview());
            QCOMPARE(m_view->Preview()->CameraNumber(), number);
            const QRectF card = m_view->Preview()->sceneBoundingRect();
            const QPointF icon = item->mapRectToScene(item->IconRect()).center();
            if (number == 1) { // room to the right and below
                QVERIFY(card.left() > icon.x());
                QVERIFY(card.top() > icon.y());
            } else { // near the right and bottom edges
                QVERIFY(card.right() < icon.x());
                QVERIFY(card.bottom() < icon.y());
            }
        }
    }

    void DeletingTheHoveredCameraClosesItsPreviewFirst()
    {
        m_view->SetEditMode(true);
        CameraGraphicsItem* item = m_view->FindCamera(1);
        const QPoint at = ViewPointOf(*m_view, item);
        Hover(*m_view, at);
        QVERIFY(m_view->Preview());
        // The spy has to see the close with the number of camera 1. The card is a child of the
        // icon and would otherwise go with it unannounced.
        QSignalSpy closed(m_view.get(), &SceneView::SignalCameraPreviewClosed);
        gui_test::ChooseFromNextMenu("Удалить");
        gui_test::AnswerNextMessageBox(QMessageBox::Yes);
        QTest::mousePress(m_view->viewport(), Qt::RightButton, Qt::NoModifier, at);
        QCOMPARE(m_view->FindCamera(1), nullptr);
        QVERIFY(!m_view->Preview());
        QCOMPARE(closed.count(), 1);
        QCOMPARE(closed.first().first().toInt(), 1);
    }

    void PreviewFramesAndTextsFromOtherThreadsReachTheOpenCard_data()
    {
        QTest::addColumn<bool>("throughSignals");
        QTest::newRow("methods") << false;
        QTest::newRow("signals") << true;
    }
    void PreviewFramesAndTextsFromOtherThreadsReachTheOpenCard()
    {
        QFETCH(bool, throughSignals);
        const auto texts = [&](const QString& name, const QString& info) {
            if (throughSignals) {
                emit m_view->SignalCameraPreviewCameraName(3, name);
                emit m_view->SignalCameraPreviewServerInfo(3, info);
            } else {
                m_view->ShowPreviewCameraName(3, name);
                m_view->ShowPreviewServerInfo(3, info);
            }
        };
        QSignalSpy closed(m_view.get(), &SceneView::SignalCameraPreviewClosed);
        Hover(*m_view, ViewPointOf(*m_view, m_view->FindCamera(3)));
        QVERIFY(m_view->Preview());
        // 32 x 24 pixels of 3 bytes make 2304 bytes. All are 0x80, so the result is the same grey
        // whatever the channel order.
        std::vector<unsigned char> frame(32 * 24 * 3, 0x80);
        // No check that can return early stands between here and the join: leaving with the thread
        // still joinable would end the program.
        std::thread deliverer([&] {
            texts("127.0.0.1:5001", "Склад");
            // Frames arrive while the card may be closed, open or just changing, so
            // DeliverPreviewFrame has to cope with each.
            for (int i = 0; i < 200; ++i)
                m_view->DeliverPreviewFrame(3, 0, 32, 24, int(frame.size()), 3, frame.data());
        });
        // Meanwhile the GUI closes and reopens the card.
        for (int i = 0; i < 20; ++i) {
            Hover(*m_view, m_view->mapFromScene(QPointF(100, 95)));
            Hover(*m_view, ViewPointOf(*m_view, m_view->FindCamera(3)));
        }
        deliverer.join();
        // The loop closes the card once per round and ends with it open again, so 20 rounds give
        // 20 signals.
        QCOMPARE(closed.count(), 20);
        // Sent once more now that the card is surely open, as the worker's frames may all have met
        // a closed one.
        m_view->DeliverPreviewFrame(3, 0, 32, 24, int(frame.size()), 3, frame.data());
        QCOMPARE(m_view->Preview()->Thumbnail().pixelColor(0, 0), QColor(0x80, 0x80, 0x80));
        // The texts sent from the thread arrive first; then the last one wins.
        QVERIFY(gui_test::RunPostedEvents());
        texts("127.0.0.1:5002", "Двор");
        QTRY_COMPARE(m_view->Preview()->NameLine(), QString("127.0.0.1:5002"));
        QTRY_COMPARE(m_view->Preview()->ServerLine(), QString("Двор"));

        // ClearScene closes the open card as well, with its signal: the twenty from the loop and
        // this one.
        m_view->ClearScene();
        QVERIFY(!m_view->Preview());
        QCOMPARE(closed.count(), 21);
    }

private:
    std::unique_ptr<SceneView> m_view;
    std::unique_ptr<scene_provider::GIProviderSVG> m_provider;
    MapRecord m_map;
};

QTEST_MAIN(SceneViewTest)
#include "SceneViewTest.moc"
