/*
 * Turns mouse events of a camera window into changes of its zoom, as an event filter that sees
 * them before the window does. The wheel and drag handlers take a copy of the window's zoom
 * mapping, change it and hand its view back with SetZoom, so the zoom lives in the window and only
 * the drag state is kept here. Returning true ends an event here; false lets the window have it.
 */
#include "PictureZoomControl.h"

#include "video/PictureZoom.h"
#include "video/WidgetCamWindow.h"

#include <QMouseEvent>
#include <QWheelEvent>

PictureZoomControl::PictureZoomControl(WidgetCamWindow* video) : QObject(video), m_video(video)
{
    video->installEventFilter(this);
}

bool PictureZoomControl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_video)
        return false;
    switch (event->type()) {
    case QEvent::Wheel: return Wheel(static_cast<QWheelEvent*>(event));
    case QEvent::MouseButtonPress: return Press(static_cast<QMouseEvent*>(event));
    case QEvent::MouseMove: return Move(static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease: m_panning = false; return false;
    case QEvent::MouseButtonDblClick: return DoubleClick(static_cast<QMouseEvent*>(event));
    default: return false;
    }
}

bool PictureZoomControl::Wheel(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier))
        return false;
    event->accept();
    const QRect area = m_video->PictureArea();
    const int delta = event->angleDelta().y();
    // With nothing to zoom the event is still used up, so that a Ctrl turn does not reach the
    // window's own wheel handling.
    if (area.isEmpty() || delta == 0)
        return true;
    PictureZoom zoom = m_video->ZoomMapping();
    zoom.ZoomAbout(PictureZoom::WheelFactor(zoom.Factor(), delta), event->position(), QRectF(area));
    m_video->SetZoom(zoom.View());
    emit ZoomChanged();
    return true;
}

// The press goes on to the window (a press and release on one point is
// still a click there); only the moves of a drag are kept from it while
// zoomed in, so that they move the picture and not the window.
bool PictureZoomControl::Press(QMouseEvent* event)
{
    m_panning = event->button() == Qt::LeftButton && m_video->ZoomMapping().Zoomed();
    m_last = event->pos();
    return false;
}

bool PictureZoomControl::Move(QMouseEvent* event)
{
    // Button and zoom are checked again at each move, as either may have changed since the press.
    if (!m_panning || !(event->buttons() & Qt::LeftButton) || !m_video->ZoomMapping().Zoomed())
        return false;
    const QRect area = m_video->PictureArea();
    if (!area.isEmpty()) {
        PictureZoom zoom = m_video->ZoomMapping();
        zoom.PanBy(QPointF(event->pos() - m_last), QRectF(area));
        m_video->SetZoom(zoom.View());
        emit ZoomChanged();
    }
    // Each step is measured from the one before; without this the picture would be moved again by
    // the whole distance dragged.
    m_last = event->pos();
    event->accept();
    return true;
}

bool PictureZoomControl::DoubleClick(QMouseEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier))
        return false;
    event->accept();
    if (m_video->ZoomMapping().Zoomed()) {
        m_video->SetZoom(ZoomView());
        emit ZoomChanged();
    }
    return true;
}
