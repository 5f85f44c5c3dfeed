/*
 * Keeps one record per open camera window and ties each window's life to its camera's
 * subscriptions, remembered placement and alarm state. Opening runs from OpenOrShow through
 * CreateCameraWindow to a live subscription; closing unsubscribes, then removes the record. Frames
 * enter at the static FrameConsumer and reach their window through DeliverFrame. The mutex guards
 * the records, placement, pending alarms, snapshot target and pending archive moment. It is not
 * recursive, so this file's own signals are emitted, and methods that lock are called, only after
 * it is released.
 */
#include "DialogCameraViewManager.h"

#include "decoding/TOrloFrame.h"
#include "serverlink/IOrloServerManager.h"
#include "utils/ThreadPool.h"
#include "video/CameraTelemetry.h"
#include "video/DesktopWindows.h"
#include "video/DialogCameraTele.h"
#include "video/DialogCameraView.h"
#include "video/ShownSizes.h"
#include "video/WidgetCamWindow.h"

#include <QEvent>

#include <algorithm>

namespace {

// The frame rate a live subscription asks for.
constexpr int kLiveFps = 25;

} // namespace

// Members are initialised in the order the class declares them, so m_link and m_pool must be
// declared ahead of m_archive, m_telemetry and m_shownSizes, which are built from them. The later
// initialisers use m_link because the parameter has been moved from.
DialogCameraViewManager::DialogCameraViewManager(QObject* parent, std::shared_ptr<IOrloServerManager> link)
    : QObject(parent), m_link(std::move(link)), m_pool(std::make_unique<utils::ThreadPool>(1)),
      m_archive(m_link, *this, *m_pool, &FrameConsumer, this),
      m_telemetry(std::make_unique<CameraTelemetry>(m_link, *m_pool,
                                                    [this](int camera, bool on) { EnableTelemetry(camera, on); })),
      m_shownSizes(std::make_unique<ShownSizes>(m_link, &FrameConsumer, this))
{
    // Lets the settings travel by value through queued signal connections.
    qRegisterMetaType<CameraWindowSettings>("CameraWindowSettings");
    m_archive.PostInfoPoll(true);
    m_archive.PostModePoll();
    connect(this, &DialogCameraViewManager::SignalNewArchiveInfo, this, &DialogCameraViewManager::OnNewArchiveInfo);
    connect(this, &DialogCameraViewManager::SignalNewArchiveState, this, &DialogCameraViewManager::OnNewArchiveState);
}

DialogCameraViewManager::~DialogCameraViewManager()
{
    // Cuts the manager's connections to itself, so the archive slots no longer run while its parts
    // are taken down.
    disconnect(this, nullptr, this, nullptr);
    // No task of the pool runs from here on, and once the subscriptions are
    // ended no frame comes.
    m_pool.reset();
    // Needs the records to know which cameras to end, and m_shownSizes to tell them to, so both
    // must still be there.
    UnsubscribeAll();
    m_shownSizes.reset();
    std::vector<WindowRecord> records;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        records.swap(m_records);
        m_placement.RestartCascade();
        m_archive.SetCursor(0);
    }
    m_link.reset();
}

double DialogCameraViewManager::ArchiveCursor() const
{
    return m_archive.Cursor();
}

int DialogCameraViewManager::Reserved(int)
{
    return 0;
}

void DialogCameraViewManager::SetDefaultWindowSize(int width, int height)
{
    const QSize screen = desktop::PrimaryScreenGeometry().size();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_placement.SetDefaultSize(width, height, screen);
}

int DialogCameraViewManager::DefaultWidth() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_placement.DefaultSize().width();
}

int DialogCameraViewManager::DefaultHeight() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_placement.DefaultSize().height();
}

// Reaches only windows created afterwards, through their constructor, and decides whether
// ShowCameraWindowInArchive goes on to the archive. Windows already open are not changed.
void DialogCameraViewManager::SetArchiveControlsEnabled(bool enabled)
{
    m_archiveControls = enabled;
}

