// Camera editing on the map view: context menus, adding, editing and
// deleting cameras.

#include "SceneView.h"

#include "map/CameraGraphicsItem.h"

#include <QDebug>
#include <QMenu>
#include <QMessageBox>

#include <algorithm>

namespace {

// Changes cameras through modal dialogs, and touches the map only once the user has accepted.
// Adding and editing work on a separate MapCamera record: RunCameraEditor fills it in, and
// RetryAfterDuplicate sends the user back while its number belongs to another item. Deleting asks
// for confirmation first. m_cameras pairs each number with its item, so an item and its entry have
// to change together, and SignalCamerasChanged is emitted after they have.
const char* const kTitle = "Loktara";

} // namespace

void SceneView::ShowMenuRightClickMap(const QPoint& position)
{
    QMenu menu(this);
    QAction* addCamera = nullptr;
    if (m_editMode) {
        addCamera = menu.addAction("Добавить камеру");
        menu.addSeparator();
    }
    QAction* resetZoom = menu.addAction("Сбросить зум");
    QAction* showHide = menu.addAction("Показать/скрыть окна");
    QAction* closeWindows = menu.addAction("Закрыть окна");
    QAction* chosen = menu.exec(mapToGlobal(position));
    // exec returns null when the menu is dismissed. Without a map item none of the commands run,
    // not even those for the windows.
    if (!chosen || !m_mapItem)
        return;
    if (addCamera && chosen == addCamera) {
        qDebug() << "SceneView::ShowMenuRightClickMap actionAddCamera";
        const QPointF scenePos = mapToScene(position);
        ShowDialogAddCamera(scenePos.x(), scenePos.y());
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
    QAction* edit = menu.addAction("Редактировать");
    QAction* remove = menu.addAction("Удалить");
    QAction* chosen = menu.exec(mapToGlobal(position));
    // A dismissed menu gives null, which equals neither action, so nothing happens.
    if (chosen == edit)
        ShowDialogEditCamera(number);
    else if (chosen == remove)
        ShowDialogDelCamera(number);
}

void SceneView::InsertCamera()
{
    qDebug() << "void SceneView::InsertCamera()";
    if (!m_editMode || !m_mapItem)
        return;
    // No click position comes with this call, so the last recorded mouse position decides where
    // the camera goes.
    const QPointF scenePos = mapToScene(m_lastMousePos);
    ShowDialogAddCamera(scenePos.x(), scenePos.y());
}

bool SceneView::RunCameraEditor(MapCamera* camera)
{
    // With no editor set the result is false, the same as a cancelled dialog, so callers simply
    // stop. Calling an empty std::function would throw.
    return m_cameraEditor && m_cameraEditor(camera, this);
}

bool SceneView::RetryAfterDuplicate(CameraGraphicsItem* other, MapCamera* camera)
{
    // The item already holding the number stays highlighted while the message box blocks, and is
    // restored before the editor opens again. A false result means the user gave up, which ends
    // the caller's loop.
    other->SetHighlight(Qt::darkMagenta, true);
    other->update();
    QMessageBox::information(this, kTitle, QString("Камера %1 уже есть на карте").arg(camera->OrloNumber),
                             QMessageBox::Ok);
    other->SetHighlight(Qt::darkMagenta, false);
    other->update();
    return RunCameraEditor(camera);
}

void SceneView::ShowDialogAddCamera(double sceneX, double sceneY)
{
    qDebug() << "SceneView::ShowDialogAddCamera()";
    MapCamera camera;
    camera.OrloNumber = 0;
    camera.x = 0;
    camera.y = 0;
    camera.type = 0;
    camera.angle = 0;
    camera.color = 0x10CC10;
    camera.alpha = 1.0f;
    camera.scale = 0.3f;
    if (!RunCameraEditor(&camera))
        return;
    // The number is looked up again after every retry, because the new one may be taken too: with
    // 5 and 7 on the map, entering 5, then 7, then 8 goes round twice and leaves with 8.
    while (CameraGraphicsItem* other = FindCamera(camera.OrloNumber)) {
        if (!RetryAfterDuplicate(other, &camera))
            return;
    }

    CameraGraphicsItem* item = AddCameraItem(camera);
    const QRectF bounds = item->boundingRect();
    // The clicked point is in scene coordinates; the map item sits at the
    // scene origin, so they are the map's coordinates too.
    item->setPos(sceneX - bounds.width() / 2, sceneY - bounds.height() / 2);
    item->setFlag(QGraphicsItem::ItemIsMovable, true);
    item->SetEditMode(m_editMode);
    item->setCursor(m_editMode ? Qt::OpenHandCursor : Qt::PointingHandCursor);
    UpdateItemsScale();
    emit SignalCameraParamsChanged(camera.OrloNumber, camera.ShowOnNewAlarm != 0, camera.ShowOnNewAutoPlate != 0);
    emit SignalCamerasChanged();
}

void SceneView::ShowDialogEditCamera(int number)
{
    CameraGraphicsItem* item = FindCamera(number);
    if (!item)
        return;
    item->SetHighlight(Qt::red, true);
    item->update();
    // The editor works on a copy, so cancelling leaves the item's own record as it was.
    MapCamera camera = item->CameraRecord();
    bool accepted = RunCameraEditor(&camera);
    while (accepted) {
        CameraGraphicsItem* other = FindCamera(camera.OrloNumber);
        // Finding the camera under its own old number is no duplicate: camera 5 saved again as 5
        // passes, while 5 changed to a 7 held by another item is asked again.
        if (!other || other->CameraNumber() == number)
            break;
        accepted = RetryAfterDuplicate(other, &camera);
    }
    if (accepted) {
        // The entry is matched by item, not by number, since the number is what changes here.
        // Without this step FindCamera would still know the camera by its old number.
        for (auto& entry : m_cameras)
            if (entry.second == item)
                entry.first = camera.OrloNumber;
        item->SetIconPixmap(IconPixmap(camera.type));
        item->SetCamera(camera);
        emit SignalCameraParamsChanged(camera.OrloNumber, camera.ShowOnNewAlarm != 0, camera.ShowOnNewAutoPlate != 0);
        emit SignalCamerasChanged();
    }
    // Accepted and cancelled edits both come through here, so the highlight never outlasts the
    // dialog.
    item->SetHighlight(Qt::red, false);
    item->update();
}

void SceneView::ShowDialogDelCamera(int number)
{
    const auto answer = QMessageBox::question(this, kTitle, QString("Подтвердите удаление камеры %1").arg(number),
                                              QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer != QMessageBox::Yes)
        return;
    // The search comes after the question, whose event loop may let the list change while it is
    // open.
    auto it = std::find_if(m_cameras.begin(), m_cameras.end(), [number](const auto& e) { return e.first == number; });
    if (it == m_cameras.end() || !it->second)
        return;
    CameraGraphicsItem* item = it->second;
    {
        std::lock_guard<std::mutex> lock(m_previewLock);
        ClosePreview();
    }
    // A drag still pointing at this item would be left with a dangling pointer.
    if (m_dragged == item)
        m_dragged = nullptr;
    // removeItem hands ownership back to the caller, hence the delete. The entry is erased before
    // the signal, so its receivers find no pointer to the deleted item.
    m_scene->removeItem(item);
    m_cameras.erase(it);
    delete item;
    emit SignalCamerasChanged();
}
