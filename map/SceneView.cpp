/*
 * Shows a map with camera icons on it and turns mouse, wheel and key input into zooming, hover
 * previews, clicks and camera edits. LoadScene rebuilds the scene from a map record, and m_items
 * then finds, scales and recolours the icons. Results leave as signals; states and preview texts
 * also arrive through the view's own signals and are passed to the GUI thread when needed. A
 * change of zoom has to be followed by ScaleFor, m_fitted tells whether a resize fits the map
 * again, and m_editMode decides whether a left press shows a camera or drags it.
 */
#include "SceneView.h"

#include "map/CameraEditing.h"
#include "map/CameraGraphicsItem.h"
#include "map/CameraPreview.h"
#include "map/GraphicsItemProvider.h"
#include "map/HoverPreview.h"

#include <QDebug>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <QWheelEvent>

#include <cmath>
#include <utility>

namespace {

// A faint checkerboard tiled behind the map.
QPixmap CheckerboardTile()
{
    // The brush repeats this tile, so two shaded quarters on the diagonal continue the pattern
    // across the tile borders.
    QPixmap tile(512, 512);
    tile.fill(Qt::white);
    QPainter painter(&tile);
    const QColor shade(250, 250, 250);
    painter.fillRect(0, 0, 256, 256, shade);
    painter.fillRect(256, 256, 256, 256, shade);
    return tile;
}

// What a new camera's dialog starts from.
MapCamera NewCamera()
{
    MapCamera camera;
    camera.OrloNumber = 0;
    camera.x = 0;
    camera.y = 0;
    camera.type = 0;
    camera.angle = 0;
    camera.color = 0x10CC10;
    camera.alpha = 1.0f;
    camera.scale = 0.3f;
    return camera;
}

// Icons recoloured in one tick that cover the view this many times over
// (they overlap) cover nearly all of it: one rectangle repaints faster than a
// region of hundreds of pieces.
constexpr double kWholeRepaintCover = 4.0;

// One wheel notch (120) of zoom multiplies the scale by the square root of
// this.
constexpr double kZoomPerTwoNotches = 1.6;
constexpr double kTwoNotches = 240.0;

} // namespace

SceneView::SceneView(QWidget* parent)
    : QGraphicsView(parent), m_scene(new QGraphicsScene(this)),
      m_editing(std::make_unique<CameraEditing>(m_items, this)),
      m_preview(std::make_unique<HoverPreview>([this](int camera) { emit SignalCameraPreview(camera); },
                                               [this](int camera) { emit SignalCameraPreviewClosed(camera); }))
{
    // No index of where items are: the icons change their scale at every
    // step of the zoom, which would rebuild the index of thousands of
    // icons, and an index of large icons overlapping on a map costs tens of
    // megabytes; finding the icon under the mouse among them all is cheap.
    m_scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    setScene(m_scene);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setDragMode(QGraphicsView::ScrollHandDrag);
    // Only what changed is repainted (an icon's bounds cover all it paints):
    // the status tick recolours a few icons of thousands.
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    setBackgroundBrush(QBrush(CheckerboardTile()));
    setRenderHint(QPainter::Antialiasing);
    setRenderHint(QPainter::SmoothPixmapTransform);

    // These signals serve as inputs: the view handles its own signals, so code that raises them
    // needs no direct call to the Show methods.
    connect(this, &SceneView::SignalAllCamerasItemState, this, &SceneView::ShowAllCamerasState);
    connect(this, &SceneView::SignalCameraItemState, this, &SceneView::ShowCameraState);
    connect(this, &SceneView::SignalCameraPreviewServerInfo, this, &SceneView::ShowPreviewServerInfo);
    connect(this, &SceneView::SignalCameraPreviewCameraName, this, &SceneView::ShowPreviewCameraName);
}

SceneView::~SceneView()
{
    // The scene is a child object, deleted by the base class only after this body and the members
    // are gone, so the preview and the item list are emptied while the scene still exists.
    m_preview->Close();
    m_items.Clear();
}

void SceneView::SetCameraEditor(CameraEditor editor)
{
    m_editing->SetEditor(std::move(editor));
}

double SceneView::Zoom() const
{
    return transform().m11();
}

CameraPreview* SceneView::Preview() const
{
    return m_preview->Card();
}

void SceneView::ClearScene()
{
    // The preview, the item list and the drag let go of the icons before clear() deletes the
    // scene's items.
    m_preview->Close();
    m_items.Clear();
    m_dragged = nullptr;
    m_scene->clear();
    resetTransform();
    m_mapItem = nullptr;
    m_fitted = false;
}

