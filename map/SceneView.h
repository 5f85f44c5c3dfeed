#pragma once

#include "config/MapRecord.h"
#include "map/CameraItems.h"

#include <QGraphicsView>
#include <QPoint>
#include <QPointF>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class CameraEditing;
class CameraGraphicsItem;
class CameraPreview;
class HoverPreview;
class QGraphicsItem;
class QGraphicsScene;

namespace scene_provider {
class IGraphicsItemProvider;
}

// The map view: one map's background with its camera icons (CameraItems).
// Zooms with the wheel between the fitting zoom and 16 while the icons keep
// their size on screen; a click on an icon asks for the camera's window; the
// mouse resting on an icon opens its card (HoverPreview); in camera edit
// mode cameras are added, moved, edited and deleted (CameraEditing).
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
    // Safe from any thread: a camera's state (or every camera's) on its
    // icon, and the texts of the open preview's lines (for its camera only),
    // applied in the GUI thread.
    void ShowCameraState(int camera, int state);
    void ShowAllCamerasState(int state);
    void ShowPreviewServerInfo(int camera, const QString& info);
    void ShowPreviewCameraName(int camera, const QString& name);

    void SetCameraEditor(CameraEditor editor);

    // The camera picked in the camera list: its icon is ringed in the list's
    // colour, on this map and on the maps shown later, until another camera
    // (or none, 0) is picked.
    void MarkListedCamera(int camera);
    int ListedCamera() const { return m_listedCamera; }

    bool EditMode() const { return m_editMode; }
    int IndicationMode() const { return m_items.IndicationMode(); }
    double Zoom() const;
    QGraphicsItem* MapItem() const { return m_mapItem; }
    const std::vector<std::pair<int, CameraGraphicsItem*>>& Cameras() const { return m_items.List(); }
    // The first item of a camera, or null.
    CameraGraphicsItem* FindCamera(int number) const { return m_items.Find(number); }
    // The open hover preview, or null (GUI thread only).
    CameraPreview* Preview() const;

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
    // The same as ShowAllCamerasState, ShowCameraState,
    // ShowPreviewServerInfo and ShowPreviewCameraName, emitted from any
    // thread.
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
    void paintEvent(QPaintEvent* event) override;

private:
    // Runs the call in the GUI thread: at once when called there, else
    // queued.
    template <typename Call> void InGuiThread(Call call);
    // After icons changed state: the whole view is repainted at once when
    // they cover it several times over.
    void RepaintWholeWhenManyChanged();
    void FitMap();
    // Opens, keeps or closes the hover preview for the item under the mouse.
    void UpdatePreview(QGraphicsItem* item);

    void ShowMenuRightClickMap(const QPoint& position);
    void ShowMenuRightClickCamera(int number, const QPoint& position);
    void InsertCamera();
    void AddCamera(double sceneX, double sceneY);
    void EditCamera(int number);
    void DeleteCamera(int number);
    // The camera's options changed, and with them the map's cameras.
    void CameraChanged(const MapCamera& camera);

    QGraphicsScene* m_scene;
    bool m_editMode = false;
    QGraphicsItem* m_mapItem = nullptr;
    CameraItems m_items;
    std::unique_ptr<CameraEditing> m_editing;
    std::unique_ptr<HoverPreview> m_preview;
    QPoint m_lastMousePos;
    // The camera being dragged in edit mode, and where it was picked up.
    CameraGraphicsItem* m_dragged = nullptr;
    QPointF m_dragStart;
    // The map is shown at its fitting zoom (not zoomed by the user), so it is
    // fitted again when the view changes size.
    bool m_fitted = false;
    int m_listedCamera = 0;
    // The whole view is to be repainted: icon changes are not counted until
    // it is.
    bool m_wholeRepaintAsked = false;
};
