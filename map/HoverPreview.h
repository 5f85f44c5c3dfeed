#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

#include <functional>
#include <mutex>

class CameraGraphicsItem;
class CameraPreview;

// The card of the camera the mouse rests on: a CameraPreview on the
// camera's icon, one at a time, opened away from the view's edges. Frames
// and texts for it come from other threads: the card is guarded by a lock of
// its own, held while it is opened, closed and fed.
class HoverPreview
{
public:
    // Told a card's camera when the card opens, and (with the lock held)
    // when it closes.
    using Notify = std::function<void(int camera)>;

    HoverPreview(Notify opened, Notify closed);
    ~HoverPreview();
    HoverPreview(const HoverPreview&) = delete;
    HoverPreview& operator=(const HoverPreview&) = delete;

    // The card of the icon's camera: opened (a card of another camera, or
    // one no longer shown, is closed first) unless it is open already.
    // iconInView is the icon's place in the view, viewSize the view's size.
    void ShowFor(CameraGraphicsItem* camera, const QPoint& iconInView, const QSize& viewSize);
    void Close();
    // The open card, or null (GUI thread only).
    CameraPreview* Card() const { return m_card; }

    // Any thread: a live frame for the open card, if any, and its texts.
    void DeliverFrame(int camera, double time, int width, int height, int size, int type, const unsigned char* data);
    void ShowNameLine(int camera, const QString& name);
    void ShowServerLine(int camera, const QString& info);

private:
    // With the lock held.
    void CloseLocked();

    Notify m_opened;
    Notify m_closed;
    std::mutex m_lock;
    CameraPreview* m_card = nullptr;
};