void DialogCameraViewManager::SetWindowSettings(const std::vector<CameraWindowSettings>& settings)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_placement.SetRemembered(settings);
}

// Runs the call on the camera's record with the mutex held and returns false, without calling, if
// there is no such window. The call must not use a method that locks m_mutex, or the thread would
// block on itself. The first match is enough, since CreateCameraWindow adds no second record for a
// camera.
template <typename Call> bool DialogCameraViewManager::WithWindow(int camera, Call call)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (WindowRecord& r : m_records)
        if (r.camera == camera) {
            call(r);
            return true;
        }
    return false;
}

// Returns the camera's window, making it only if there is none; for an existing one the settings
// are ignored. Search and insertion share one hold of the lock, so two calls cannot both add a
// window. Showing and subscribing are left to the caller.
std::shared_ptr<DialogCameraView> DialogCameraViewManager::CreateCameraWindow(const CameraWindowSettings& settings,
                                                                              int camera, QWidget* parent)
{
    std::shared_ptr<DialogCameraView> window;
    bool created = false;
    bool alarmPending = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const WindowRecord& r : m_records)
            if (r.camera == camera)
                window = r.window;
        if (!window) {
            created = true;
            // A window may be released inside its own close handling: it is
            // destroyed from the event loop.
            const QSize size = m_placement.DefaultSize();
            window.reset(
                new DialogCameraView(settings, camera, size.width(), size.height(), m_archiveControls, this, parent),
                [](DialogCameraView* w) { w->deleteLater(); });
            WindowRecord record;
            record.window = window;
            record.camera = camera;
            m_records.push_back(record);
            connect(window.get(), &DialogCameraView::SignalClosing, this,
                    &DialogCameraViewManager::SlotOnCameraViewClosing);
            connect(window.get(), &DialogCameraView::SignalAcknowledgeAlarm, this,
                    &DialogCameraViewManager::SlotOnAlarmAcknowledged);
            connect(window.get(), &DialogCameraView::SignalExportClip, this,
                    &DialogCameraViewManager::SignalExportClip);
            connect(window.get(), &DialogCameraView::SignalZoomChanged, this,
                    &DialogCameraViewManager::SignalWindowsChanged);
            window->installEventFilter(this);
            m_shownSizes->Watch(camera, window.get());
            alarmPending = m_alarmsPending.count(camera) != 0;
        }
    }
    // The alarm may have come while the camera had no window. It is read under the lock but
    // applied after it, because the layout change can resize the window and set off eventFilter.
    if (alarmPending)
        window->SetAlarmPending(true);
    if (created)
        window->SetSnapshotTarget(m_snapshotTarget);
    m_telemetry->PostCheck(camera);
    if (created)
        emit SignalWindowsChanged();
    return window;
}

// Hands out a share of the window, or null if the camera has none. The share keeps the window
// alive after the lock is released, even if its record is removed meanwhile.
std::shared_ptr<DialogCameraView> DialogCameraViewManager::Window(int camera)
{
    std::shared_ptr<DialogCameraView> window;
    WithWindow(camera, [&](const WindowRecord& r) { window = r.window; });
    return window;
}