void SceneView::LoadScene(const MapRecord& map, scene_provider::IGraphicsItemProvider* provider)
{
    ClearScene();
    // Without a background item the scene stays empty and m_mapItem stays null, which the fitting,
    // zooming and inserting code checks for.
    QGraphicsItem* item = provider ? provider->GetItem() : nullptr;
    if (!item)
        return;
    m_mapItem = item;
    m_mapItem->setFlags(QGraphicsItem::ItemClipsToShape);
    m_mapItem->setZValue(0);
    // The scene takes ownership here, and the next ClearScene deletes the item.
    m_scene->addItem(m_mapItem);
    m_scene->setSceneRect(m_mapItem->boundingRect());

    for (const MapCamera& camera : map.Cameras)
        m_items.Add(camera, m_mapItem)->setPos(camera.x, camera.y);
    // A newly loaded map starts outside edit mode, whatever the mode was before.
    SetEditMode(false);
    FitMap();
    // The icons are new, so the listed camera has to be marked again. With camera 7 listed, the
    // exchange sets m_listedCamera to 0 before the call, which then skips the unmarking and
    // highlights the new icon of 7.
    MarkListedCamera(std::exchange(m_listedCamera, 0));
}

void SceneView::MarkListedCamera(int camera)
{
    static const QColor kListedColor(255, 160, 0);
    // A number of 0 or less means that no camera is listed. The number is kept even when no icon
    // has it, so that a later LoadScene can mark it.
    if (CameraGraphicsItem* item = m_listedCamera > 0 ? m_items.Find(m_listedCamera) : nullptr)
        item->SetHighlight(kListedColor, false);
    m_listedCamera = camera;
    if (CameraGraphicsItem* item = camera > 0 ? m_items.Find(camera) : nullptr)
        item->SetHighlight(kListedColor, true);
}

void SceneView::FitMap()
{
    if (!m_mapItem)
        return;
    fitInView(m_mapItem, Qt::KeepAspectRatio);
    m_fitted = true;
    // The fit has changed the transform, and the icons take their scale from the zoom it gives.
    m_items.ScaleFor(Zoom());
    viewport()->update();
}

void SceneView::ResetZoom()
{
    FitMap();
}

void SceneView::SetIndicationMode(int mode)
{
    m_items.SetIndicationMode(mode);
}

void SceneView::SetEditMode(bool on)
{
    m_items.SetEditMode(on);
    m_editMode = on;
}

int SceneView::CollectCameras(std::vector<MapCamera>& cameras) const
{
    return m_items.Collect(cameras);
}

// A queued call runs after the caller has returned, so the callable must capture its arguments by
// value, as the callers here do.
template <typename Call> void SceneView::InGuiThread(Call call)
{
    // The status tick calls this for every camera every second: a direct
    // call costs nothing, a queued one an allocation and an event.
    if (QThread::currentThread() == thread())
        call();
    else
        QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void SceneView::ShowCameraState(int camera, int state)
{
    InGuiThread([this, camera, state] {
        m_items.SetState(camera, state);
        RepaintWholeWhenManyChanged();
    });
}

void SceneView::ShowAllCamerasState(int state)
{
    InGuiThread([this, state] {
        m_items.SetAllStates(state);
        RepaintWholeWhenManyChanged();
    });
}

void SceneView::RepaintWholeWhenManyChanged()
{
    // One request is enough until the next paint, where paintEvent clears the flag.
    if (m_wholeRepaintAsked)
        return;
    const double viewArea = double(viewport()->width()) * viewport()->height();
    // For a viewport of 800 by 600, which is 480000, the changed area has to exceed 1920000 before
    // the whole view is repainted.
    if (m_items.ChangedArea() <= kWholeRepaintCover * viewArea)
        return;
    m_wholeRepaintAsked = true;
    viewport()->update();
}

void SceneView::paintEvent(QPaintEvent* event)
{
    // The count starts again before painting, so a change made from here on counts towards the
    // next repaint.
    m_items.ForgetChanges();
    m_wholeRepaintAsked = false;
    QGraphicsView::paintEvent(event);
}

void SceneView::ShowPreviewServerInfo(int camera, const QString& info)
{
    InGuiThread([this, camera, info] { m_preview->ShowServerLine(camera, info); });
}

void SceneView::ShowPreviewCameraName(int camera, const QString& name)
{
    InGuiThread([this, camera, name] { m_preview->ShowNameLine(camera, name); });
}

void SceneView::DeliverPreviewFrame(int camera, double time, int width, int height, int size, int type,
                                    const unsigned char* data)
{
    m_preview->DeliverFrame(camera, time, width, height, size, type, data);
}

void SceneView::wheelEvent(QWheelEvent* event)
{
    // Zero sizes would break the divisions below, and without a map there is nothing to zoom.
    if (viewport()->width() == 0 || viewport()->height() == 0 || !m_mapItem)
        return;
    const QRectF mapRect = m_mapItem->boundingRect();
    if (mapRect.width() == 0 || mapRect.height() == 0)
        return;

    const int delta = event->angleDelta().y();
    const double rw = viewport()->width() / mapRect.width();
    const double rh = viewport()->height() / mapRect.height();
    const double zoom = Zoom();
    // One notch forward (120) gives 1.6 to the power 0.5, about 1.26; one notch back gives about
    // 0.79.
    const double f = std::pow(kZoomPerTwoNotches, delta / kTwoNotches);
    // A step that would pass kMaxZoom is shortened so that zoom * step lands on kMaxZoom.
    const double step = (zoom * f > kMaxZoom && delta > 0) ? kMaxZoom / zoom : f;
    // The ratios are the scales at which the map fills the viewport's width and height. With a
    // viewport of 800 by 600 and a map of 1600 by 1000 they are 0.5 and 0.6; zooming out to 0.45
    // is below both, so the map is fitted again instead of shrinking further.
    if (zoom * f < rw && zoom * f < rh && delta < 0) {
        ResetZoom();
    } else {
        scale(step, step);
        // From now on a resize keeps the user's zoom, until FitMap sets the flag again.
        m_fitted = false;
        m_items.ScaleFor(Zoom());
    }
    event->accept();
}

void SceneView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    if (m_fitted)
        FitMap();
}

