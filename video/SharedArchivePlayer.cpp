#include "SharedArchivePlayer.h"

#include "utils/OleTime.h"
#include "utils/ThreadPool.h"
#include "video/IDialogCameraViewManager.h"

#include <algorithm>

namespace {

// The frame rate a live subscription asks for.
constexpr int kLiveFps = 25;

// How near the archive's end (as last polled) a moment is taken as at its
// end, where servers may not have recorded past it yet.
constexpr double kEndMarginSeconds = 2;

} // namespace

SharedArchivePlayer::SharedArchivePlayer(std::shared_ptr<IOrloServerManager> link, ArchiveWindows& windows,
                                         utils::ThreadPool& pool, FrameCallback consumer, void* context)
    : m_link(std::move(link)), m_windows(windows), m_pool(pool), m_consumer(consumer), m_context(context)
{
}

double SharedArchivePlayer::Cursor() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cursor;
}

void SharedArchivePlayer::SetCursor(double time)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cursor = time;
}

double SharedArchivePlayer::Begin() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_begin;
}

double SharedArchivePlayer::End() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_end;
}

void SharedArchivePlayer::InfoPoll(bool repeat)
{
    if (m_link) {
        double begin = 0, end = 0;
        if (m_link->GetArchiveRange(0, &begin, &end) == link_result::kOk)
            m_windows.ArchiveInfoPolled(begin, end);
    }
    if (repeat)
        PostInfoPoll(true);
}

void SharedArchivePlayer::ModePoll()
{
    if (m_link) {
        int mode = 0;
        if (m_link->GetArchiveMode(&mode) == link_result::kOk)
            m_windows.ArchiveModePolled(mode);
    }
    PostModePoll();
}

void SharedArchivePlayer::PostInfoPoll(bool repeat)
{
    if (repeat)
        m_pool.PostDelayed(kInfoPeriodMs, [this] { InfoPoll(true); });
    else
        m_pool.Post([this] { InfoPoll(false); });
}

void SharedArchivePlayer::PostModePoll()
{
    m_pool.PostDelayed(kModePeriodMs, [this] { ModePoll(); });
}

int SharedArchivePlayer::Toggle(int camera, bool on)
{
    if (m_link) {
        m_link->UnsubscribeArchive(camera, m_consumer, m_context);
        m_link->UnsubscribeLive(camera, m_consumer, m_context);
    }
    if (!on) {
        if (m_link)
            m_link->SubscribeLive(camera, nullptr, 0, kLiveFps, m_consumer, m_context);
        return ArchiveLive;
    }
    int result;
    const int running = m_windows.FirstArchiveState();
    if (running != 0) {
        // The player runs already: the new window joins it.
        PostInfoPoll(false);
        result = running;
    } else {
        result = Start();
    }
    if (m_link) {
        m_link->SubscribeArchive(camera, nullptr, 0, m_consumer, m_context);
        m_link->UnsubscribeLive(camera, m_consumer, m_context);
    }
    // A paused player sends no picture: the archive is sought at the cursor
    // again and one step brings every archive window the recorded picture
    // at or before it, the new window's too, so that none goes on showing
    // a picture of another moment (or none).
    if (result == ArchivePaused && HasRange())
        PauseAt(Cursor());
    return result;
}

bool SharedArchivePlayer::HasRange() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_begin > 0 && m_end > 0 && m_begin < m_end;
}

int SharedArchivePlayer::Start()
{
    if (!m_link)
        return ArchivePaused;
    m_link->PauseArchive(true);
    const bool open = m_link->OpenArchive(0, true) == link_result::kOk;
    double begin = 0, end = 0;
    m_link->GetArchiveRange(0, &begin, &end);
    bool valid;
    double cursor;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = open;
        m_begin = begin;
        m_end = end;
        valid = begin > 0 && end > 0 && begin < end;
        if (valid && m_cursor == 0)
            m_cursor = end;
        cursor = m_cursor;
    }
    if (valid) {
        m_link->SetArchiveDirection(false);
        m_link->SeekArchive(0, end, false);
        m_windows.EmitDatesAndCursorToWindows(begin, end, cursor);
    }
    return ArchivePaused;
}

