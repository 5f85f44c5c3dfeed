/*
 * Runs the dialogs for adding, changing and deleting a camera and reports whether the user agreed.
 * AskNew and AskChanged edit the caller's record through Run and repeat with RetryAfterDuplicate
 * until the number is free or the user cancels. The icons change only in their highlight.
 */
#include "CameraEditing.h"

#include "map/CameraGraphicsItem.h"
#include "map/CameraItems.h"
#include "map/DialogCameraEdit.h"

#include <QMessageBox>

namespace {

const char* const kTitle = "Loktara"; // untranslated: the program's name

} // namespace

CameraEditing::CameraEditing(const CameraItems& items, QWidget* parent) : m_items(items), m_parent(parent)
{
    // The camera dialog runs without a parent, as a window of its own.
    m_editor = [](MapCamera* camera, QWidget*) {
        DialogCameraEdit dialog(camera);
        return dialog.exec() == 1;
    };
}

bool CameraEditing::Run(MapCamera* camera)
{
    // With an empty editor set, the answer is the same as a cancel.
    return m_editor && m_editor(camera, m_parent);
}

bool CameraEditing::RetryAfterDuplicate(CameraGraphicsItem* other, MapCamera* camera)
{
    // The highlight lasts as long as the message, which blocks until it is closed.
    other->SetHighlight(Qt::darkMagenta, true);
    other->update();
    QMessageBox::information(m_parent, kTitle, tr("Камера %1 уже есть на карте").arg(camera->OrloNumber),
                             QMessageBox::Ok);
    other->SetHighlight(Qt::darkMagenta, false);
    other->update();
    // The same record goes back in, so what the user entered is kept.
    return Run(camera);
}

bool CameraEditing::AskNew(MapCamera* camera)
{
    if (!Run(camera))
        return false;
    // Looked up again after each save, since the new number may be taken too.
    while (CameraGraphicsItem* other = m_items.Find(camera->OrloNumber)) {
        if (!RetryAfterDuplicate(other, camera))
            return false;
    }
    return true;
}

bool CameraEditing::AskChanged(CameraGraphicsItem* item, MapCamera* camera)
{
    item->SetHighlight(Qt::red, true);
    item->update();
    *camera = item->CameraRecord();
    // The icon's own number is no duplicate: camera 5 saved as 5 finds itself and passes, while 7
    // held by another icon asks again.
    const int number = item->CameraNumber();
    bool accepted = Run(camera);
    while (accepted) {
        CameraGraphicsItem* other = m_items.Find(camera->OrloNumber);
        if (!other || other->CameraNumber() == number)
            break;
        // A cancel ends the loop rather than returning, so the highlight below is still removed.
        accepted = RetryAfterDuplicate(other, camera);
    }
    item->SetHighlight(Qt::red, false);
    item->update();
    return accepted;
}

bool CameraEditing::ConfirmDelete(int number)
{
    // Yes is the default button, so Enter confirms; Escape counts as Cancel.
    const auto answer = QMessageBox::question(m_parent, kTitle, tr("Подтвердите удаление камеры %1").arg(number),
                                              QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Yes);
    return answer == QMessageBox::Yes;
}