void SceneView::mousePressEvent(QMouseEvent* event)
{
    qDebug() << "void SceneView::mousePressEvent(QMouseEvent* event)";
    const QPoint position = event->pos();
    QGraphicsItem* item = itemAt(position);
    if (item) {
        auto* camera = dynamic_cast<CameraGraphicsItem*>(item);
        // Outside edit mode the press ends here, so the base class does not begin a hand drag of
        // the map from a camera.
        if (!m_editMode && event->button() == Qt::LeftButton && camera) {
            qDebug() << "Left click: to show camera " << camera->CameraNumber();
            emit SignalCameraLeftClick(camera->CameraNumber());
            return;
        }
        if (m_editMode && event->button() == Qt::LeftButton && camera) {
            // The base class does the dragging; the start position lets mouseReleaseEvent tell a
            // move from a plain click.
            m_dragged = camera;
            m_dragStart = camera->pos();
        }
        // The menus run their own event loop and can lead to DeleteCamera, so neither item nor
        // camera may be used after them.
        if (event->button() == Qt::RightButton && item == m_mapItem)
            ShowMenuRightClickMap(position);
        else if (event->button() == Qt::RightButton && camera && m_editMode)
            ShowMenuRightClickCamera(camera->CameraNumber(), position);
    }
    QGraphicsView::mousePressEvent(event);
}

void SceneView::mouseReleaseEvent(QMouseEvent* event)
{
    qDebug() << "MapView::  mouseReleaseEvent";
    // The base class goes first, so the icon is at its final position when it is compared below.
    QGraphicsView::mouseReleaseEvent(event);
    CameraGraphicsItem* dragged = std::exchange(m_dragged, nullptr);
    if (!dragged || event->button() != Qt::LeftButton)
        return;
    // The list is asked before pos() is read, so an icon it no longer holds is not touched.
    if (m_items.Contains(dragged) && dragged->pos() != m_dragStart)
        emit SignalCamerasChanged();
}

void SceneView::mouseMoveEvent(QMouseEvent* event)
{
    // Kept for InsertCamera, because a key event carries no mouse position.
    m_lastMousePos = event->pos();
    if (QGraphicsItem* item = itemAt(m_lastMousePos))
        UpdatePreview(item);
    QGraphicsView::mouseMoveEvent(event);
}

void SceneView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Insert)
        InsertCamera();
}

void SceneView::UpdatePreview(QGraphicsItem* item)
{
    auto* camera = dynamic_cast<CameraGraphicsItem*>(item);
    if (!camera) {
        // The map, or the preview card itself.
        m_preview->Close();
        m_items.Lower();
        return;
    }
    m_preview->ShowFor(camera, mapFromScene(camera->scenePos()), size());
}