// A minimised window is restored, whatever mayClose says. One that is not minimised is closed if
// mayClose is true and raised otherwise. With no window, one is created and subscribed live. So
// toggling a minimised window takes two calls to close it: the first restores, the second closes.
void DialogCameraViewManager::OpenOrShow(int camera, QWidget* parent, bool mayClose)
{
    if (std::shared_ptr<DialogCameraView> window = Window(camera)) {
        const bool minimised = window->windowState() & Qt::WindowMinimized;
        if (minimised || !mayClose) {
            if (minimised)
                desktop::SetMinimised(window.get(), false, desktop::WindowManagerRunning());
            BringIntoSight(*window);
            return;
        }
        // Read while the window is still in place, before RemoveRecord hides it.
        const CameraWindowSettings s = window->CurrentSettings();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_placement.Remember(s);
        }
        Unsubscribe(camera);
        RemoveRecord(camera);
        return;
    }
    // Asked of the main window before the lock is taken.
    const QRect freeArea = desktop::FreeArea(parent);
    const QMargins frame = desktop::FrameMargins(parent);
    CameraWindowSettings s;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        s = m_placement.Opening(camera, freeArea, frame);
    }
    std::shared_ptr<DialogCameraView> window = CreateCameraWindow(s, camera, parent);
    // Shown first: the size it shows its camera at is told with the
    // subscription.
    BringIntoSight(*window);
    // An archive subscription of this camera is ended first, so that the new window starts with
    // live pictures alone.
    if (m_link) {
        m_link->UnsubscribeArchive(camera, &FrameConsumer, this);
        m_link->SubscribeLive(camera, nullptr, 0, kLiveFps, &FrameConsumer, this);
        m_shownSizes->LiveSubscribed(camera);
    }
}

void DialogCameraViewManager::BringIntoSight(DialogCameraView& window)
{
    window.show();
    // Raised also when new: a window manager puts a window that opens
    // without the keyboard (a pop-up) below the window that has it.
    desktop::Raise(&window, true);
    // Raised after the camera window, which would otherwise cover it; a hidden one is left hidden.
    if (DialogCameraTele* tele = window.Tele(); tele && tele->isVisible())
        desktop::Raise(tele, false);
    m_shownSizes->Raise(&window);
}

void DialogCameraViewManager::ToggleCameraWindow(int camera, QWidget* parent)
{
    OpenOrShow(camera, parent, true);
}

void DialogCameraViewManager::ShowCameraWindow(int camera, QWidget* parent)
{
    OpenOrShow(camera, parent, false);
}

// Shows the camera's window, switches it to the archive and asks for a pause at the given time.
// Returns false if there is no window or the archive controls are off; in the latter case the
// window still stays open. A true result does not mean the pause has happened: the moment may
// still be pending.
bool DialogCameraViewManager::ShowCameraWindowInArchive(int camera, double time, QWidget* parent, bool keepOthers)
{
    ShowCameraWindow(camera, parent);
    std::shared_ptr<DialogCameraView> window = Window(camera);
    if (!window)
        return false;
    window->raise();
    m_shownSizes->Raise(window.get());
    if (!m_archiveControls)
        return false;
    // Works on a copy of the camera list, so no lock is held during SetArchive. With cameras 3, 5
    // and 8 open and 5 asked for, 3 and 8 go back to live unless keepOthers is set.
    for (int other : keepOthers ? std::vector<int>() : OpenCameras())
        if (other != camera)
            if (const std::shared_ptr<DialogCameraView> w = Window(other))
                w->SetArchive(false);
    // Must come before the moment is tried: PauseAtPendingMoment drops a moment whose window is
    // live.
    window->SetArchive(true);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_archiveMoment = ArchiveMoment{camera, time};
    }
    PauseAtPendingMoment();
    return true;
}

// Tries the one stored moment; camera 0 means there is none. If PauseAt refuses, the moment stays
// for a later call. It is cleared once the pause succeeds, or if the window has closed or gone
// back to live. A time of 0 or less stands for the archive's end, so {5, 0} pauses camera 5 at
// End(). The lock is taken twice because Window() locks too.
void DialogCameraViewManager::PauseAtPendingMoment()
{
    ArchiveMoment moment;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        moment = m_archiveMoment;
    }
    if (moment.camera == 0)
        return;
    const std::shared_ptr<DialogCameraView> window = Window(moment.camera);
    const bool inArchive = window && window->State() != ArchiveLive;
    const double time = moment.time > 0 ? moment.time : m_archive.End();
    if (inArchive && !m_archive.PauseAt(time))
        return; // the bounds are not known yet
    std::lock_guard<std::mutex> lock(m_mutex);
    m_archiveMoment = ArchiveMoment();
}

