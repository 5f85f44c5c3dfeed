#include "SceneView.h"

#include "config/LocalText.h"
#include "map/CameraGraphicsItem.h"
#include "map/CameraPreview.h"
#include "map/DialogCameraEdit.h"
#include "map/GraphicsItemProvider.h"

#include <QDebug>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// A faint checkerboard tiled behind the map.
QPixmap CheckerboardTile()
{
    QPixmap tile(512, 512);
    tile.fill(Qt::white);
    QPainter painter(&tile);
    const QColor shade(250, 250, 250);
    painter.fillRect(0, 0, 256, 256, shade);
    painter.fillRect(256, 256, 256, 256, shade);
    return tile;
}

} // namespace

SceneView::SceneView(QWidget* parent) : QGraphicsView(parent), m_scene(new QGraphicsScene(this))
{
    setScene(m_scene);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setDragMode(QGraphicsView::ScrollHandDrag);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    setBackgroundBrush(QBrush(CheckerboardTile()));
    m_iconType1 = QPixmap(":/Loktara/icons/cam_p.png");
    m_iconType2 = QPixmap(":/Loktara/icons/cam_pc.png");
    setRenderHint(QPainter::Antialiasing);
    setRenderHint(QPainter::SmoothPixmapTransform);

    // The camera dialog runs without a parent, as a window of its own.
    m_cameraEditor = [](MapCamera* camera, QWidget*) {
        DialogCameraEdit dialog(camera);
        return dialog.exec() == 1;
    };

    connect(this, &SceneView::SignalAllCamerasItemState, this, &SceneView::SlotAllCamerasItemState);
    connect(this, &SceneView::SignalCameraItemState, this, &SceneView::SlotCameraItemState);
    connect(this, &SceneView::SignalCameraPreviewServerInfo, this, &SceneView::SlotCameraPreviewServerInfo);
    connect(this, &SceneView::SignalCameraPreviewCameraName, this, &SceneView::SlotCameraPreviewCameraName);
}

SceneView::~SceneView()
{
    {
        std::lock_guard<std::mutex> lock(m_previewLock);
        ClosePreview();
    }
    m_cameras.clear();
}

const QPixmap& SceneView::IconPixmap(unsigned type) const
{
    return type == 1 ? m_iconType2 : m_iconType1;
}

double SceneView::Zoom() const
{
    return transform().m11();
}

CameraGraphicsItem* SceneView::FindCamera(int number) const
{
    for (const auto& [camera, item] : m_cameras)
        if (camera == number)
            return item;
    return nullptr;
}

void SceneView::ClearScene()
{
    {
        std::lock_guard<std::mutex> lock(m_previewLock);
        ClosePreview();
    }
    m_cameras.clear();
    m_dragged = nullptr;
    m_scene->clear();
    resetTransform();
    m_mapItem = nullptr;
    m_fitted = false;
}

void SceneView::LoadScene(const MapRecord& map, scene_provider::IGraphicsItemProvider* provider)
{
    ClearScene();
    QGraphicsItem* item = provider ? provider->GetItem() : nullptr;
    if (!item)
        return;
    m_mapItem = item;
    m_mapItem->setFlags(QGraphicsItem::ItemClipsToShape);
    m_mapItem->setZValue(0);
    m_scene->addItem(m_mapItem);
    m_scene->setSceneRect(m_mapItem->boundingRect());

    for (const MapCamera& camera : map.Cameras) {
        CameraGraphicsItem* cameraItem = AddCameraItem(camera);
        cameraItem->setPos(camera.x, camera.y);
    }
    SetEditMode(false);
    FitMap();
}

CameraGraphicsItem* SceneView::AddCameraItem(const MapCamera& camera)
{
    auto* item = new CameraGraphicsItem(IconPixmap(camera.type), camera, m_indicationMode);
    m_cameras.emplace_back(camera.OrloNumber, item);
    item->setParentItem(m_mapItem);
    item->setTransformOriginPoint(item->boundingRect().center());
    return item;
}

void SceneView::FitMap()
{
    if (!m_mapItem)
        return;
    fitInView(m_mapItem, Qt::KeepAspectRatio);
    m_fitted = true;
    UpdateItemsScale();
    viewport()->update();
}

void SceneView::ResetZoom()
{
    FitMap();
}

void SceneView::UpdateItemsScale()
{
    const double zoom = Zoom();
    if (zoom <= 0)
        return;
    for (const auto& entry : m_cameras)
        if (entry.second)
            entry.second->setScale(1.0 / zoom);
}

void SceneView::SetIndicationMode(int mode)
{
    m_indicationMode = mode;
    for (const auto& entry : m_cameras)
        if (entry.second)
            entry.second->SetIndicationMode(mode);
}

void SceneView::SetEditMode(bool on)
{
    for (const auto& entry : m_cameras) {
        CameraGraphicsItem* item = entry.second;
        if (!item)
            continue;
        item->setFlag(QGraphicsItem::ItemIsMovable, on);
        item->SetEditMode(on);
        item->setCursor(on ? Qt::OpenHandCursor : Qt::PointingHandCursor);
        item->update();
    }
    m_editMode = on;
}

int SceneView::CollectCameras(std::vector<MapCamera>& cameras) const
{
    cameras.clear();
    for (const auto& entry : m_cameras) {
        if (!entry.second)
            continue;
        MapCamera camera = entry.second->CameraRecord();
        camera.x = entry.second->pos().x();
        camera.y = entry.second->pos().y();
        cameras.push_back(camera);
    }
    return static_cast<int>(cameras.size());
}

