#pragma once

#include <QObject>
#include <QPoint>

class QMouseEvent;
class QWheelEvent;
class WidgetCamWindow;

// The mouse on a camera window's picture, for the zoom: Ctrl with the wheel
// zooms in and out about the cursor, dragging with the left button moves
// the part shown while zoomed in, and Ctrl with a double click shows the
// whole picture again. Everything else goes on to the window as before (the
// wheel alone resizes the window, a drag at 1x moves it, a double click
// turns full screen on and off).
class PictureZoomControl : public QObject
{
    Q_OBJECT

public:
    // Watches the events of `video`, which it belongs to.
    explicit PictureZoomControl(WidgetCamWindow* video);

signals:
    // The operator zoomed or moved the part shown.
    void ZoomChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Wheel(QWheelEvent* event);
    bool Press(QMouseEvent* event);
    bool Move(QMouseEvent* event);
    bool DoubleClick(QMouseEvent* event);

    WidgetCamWindow* m_video;
    // Where the last drag step left the cursor, while dragging zoomed in.
    bool m_panning = false;
    QPoint m_last;
};