// Takes the window out of the records and hides it; returns -1 if the camera has none, so a
// repeated call does no harm. Unsubscribing and remembering the settings are the caller's part.
int DialogCameraViewManager::RemoveRecord(int camera)
{
    std::shared_ptr<DialogCameraView> window;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = std::find_if(m_records.begin(), m_records.end(),
                               [camera](const WindowRecord& r) { return r.camera == camera; });
        if (it == m_records.end())
            return -1;
        window = std::move(it->window);
        m_records.erase(it);
        // Reset under the same lock that DeliverFrame holds: with no records left, a late frame
        // cannot set the cursor again.
        if (m_records.empty())
            m_archive.SetCursor(0);
    }
    // The window may be the caller (through its close handling): it is hidden
    // now and destroyed from the event loop once the last share goes.
    m_shownSizes->Forget(window.get());
    // Removed before hiding, so that closing does not report moves or resizes on top of the one
    // signal below.
    window->removeEventFilter(this);
    window->hide();
    emit SignalWindowsChanged();
    return 0;
}

// The settings arrive by value with the signal, so they can still be remembered after the window's
// record is gone.
void DialogCameraViewManager::SlotOnCameraViewClosing(CameraWindowSettings settings)
{
    Unsubscribe(settings.Camera);
    RemoveRecord(settings.Camera);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_placement.Remember(settings);
}

void DialogCameraViewManager::Unsubscribe(int camera)
{
    if (!m_link)
        return;
    m_link->UnsubscribeArchive(camera, &FrameConsumer, this);
    m_link->UnsubscribeLive(camera, &FrameConsumer, this);
    m_shownSizes->LiveUnsubscribed(camera);
}

// Goes over a copy of the camera list. Holding the lock here could block against a frame in
// delivery, which needs the same mutex.
void DialogCameraViewManager::UnsubscribeAll()
{
    for (int camera : OpenCameras())
        Unsubscribe(camera);
}

void DialogCameraViewManager::CloseAll()
{
    UnsubscribeAll();
    // Has to run before the records are swapped out, as it reads the settings of the windows still
    // in them.
    CollectWindowSettings();
    std::vector<WindowRecord> records;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_placement.RestartCascade();
        records.swap(m_records);
        m_archive.SetCursor(0);
    }
    for (WindowRecord& r : records) {
        m_shownSizes->Forget(r.window.get());
        r.window->removeEventFilter(this);
        r.window->hide();
    }
    if (!records.empty())
        emit SignalWindowsChanged();
}

// Only watches: the event goes on to the window. The signal is emitted in the middle of the move
// or resize, so code that changes a window's geometry while holding m_mutex would block if a
// listener calls a method that locks it.
bool DialogCameraViewManager::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        emit SignalWindowsChanged();
    return QObject::eventFilter(watched, event);
}

// Brings the remembered settings up to date from the open windows first, then returns them all, so
// the result is not limited to open windows.
std::vector<CameraWindowSettings> DialogCameraViewManager::CollectWindowSettings()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const WindowRecord& r : m_records)
        m_placement.Remember(r.window->CurrentSettings());
    return m_placement.Remembered();
}

std::vector<int> DialogCameraViewManager::OpenCameras()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<int> cameras;
    for (const WindowRecord& r : m_records)
        cameras.push_back(r.camera);
    return cameras;
}

std::vector<int> DialogCameraViewManager::CamerasWithoutInfo()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<int> cameras;
    for (const WindowRecord& r : m_records)
        if (!r.window->HasInfo())
            cameras.push_back(r.camera);
    return cameras;
}

