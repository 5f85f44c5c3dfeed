#pragma once

#include "config/MapRecord.h"

#include <QCoreApplication>

#include <functional>

class CameraGraphicsItem;
class CameraItems;
class QWidget;

// The dialogs of camera editing on the map: a new or changed camera goes
// through the camera dialog (or the editor a test sets), a number that
// another icon of the map has already is refused with a message (that icon
// highlighted) and the dialog shown again; a deletion is confirmed first.
// It changes no icon itself: the map view does what the user confirmed.
class CameraEditing
{
    Q_DECLARE_TR_FUNCTIONS(CameraEditing)

public:
    // Runs the camera dialog on a record, editing it in place; true when the
    // user saved it.
    using Editor = std::function<bool(MapCamera* camera, QWidget* parent)>;

    // parent: the map view, over which the messages show.
    CameraEditing(const CameraItems& items, QWidget* parent);

    void SetEditor(Editor editor) { m_editor = std::move(editor); }

    // A new camera: false when the user cancelled.
    bool AskNew(MapCamera* camera);
    // The camera of an icon, its icon highlighted meanwhile: false when the
    // user cancelled.
    bool AskChanged(CameraGraphicsItem* item, MapCamera* camera);
    bool ConfirmDelete(int number);

private:
    bool Run(MapCamera* camera);
    // Shows the duplicate message with the other icon highlighted, then runs
    // the dialog again; false when the user cancelled it.
    bool RetryAfterDuplicate(CameraGraphicsItem* other, MapCamera* camera);

    const CameraItems& m_items;
    QWidget* m_parent;
    Editor m_editor;
};