// Camera editing: the context menus, adding, editing and deleting cameras.

void SceneView::ShowMenuRightClickMap(const QPoint& position)
{
    QMenu menu(this);
    QAction* addCamera = nullptr;
    if (m_editMode) {
        addCamera = menu.addAction(tr("Добавить камеру"));
        menu.addSeparator();
    }
    QAction* resetZoom = menu.addAction(tr("Сбросить зум"));
    QAction* showHide = menu.addAction(tr("Показать/скрыть окна"));
    QAction* closeWindows = menu.addAction(tr("Закрыть окна"));
    QAction* chosen = menu.exec(mapToGlobal(position));
    // A dismissed menu returns null. The map is checked again because the scene may have been
    // cleared while the menu was open.
    if (!chosen || !m_mapItem)
        return;
    if (addCamera && chosen == addCamera) {
        qDebug() << "SceneView::ShowMenuRightClickMap actionAddCamera";
        const QPointF scenePos = mapToScene(position);
        AddCamera(scenePos.x(), scenePos.y());
    } else if (chosen == resetZoom) {
        FitMap();
    } else if (chosen == showHide) {
        emit SignalShowHideCameraWindows();
    } else if (chosen == closeWindows) {
        emit SignalCloseCameraWindows();
    }
}

void SceneView::ShowMenuRightClickCamera(int number, const QPoint& position)
{
    QMenu menu(this);
    QAction* edit = menu.addAction(tr("Редактировать"));
    QAction* remove = menu.addAction(tr("Удалить"));
    QAction* chosen = menu.exec(mapToGlobal(position));
    if (chosen == edit)
        EditCamera(number);
    else if (chosen == remove)
        DeleteCamera(number);
}

void SceneView::InsertCamera()
{
    qDebug() << "void SceneView::InsertCamera()";
    if (!m_editMode || !m_mapItem)
        return;
    const QPointF scenePos = mapToScene(m_lastMousePos);
    AddCamera(scenePos.x(), scenePos.y());
}

// The common ending of AddCamera and EditCamera: first the camera's number and flags, then the
// general notice of a change. A drag and DeleteCamera send only the second signal.
void SceneView::CameraChanged(const MapCamera& camera)
{
    emit SignalCameraParamsChanged(camera.OrloNumber, camera.ShowOnNewAlarm != 0, camera.ShowOnNewAutoPlate != 0);
    emit SignalCamerasChanged();
}

void SceneView::AddCamera(double sceneX, double sceneY)
{
    qDebug() << "SceneView::ShowDialogAddCamera()";
    MapCamera camera = NewCamera();
    // Nothing has been added yet, so a refused dialog leaves the map as it was.
    if (!m_editing->AskNew(&camera))
        return;
    CameraGraphicsItem* item = m_items.Add(camera, m_mapItem);
    const QRectF bounds = item->IconRect();
    // The clicked point is in scene coordinates; the map item sits at the
    // scene origin, so they are the map's coordinates too.
    item->setPos(sceneX - bounds.width() / 2, sceneY - bounds.height() / 2);
    item->setFlag(QGraphicsItem::ItemIsMovable, true);
    item->SetEditMode(m_editMode);
    item->setCursor(m_editMode ? Qt::OpenHandCursor : Qt::PointingHandCursor);
    // The new icon has not yet been scaled for the current zoom.
    m_items.ScaleFor(Zoom());
    CameraChanged(camera);
}

void SceneView::EditCamera(int number)
{
    // Looked up by number, since the menu's event loop ran between the click and this call.
    CameraGraphicsItem* item = m_items.Find(number);
    if (!item)
        return;
    MapCamera camera;
    if (!m_editing->AskChanged(item, &camera))
        return;
    m_items.Change(item, camera);
    CameraChanged(camera);
}

void SceneView::DeleteCamera(int number)
{
    // The lookup follows the question, so a camera that disappeared while it was open is noticed.
    if (!m_editing->ConfirmDelete(number) || !m_items.Find(number))
        return;
    // The preview may belong to this camera, so it is closed before the icon goes.
    m_preview->Close();
    CameraGraphicsItem* item = m_items.Take(number);
    if (!item)
        return;
    // Otherwise the next mouse release would work with a pointer to a deleted icon.
    if (m_dragged == item)
        m_dragged = nullptr;
    // removeItem gives the ownership back to the caller, which is why the icon is deleted here.
    m_scene->removeItem(item);
    delete item;
    emit SignalCamerasChanged();
}
