#pragma once

#include "config/MapRecord.h"

#include <QGraphicsView>
#include <QPixmap>
#include <QPoint>
#include <QPointF>
#include <QString>

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

class CameraGraphicsItem;
class CameraPreview;
class QGraphicsItem;
class QGraphicsScene;

namespace scene_provider {
class IGraphicsItemProvider;
}

// The map view: one map's background with its camera icons. Zooms with the
// wheel between the fitting zoom and 16 while the icons keep their size on
// screen; in camera edit mode cameras are added, moved, edited and deleted.
class SceneView : public QGraphicsView
{
    Q_OBJECT

public:
    // Runs the camera dialog on a record, editing it in place; true when the
    // user saved it. The camera dialog unless another is set.
    using CameraEditor = std::function<bool(MapCamera* camera, QWidget* parent)>;

    static constexpr double kMaxZoom = 16.0;

    explicit SceneView(QWidget* parent = nullptr);
    ~SceneView() override;

    void LoadScene(const MapRecord& map, scene_provider::IGraphicsItemProvider* provider);
    void ClearScene();
    void SetEditMode(bool on);
    void ResetZoom();
    void SetIndicationMode(int mode);
    // Empties the list, then appends every camera with its position on screen.
    int CollectCameras(std::vector<MapCamera>& cameras) const;
    // Safe from any thread: hands a live frame to the open preview, if any.
    void DeliverPreviewFrame(int camera, double time, int width, int height, int size, int type,
                             const unsigned char* data);

    void SetCameraEditor(CameraEditor editor) { m_cameraEditor = std::move(editor); }

    bool EditMode() const { return m_editMode; }
    int IndicationMode() const { return m_indicationMode; }
    double Zoom() const;
    QGraphicsItem* MapItem() const { return m_mapItem; }
    const std::vector<std::pair<int, CameraGraphicsItem*>>& Cameras() const { return m_cameras; }
    // The first item of a camera, or null.
    CameraGraphicsItem* FindCamera(int number) const;
    // The open hover preview, or null (GUI thread only).
    CameraPreview* Preview() const { return m_preview; }

signals:
    void SignalCameraLeftClick(int camera);
    void SignalCloseCameraWindows();
    void SignalShowHideCameraWindows();
    void SignalCameraPreview(int camera);
    void SignalCameraPreviewClosed(int camera);
    void SignalCameraParamsChanged(int camera, bool showOnNewAlarm, bool showOnNewPlate);
    // A camera was added, edited or deleted, or dropped where it was dragged
    // to: the map's cameras changed.
    void SignalCamerasChanged();
    void SignalAllCamerasItemState(int state);
    void SignalCameraItemState(int camera, int state);
    void SignalCameraPreviewServerInfo(int camera, QString info);
    void SignalCameraPreviewCameraName(int camera, QString name);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void SlotAllCamerasItemState(int state);
    void SlotCameraItemState(int camera, int state);
    void SlotCameraPreviewServerInfo(int camera, QString info);
    void SlotCameraPreviewCameraName(int camera, QString name);

private:
    const QPixmap& IconPixmap(unsigned type) const;
    CameraGraphicsItem* AddCameraItem(const MapCamera& camera);
    void FitMap();
    // Opens, keeps or closes the hover preview for the item under the mouse.
    void UpdatePreview(QGraphicsItem* item);
    // Called with the preview lock held.
    void ClosePreview();
    void UpdateItemsScale();

    void ShowMenuRightClickMap(const QPoint& position);
    void ShowMenuRightClickCamera(int number, const QPoint& position);
    void InsertCamera();
    void ShowDialogAddCamera(double sceneX, double sceneY);
    void ShowDialogEditCamera(int number);
    void ShowDialogDelCamera(int number);
    // Shows the duplicate message with the other item highlighted, then runs
    // the dialog again; false when the user cancelled it.
    bool RetryAfterDuplicate(CameraGraphicsItem* other, MapCamera* camera);
    bool RunCameraEditor(MapCamera* camera);

    QGraphicsScene* m_scene;
    bool m_editMode = false;
    QGraphicsItem* m_mapItem = nullptr;
    QPixmap m_iconType1;
    QPixmap m_iconType2;
    std::vector<std::pair<int, CameraGraphicsItem*>> m_cameras;
    QPoint m_lastMousePos;
    // The camera being dragged in edit mode, and where it was picked up.
    CameraGraphicsItem* m_dragged = nullptr;
    QPointF m_dragStart;
    QPointF m_lastMousePosF;
    int m_indicationMode = 0;
    CameraEditor m_cameraEditor;
    // Guards m_preview against the thread that delivers thumbnail frames.
    std::mutex m_previewLock;
    CameraPreview* m_preview = nullptr;
    // The map is shown at its fitting zoom (not zoomed by the user), so it is
    // fitted again when the view changes size.
    bool m_fitted = false;
};
