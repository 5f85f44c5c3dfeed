#pragma once

#include "serverlink/DisplayScale.h"
#include "serverlink/IOrloServerManager.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <map>
#include <memory>
#include <set>
#include <vector>

class DialogCameraView;

// For each rectangle of a stack (bottom first): whether the rectangles
// above it cover it wholly. An empty rectangle is never covered, and covers
// nothing.
std::vector<bool> WhollyCovered(const std::vector<QRect>& bottomToTop);

// How large each camera window shows its picture, told to the link for the
// windows whose camera is subscribed live, so that the link decodes the
// pictures at that size. A window hidden, minimised or wholly covered by
// the camera windows above it shows nothing (0 x 0). The stacking order is
// the program's own: a window shown, activated or raised goes on top. A
// size is told when it changed, and after each live subscription whatever
// was told before. Every change of a window (moved, resized, shown, hidden,
// minimised, activated, turned, zoomed) is gathered into one pass on the
// next turn of the event loop. GUI thread only.
class ShownSizes : public QObject
{
    Q_OBJECT

public:
    ShownSizes(std::shared_ptr<IOrloServerManager> link, FrameCallback consumer, void* context);
    ~ShownSizes() override;

    // A camera window to follow, and one no longer there (it uncovers the
    // windows below it).
    void Watch(int camera, DialogCameraView* window);
    void Forget(DialogCameraView* window);
    // The window goes on top of the others.
    void Raise(DialogCameraView* window);
    // The camera was subscribed live: its size is told now. Its live
    // subscription ended: nothing more is told for it.
    void LiveSubscribed(int camera);
    void LiveUnsubscribed(int camera);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Watched
    {
        int camera = 0;
        QPointer<DialogCameraView> window;
    };

    void Schedule();
    // Tells the link each changed size.
    void Update();
    // The sizes of the windows, by camera.
    std::map<int, frame_decoding::ShownSize> Sizes() const;
    void MoveToTop(const QObject* window);

    std::shared_ptr<IOrloServerManager> m_link;
    FrameCallback m_consumer;
    void* m_context;
    // Bottom first.
    std::vector<Watched> m_stack;
    std::set<int> m_live;
    std::map<int, frame_decoding::ShownSize> m_told;
    bool m_scheduled = false;
};
