// Wheel zoom of a camera window: the window grows or shrinks in steps of 200
// pixels of picture width, anchored at the cursor, between the default box
// fitted to the picture's aspect and the screen (window_geometry::WheelZoom).

#include "DialogCameraView.h"

#include "video/DesktopWindows.h"
#include "video/DialogCameraViewForm.h"
#include "video/WindowGeometry.h"

#include <QCursor>
#include <QWheelEvent>

void DialogCameraView::wheelEvent(QWheelEvent* event)
{
    raise();
    activateWindow();
    const int delta = event->angleDelta().y();
    if (isMaximized() || isFullScreen() || delta == 0) {
        event->accept();
        return;
    }
    const QWidget* video = m_ui->widgetVideo;
    const bool panels = m_ui->pushButtonToggleControls->isChecked();

    window_geometry::WheelZoomInput in;
    in.zoomIn = delta > 0;
    in.windowPos = pos();
    in.clientSize = size();
    in.videoSize = video->size();
    in.defaultSize = QSize(m_defaultWidth, m_defaultHeight);
    in.imageAspect = m_ui->widgetVideo->ImageAspect();
    in.cursor = video->mapFromGlobal(QCursor::pos());
    in.frame = desktop::FrameMargins(this);
    in.screenArea = desktop::AvailableArea(QRect(pos(), size()).marginsAdded(in.frame));
    in.toggleHeight = m_ui->pushButtonToggleControls->height();
    in.panelsHeight = panels ? ControlsHeight(m_archiveControls) : 0;
    in.lastWidth = m_wheelWidth;
    in.lastHeight = m_wheelHeight;
    in.lastAspect = m_wheelAspect;

    const window_geometry::WheelZoomStep step = window_geometry::WheelZoom(in);
    if (!step.valid)
        return;
    if (step.resize) {
        resize(step.geometry.size());
        move(step.geometry.topLeft());
        KeepOnScreen(); // the form's minimum size may have widened it
    }
    m_wheelWidth = step.lastWidth;
    m_wheelHeight = step.lastHeight;
    m_wheelAspect = step.lastAspect;
    event->accept();
}