int SharedArchivePlayer::Play(int camera, bool forward)
{
    if (m_link) {
        m_link->PauseArchive(true);
        m_link->SeekArchive(0, Cursor(), forward);
        m_link->SetArchiveDirection(forward);
        m_link->PauseArchive(false);
    }
    const int state = forward ? ArchiveForward : ArchiveBackward;
    m_windows.EmitStateToWindows(state, camera);
    return state;
}

int SharedArchivePlayer::Pause(int camera)
{
    if (m_link)
        m_link->PauseArchive(true);
    m_windows.EmitStateToWindows(ArchivePaused, camera);
    return ArchivePaused;
}

bool SharedArchivePlayer::SeekTo(double time, double seekTime, bool forward)
{
    // The cursor first: the windows show it with their new state.
    SetCursor(time);
    if (m_link)
        m_link->PauseArchive(true);
    m_windows.EmitStateToWindows(ArchivePaused, 0);
    return m_link && m_link->SeekArchive(0, seekTime, forward) == link_result::kOk;
}

void SharedArchivePlayer::PauseWithPictureAt(double time)
{
    // Sought forward to just past the time, every server stands at its
    // first picture after it; one step backward then brings each archive
    // window its camera's picture at or before the time (one read per
    // server: a seek backward would leave a server at the picture it read
    // next, and the step would read that server twice).
    // Near the archive's end a server may have recorded nothing after the
    // time yet: sought backward from the time itself there (and wherever
    // nothing is found after it).
    const bool nearEnd = time + kEndMarginSeconds / utils::kSecondsPerDay > End();
    if (nearEnd)
        SeekTo(time, time, false);
    else if (!SeekTo(time, time + utils::kOleMillisecond, true) && m_link)
        m_link->SeekArchive(0, time, false);
    if (!m_link)
        return;
    m_link->SetArchiveDirection(false);
    m_link->SetArchiveMode(kSingleStep);
}

int SharedArchivePlayer::Seek(double time, bool forward)
{
    // Paused there, every archive window is told the moment and gets the
    // recorded picture of it, not the one it showed before (a play seeks
    // again in its own direction).
    if (!PauseAt(time))
        SeekTo(time, time, forward);
    return 0;
}

bool SharedArchivePlayer::PauseAt(double time)
{
    double begin = 0, end = 0;
    bool open = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!(m_begin > 0 && m_end > 0 && m_begin < m_end))
            return false;
        begin = m_begin;
        end = m_end;
        open = m_open;
    }
    time = std::clamp(time, begin, end);
    // The archive's bounds came after the player started, when it could
    // not be opened.
    if (m_link && !open && m_link->OpenArchive(0, true) == link_result::kOk) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
    }
    m_windows.EmitDatesAndCursorToWindows(begin, end, time);
    PauseWithPictureAt(time);
    return true;
}

bool SharedArchivePlayer::MoveTo(double time)
{
    const int state = m_windows.FirstArchiveState();
    if (state == ArchivePaused)
        return PauseAt(time);
    if (state != ArchiveForward && state != ArchiveBackward)
        return false;
    double begin = 0, end = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!(m_begin > 0 && m_end > 0 && m_begin < m_end))
            return false;
        begin = m_begin;
        end = m_end;
        m_cursor = std::clamp(time, begin, end);
        time = m_cursor;
    }
    m_windows.EmitDatesAndCursorToWindows(begin, end, time);
    // From the time itself: a picture still on its way may move the cursor.
    const bool forward = state == ArchiveForward;
    if (m_link) {
        m_link->PauseArchive(true);
        m_link->SeekArchive(0, time, forward);
        m_link->SetArchiveDirection(forward);
        m_link->PauseArchive(false);
    }
    m_windows.EmitStateToWindows(state, 0);
    return true;
}

bool SharedArchivePlayer::Step(bool forward)
{
    if (!m_link || m_windows.FirstArchiveState() != ArchivePaused || !HasRange())
        return false;
    // The reading goes on from the picture shown, one picture only.
    m_link->SetArchiveDirection(forward);
    m_link->SetArchiveMode(kSingleStep);
    return true;
}

void SharedArchivePlayer::OnNewInfo(double from, double to)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_begin = from;
        m_end = to;
    }
    m_windows.EmitDatesToWindows(from, to);
}

void SharedArchivePlayer::OnNewState(int state)
{
    // The player stopped (mode 4): every archive window shows "paused"; live
    // windows ignore the signal.
    if (state == kStopped)
        m_windows.EmitStateToWindows(ArchivePaused, 0);
}