std::vector<std::pair<int, ServerEntry>> DialogCameraViewManager::OpenWindowServers()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::pair<int, ServerEntry>> servers;
    for (const WindowRecord& r : m_records)
        servers.emplace_back(r.camera, r.entry);
    return servers;
}

int DialogCameraViewManager::SetCameraServerInfo(int camera, const ServerEntry& entry)
{
    const bool found = WithWindow(camera, [&](WindowRecord& r) {
        r.entry = entry;
        r.window->ShowServerInfo(QString::fromUtf8(entry.text.c_str()));
    });
    if (!found)
        return -1;
    // The window's server is remembered with it.
    emit SignalWindowsChanged();
    return 0;
}

// An empty text or a duration of 0 is ignored, so this call cannot be used to clear a text already
// shown.
void DialogCameraViewManager::ShowBottomText(int camera, const QString& text, int durationMs, bool alert)
{
    if (text.isEmpty() || durationMs == 0)
        return;
    WithWindow(camera,
               [&](const WindowRecord& r) { r.window->ShowBottomText(text, static_cast<uint>(durationMs), alert); });
}

void DialogCameraViewManager::ShowNoPictureText(int camera, const QString& text, bool fault)
{
    WithWindow(camera, [&](const WindowRecord& r) { r.window->ShowNoPictureText(text, fault); });
}

// The camera is noted even when it has no window; CreateCameraWindow looks there when one is
// opened later.
void DialogCameraViewManager::SetAlarmPending(int camera, bool pending)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (pending)
            m_alarmsPending.insert(camera);
        else
            m_alarmsPending.erase(camera);
    }
    // Not under the lock: the window's layout may resize it, which the
    // manager watches.
    if (std::shared_ptr<DialogCameraView> window = Window(camera))
        window->SetAlarmPending(pending);
}

void DialogCameraViewManager::SetSnapshotTarget(const snapshot::Target& target)
{
    std::vector<std::shared_ptr<DialogCameraView>> windows;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_snapshotTarget = target;
        // Shares are gathered under the lock and the windows called after it; windows created
        // later take the stored target.
        for (const WindowRecord& r : m_records)
            windows.push_back(r.window);
    }
    for (const std::shared_ptr<DialogCameraView>& window : windows)
        window->SetSnapshotTarget(target);
}

void DialogCameraViewManager::SlotOnAlarmAcknowledged(int camera)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Forgotten before the signal goes out, so a window opened from then on does not ask for
        // the same acknowledgement.
        m_alarmsPending.erase(camera);
    }
    emit SignalAcknowledgeAlarm(camera);
}

// Reports on windows that are live and have shown a picture; the others are left out rather than
// marked stale.
std::vector<PictureFlow> DialogCameraViewManager::LivePictureFlows() const
{
    std::vector<std::shared_ptr<DialogCameraView>> windows;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const WindowRecord& r : m_records)
            windows.push_back(r.window);
    }
    std::vector<PictureFlow> flows;
    for (const std::shared_ptr<DialogCameraView>& window : windows) {
        const WidgetCamWindow* video = window->Video();
        if (window->State() != ArchiveLive || !video->HasPicture())
            continue;
        PictureFlow flow;
        flow.camera = window->Camera();
        flow.stale = video->PictureStale();
        flow.lastPictureTime = video->LastPictureTime();
        // A picture the link received after the window's last one (not
        // decoded, as nobody saw the window) counts as well.
        const LivePictureReceipt received = m_link ? m_link->LastLivePicture(flow.camera) : LivePictureReceipt();
        // A newer receipt can clear staleness but not cause it. If the window's last arrival was
        // 100 and the link's is 160, the flow stays stale only if it was stale and 160 is too old
        // as well. The picture's own time is reported, or 160 if that time is 0.
        if (received.arrived > video->LastArrival()) {
            flow.stale = flow.stale && video->StaleSince(received.arrived);
            flow.lastPictureTime = received.pictureTime != 0 ? received.pictureTime : received.arrived;
        }
        flows.push_back(flow);
    }
    return flows;
}