void SceneView::wheelEvent(QWheelEvent* event)
{
    if (viewport()->width() == 0 || viewport()->height() == 0 || !m_mapItem)
        return;
    const QRectF mapRect = m_mapItem->boundingRect();
    if (mapRect.width() == 0 || mapRect.height() == 0)
        return;

    const int delta = event->angleDelta().y();
    const double rw = viewport()->width() / mapRect.width();
    const double rh = viewport()->height() / mapRect.height();
    const double zoom = Zoom();
    const double f = std::pow(1.6, delta / 240.0);
    const double step = (zoom * f > kMaxZoom && delta > 0) ? kMaxZoom / zoom : f;
    if (zoom * f < rw && zoom * f < rh && delta < 0) {
        ResetZoom();
    } else {
        scale(step, step);
        m_fitted = false;
        UpdateItemsScale();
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
        if (!m_editMode && event->button() == Qt::LeftButton && camera) {
            qDebug() << "Left click: to show camera " << camera->CameraNumber();
            emit SignalCameraLeftClick(camera->CameraNumber());
            return;
        }
        if (m_editMode && event->button() == Qt::LeftButton && camera) {
            m_dragged = camera;
            m_dragStart = camera->pos();
        }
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
    QGraphicsView::mouseReleaseEvent(event);
    CameraGraphicsItem* dragged = std::exchange(m_dragged, nullptr);
    if (!dragged || event->button() != Qt::LeftButton)
        return;
    const bool listed = std::any_of(m_cameras.begin(), m_cameras.end(),
                                    [dragged](const auto& entry) { return entry.second == dragged; });
    if (listed && dragged->pos() != m_dragStart)
        emit SignalCamerasChanged();
}

void SceneView::mouseMoveEvent(QMouseEvent* event)
{
    m_lastMousePos = event->pos();
    m_lastMousePosF = QPointF(m_lastMousePos);
    if (QGraphicsItem* item = itemAt(m_lastMousePos))
        UpdatePreview(item);
    QGraphicsView::mouseMoveEvent(event);
}

void SceneView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Insert)
        InsertCamera();
}

void SceneView::SlotAllCamerasItemState(int state)
{
    for (const auto& entry : m_cameras)
        if (entry.second)
            entry.second->SetState(state);
}

void SceneView::SlotCameraItemState(int camera, int state)
{
    for (const auto& entry : m_cameras) {
        if (entry.first == camera && entry.second) {
            entry.second->SetState(state);
            return;
        }
    }
}

void SceneView::ClosePreview()
{
    if (!m_preview)
        return;
    CameraPreview* preview = m_preview;
    m_preview = nullptr;
    emit SignalCameraPreviewClosed(preview->CameraNumber());
    preview->ClearThumbnail();
    if (preview->scene())
        preview->scene()->removeItem(preview);
    delete preview;
}

void SceneView::UpdatePreview(QGraphicsItem* item)
{
    auto* camera = dynamic_cast<CameraGraphicsItem*>(item);
    if (!camera) {
        // The map, or the preview card itself.
        {
            std::lock_guard<std::mutex> lock(m_previewLock);
            ClosePreview();
        }
        for (const auto& entry : m_cameras)
            if (entry.second)
                entry.second->setZValue(0);
        return;
    }

    const int number = camera->CameraNumber();
    std::lock_guard<std::mutex> lock(m_previewLock);
    if (m_preview && (m_preview->CameraNumber() != number || !m_preview->isVisible()))
        ClosePreview();
    if (m_preview)
        return;

    camera->setZValue(1);
    const QRectF bounds = camera->boundingRect();
    const double w = bounds.width();
    const double h = bounds.height();
    // Where the icon's inscribed circle meets its diagonal: the card touches
    // the round icon instead of its square corner.
    const double d = w / 2 - std::sin(0.7853981625) * w / 2;
    m_preview = new CameraPreview(number, QString(), FromLocal8Bit(camera->CameraRecord().Info), QString());
    m_preview->setParentItem(camera);
    const QPoint p = mapFromScene(camera->scenePos());
    const QRectF card = m_preview->boundingRect();
    // Opens to the left of or above the icon when it would run off the view.
    const double x = (p.x() + card.width() + w + 80 > width()) ? d - card.width() : w - d;
    const double y = (p.y() + card.height() + h + 80 > height()) ? d - card.height() : h - d;
    m_preview->setPos(static_cast<int>(x), static_cast<int>(y));
    emit SignalCameraPreview(number);
}

void SceneView::DeliverPreviewFrame(int camera, double time, int width, int height, int size, int type,
                                    const unsigned char* data)
{
    std::lock_guard<std::mutex> lock(m_previewLock);
    if (m_preview)
        m_preview->SetThumbnailFrame(camera, time, width, height, size, type, data);
}

void SceneView::SlotCameraPreviewServerInfo(int camera, QString info)
{
    std::lock_guard<std::mutex> lock(m_previewLock);
    if (m_preview)
        emit m_preview->SignalNewServerInfo(camera, info);
}

void SceneView::SlotCameraPreviewCameraName(int camera, QString name)
{
    std::lock_guard<std::mutex> lock(m_previewLock);
    if (m_preview)
        emit m_preview->SignalNewCameraName(camera, name);
}
