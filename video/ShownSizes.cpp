/*
 * Works out how large each watched camera window shows its picture and tells the link when that
 * changes. Window events and the size signal lead to Schedule, which queues a single Update; a new
 * live subscription runs Update at once. Update takes the sizes from Sizes, which finds the
 * covered windows by the order of m_stack, and compares them with m_told, the sizes last sent.
 */
#include "ShownSizes.h"

#include "video/DialogCameraView.h"
#include "video/WidgetCamWindow.h"

#include <QEvent>
#include <QRegion>

#include <algorithm>

namespace {

bool SameSize(const frame_decoding::ShownSize& a, const frame_decoding::ShownSize& b)
{
    return a.width == b.width && a.height == b.height;
}

} // namespace

std::vector<bool> WhollyCovered(const std::vector<QRect>& bottomToTop)
{
    std::vector<bool> covered(bottomToTop.size(), false);
    QRegion above;
    for (std::size_t i = bottomToTop.size(); i-- > 0;) {
        const QRect& r = bottomToTop[i];
        // Nothing is left of an empty rectangle after subtracting, so without this skip it would
        // count as covered.
        if (r.isEmpty())
            continue;
        // Going from the top down, the region holds the union of all higher rectangles, so several
        // can cover one together: a 100 x 100 window lies hidden under two 50 x 100 ones side by
        // side, though neither covers it alone.
        covered[i] = QRegion(r).subtracted(above).isEmpty();
        above += r;
    }
    return covered;
}

ShownSizes::ShownSizes(std::shared_ptr<IOrloServerManager> link, FrameCallback consumer, void* context)
    : m_link(std::move(link)), m_consumer(consumer), m_context(context)
{
}

ShownSizes::~ShownSizes()
{
    for (const Watched& w : m_stack)
        if (w.window)
            w.window->removeEventFilter(this);
}

void ShownSizes::Watch(int camera, DialogCameraView* window)
{
    m_stack.push_back({camera, window});
    window->installEventFilter(this);
    connect(window, &DialogCameraView::SignalShownSizeChanged, this, &ShownSizes::Schedule);
    Schedule();
}

void ShownSizes::Forget(DialogCameraView* window)
{
    const auto it =
        std::find_if(m_stack.begin(), m_stack.end(), [window](const Watched& w) { return w.window == window; });
    if (it == m_stack.end())
        return;
    m_stack.erase(it);
    window->removeEventFilter(this);
    disconnect(window, nullptr, this, nullptr);
    Schedule();
}

void ShownSizes::Raise(DialogCameraView* window)
{
    MoveToTop(window);
    Schedule();
}

void ShownSizes::MoveToTop(const QObject* window)
{
    const auto it =
        std::find_if(m_stack.begin(), m_stack.end(), [window](const Watched& w) { return w.window == window; });
    // Moves one entry to the end and keeps the order of the rest: raising A in A, B, C gives B, C,
    // A.
    if (it != m_stack.end())
        std::rotate(it, it + 1, m_stack.end());
}

void ShownSizes::LiveSubscribed(int camera)
{
    m_live.insert(camera);
    // With the old size forgotten, Update tells the size again even if it is the same.
    m_told.erase(camera);
    Update();
}

void ShownSizes::LiveUnsubscribed(int camera)
{
    m_live.erase(camera);
    m_told.erase(camera);
}

bool ShownSizes::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::WindowActivate:
        MoveToTop(watched);
        Schedule();
        break;
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange: Schedule(); break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

// Geometry is settled (the window's layout places its picture) by the time
// the queued pass runs.
void ShownSizes::Schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(this, &ShownSizes::Update, Qt::QueuedConnection);
}

std::map<int, frame_decoding::ShownSize> ShownSizes::Sizes() const
{
    std::vector<QRect> frames;
    for (const Watched& w : m_stack) {
        const bool shown = w.window && w.window->isVisible() && !(w.window->windowState() & Qt::WindowMinimized);
        // A window that is not shown still gets an entry, an empty one, so that frames, covered
        // and m_stack share their indexes.
        frames.push_back(shown ? w.window->frameGeometry() : QRect());
    }
    const std::vector<bool> covered = WhollyCovered(frames);
    std::map<int, frame_decoding::ShownSize> sizes;
    for (std::size_t i = 0; i < m_stack.size(); ++i)
        sizes[m_stack[i].camera] =
            frames[i].isEmpty() || covered[i] ? frame_decoding::ShownSize() : m_stack[i].window->Video()->ShownSize();
    return sizes;
}

void ShownSizes::Update()
{
    // Cleared before the work, so that a change arriving from here on queues another pass.
    m_scheduled = false;
    if (!m_link)
        return;
    const std::map<int, frame_decoding::ShownSize> sizes = Sizes();
    for (int camera : m_live) {
        const auto found = sizes.find(camera);
        const frame_decoding::ShownSize size = found == sizes.end() ? frame_decoding::ShownSize() : found->second;
        const auto told = m_told.find(camera);
        if (told != m_told.end() && SameSize(told->second, size))
            continue;
        m_told[camera] = size;
        m_link->SetLiveShownSize(camera, m_consumer, m_context, size.width, size.height);
    }
}