// One window that is not minimised is enough to minimise them all; only when all are minimised are
// they restored. The choice is made in a first pass, before any state changes: with one of three
// minimised, all three go down, and the next call brings all three back.
void DialogCameraViewManager::HideShowAll()
{
    // Asked of the display before the lock is taken.
    const bool windowManager = desktop::WindowManagerRunning();
    std::lock_guard<std::mutex> lock(m_mutex);
    // A window counts as minimised by its minimised bit alone: a maximised
    // window keeps its maximised bit while minimised, and counting it as
    // shown would minimise all windows again and again, never showing them.
    bool anyNotMinimised = false;
    for (const WindowRecord& r : m_records)
        if (!(r.window->windowState() & Qt::WindowMinimized))
            anyNotMinimised = true;
    for (const WindowRecord& r : m_records)
        desktop::SetMinimised(r.window.get(), anyNotMinimised, windowManager);
}

int DialogCameraViewManager::EnableTelemetry(int camera, bool on)
{
    return WithWindow(camera, [&](const WindowRecord& r) { r.window->EnableTelemetry(on); }) ? 0 : -1;
}

// Returns 1 if a window took the frame and 0 if the camera has none. The lock is held throughout,
// so RemoveRecord cannot take the window away midway. The state is read once, so the time display
// and the picture agree on live or archive, and only archive frames move the cursor.
int DialogCameraViewManager::DeliverFrame(int camera, double time, QImage& image, bool copy)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const WindowRecord& r : m_records) {
        if (r.camera != camera || !r.window)
            continue;
        const int state = r.window->State();
        if (state == ArchiveLive) {
            r.window->ShowLiveCurrent(time);
        } else {
            r.window->ShowArchiveCurrent(time);
            m_archive.SetCursor(time);
        }
        r.window->SetFrame(image, camera, state, time, copy);
        return 1;
    }
    return 0;
}

// Static because the link takes a plain function; the context carries the manager back in. The
// result is 0 whether the frame was shown or dropped.
int DialogCameraViewManager::FrameConsumer(int camera, double time, int width, int height, int byteCount, int format,
                                           const unsigned char* data, void* context)
{
    auto* manager = static_cast<DialogCameraViewManager*>(context);
    if (!manager || byteCount == 0 || !data || width == 0 || height == 0)
        return 0;
    if (format == TOrloFrame::kBgr24 || format == TOrloFrame::kBgrx32) {
        // Blue-green-red pixels of 3 bytes, or of 4 (the memory of a 32-bit
        // RGB picture) from the link's display path.
        const int pixelBytes = format == TOrloFrame::kBgr24 ? 3 : 4;
        // Refuses a buffer shorter than its picture: 640 x 480 at 3 bytes needs 921600. The
        // product is formed in 64 bits because 40000 x 30000 x 4 = 4800000000 would overflow an
        // int and could slip past the check.
        if (width < 0 || height < 0 || static_cast<long long>(width) * height * pixelBytes > byteCount)
            return 0;
        // Wraps the link's memory without copying, hence copy is true in the delivery below. The
        // line length is given because rows are packed: 641 pixels of 3 bytes take 1923, while
        // QImage would otherwise assume rows padded to 1924.
        QImage image(data, width, height, width * pixelBytes,
                     pixelBytes == 3 ? QImage::Format_RGB888 : QImage::Format_RGB32);
        manager->DeliverFrame(camera, time, image, true);
    } else if (format == TOrloFrame::kJpegSized) {
        // Decoding gives the image memory of its own, so it is delivered with copy false. Data
        // that cannot be decoded yields a null image and is dropped.
        QImage image = QImage::fromData(data, byteCount, "JPG");
        if (!image.isNull())
            manager->DeliverFrame(camera, time, image, false);
    }
    return 0;
}
