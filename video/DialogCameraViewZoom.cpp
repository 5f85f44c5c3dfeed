// Wheel zoom of a camera window: the window grows or shrinks in steps of 200
// pixels of picture width, anchored at the cursor, between the default box
// fitted to the picture's aspect and the screen.

#include "DialogCameraView.h"

#include "video/DialogCameraViewForm.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWheelEvent>

#include <algorithm>

void DialogCameraView::wheelEvent(QWheelEvent* event)
{
    raise();
    activateWindow();
    const int delta = event->angleDelta().y();
    if (isMaximized() || isFullScreen() || delta == 0) {
        event->accept();
        return;
    }
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QPoint p = pos();
    if (width() < 1 || height() < 1 || m_defaultWidth < 1 || m_defaultHeight < 1)
        return;

    const bool zoomIn = delta > 0;
    const double aspDef = static_cast<double>(m_defaultWidth) / m_defaultHeight;
    const QWidget* video = m_ui->widgetVideo;
    const double vw = video->width();
    const double vh = std::max(video->height(), 1);
    const double aspVW = vw / vh;
    const double aspImg = m_ui->widgetVideo->ImageAspect();

    double dx, dy, minW, minH;
    if (aspImg <= 0.01) {
        dx = zoomIn ? 200 : -200;
        dy = dx / aspVW;
        minW = m_defaultWidth;
        minH = m_defaultHeight;
    } else {
        if (aspDef >= aspImg) {
            minW = static_cast<int>(m_defaultHeight * aspImg);
            minH = m_defaultHeight;
        } else {
            minW = m_defaultWidth;
            minH = static_cast<int>(m_defaultWidth / aspImg);
        }
        double iw, ih;
        if (aspVW >= aspImg) {
            ih = vh;
            iw = static_cast<int>(vh * aspImg);
        } else {
            iw = vw;
            ih = static_cast<int>(vw / aspImg);
        }
        if (zoomIn) {
            const double nw = iw + 200;
            const double nh = static_cast<int>(ih + 200 / aspImg);
            dx = nw > vw ? nw - vw : 0;
            dy = nh > vh ? nh - vh : 0;
        } else {
            dx = (iw - 200) - vw;
            dy = static_cast<int>(ih - 200 / aspImg) - vh;
        }
    }
    double newW = vw + dx;
    double newH = vh + dy;

    const bool panels = m_ui->pushButtonToggleControls->isChecked();
    const int panelHeight = panels ? ControlsHeight(m_archiveControls) : 0;
    if (zoomIn) {
        const double availW = screen.width() - 20;
        const double availH = screen.height() - m_ui->pushButtonToggleControls->height() - 40 - panelHeight;
        if (availW < newW) {
            newW = availW;
            newH = availW / aspVW;
            dx = availW - vw;
            dy = dx / aspVW;
        }
        if (availH < newH) {
            newH = availH;
            newW = availH * aspVW;
            dy = availH - vh;
            dx = dy * aspVW;
        }
    } else if (newW < minW || newH < minH) {
        newW = minW;
        newH = minH;
        dx = minW - vw;
        dy = minH - vh;
    }

    const QPoint cursor = video->mapFromGlobal(QCursor::pos());
    const double cx = std::clamp<double>(cursor.x(), 0, vw);
    const double cy = std::clamp<double>(cursor.y(), 0, vh);
    const double newX = p.x() - cx * dx / vw;
    const double newY = p.y() - cy * dy / vh;

    if (aspImg != m_wheelAspect ||
        (static_cast<int>(newW) != m_wheelWidth && static_cast<int>(newH) != m_wheelHeight)) {
        const double windowHeight = newH + m_ui->pushButtonToggleControls->height() + panelHeight;
        resize(static_cast<int>(newW), static_cast<int>(windowHeight));
        move(static_cast<int>(newX), static_cast<int>(newY));
        m_wheelHeight = static_cast<int>(windowHeight);
    } else {
        m_wheelHeight = static_cast<int>(newH);
    }
    m_wheelWidth = static_cast<int>(newW);
    m_wheelAspect = aspImg;
    event->accept();
}
