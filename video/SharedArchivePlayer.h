#pragma once

#include "serverlink/IOrloServerManager.h"

#include <memory>
#include <mutex>

namespace utils {
class ThreadPool;
}

// What the archive player asks of the set of camera windows (the window
// manager). The calls to the windows take the manager's lock; the player
// never holds its own lock while it calls.
class ArchiveWindows
{
public:
    virtual ~ArchiveWindows() = default;
    // The state of the first window, in list order, that plays or pauses the
    // archive (forward, backward or paused); 0 when none does.
    virtual int FirstArchiveState() = 0;
    // Every window but the one of exceptCamera (0: every window) gets the
    // archive state.
    virtual void EmitStateToWindows(int state, int exceptCamera) = 0;
    // Every window gets the archive's bounds.
    virtual void EmitDatesToWindows(double begin, double end) = 0;
    // Every window gets the bounds and the archive cursor.
    virtual void EmitDatesAndCursorToWindows(double begin, double end, double cursor) = 0;
    // What the polls found, on the pool's thread: handed on to the GUI
    // thread, where it comes back to the player (OnNewInfo, OnNewState).
    virtual void ArchiveInfoPolled(double begin, double end) = 0;
    virtual void ArchiveModePolled(int mode) = 0;
};

// The link's one archive player (channel 0), shared by every window in
// archive mode: started by the first window that enters archive mode, then
// played forward or backward, paused and moved for all of them together. It
// keeps the archive cursor (the time of the last archive frame shown, or of
// the last seek) and the archive's bounds, and polls the bounds every 10
// seconds and the player's mode every second on the window manager's task
// pool, which must end before the player does.
class SharedArchivePlayer
{
public:
    static constexpr unsigned kInfoPeriodMs = 10000;
    static constexpr unsigned kModePeriodMs = 1000;

    SharedArchivePlayer(std::shared_ptr<IOrloServerManager> link, ArchiveWindows& windows, utils::ThreadPool& pool,
                        FrameCallback consumer, void* context);

    // A window enters (on) or leaves archive mode: its camera's subscription
    // moves between live and archive. Gives the window's new state.
    int Toggle(int camera, bool on);
    // The window of the camera plays the archive (forward or backward) or
    // pauses it, for every archive window. Gives the window's new state.
    int Play(int camera, bool forward);
    int Pause(int camera);
    // Pauses the archive at `time` for every archive window; while the
    // bounds are known, the windows get the recorded picture at or before
    // it.
    int Seek(double time, bool forward);
    // Pauses the archive at `time` (kept within the archive's bounds) for
    // every archive window, and brings the recorded picture at or before
    // it. False, doing nothing, while the bounds are not known.
    bool PauseAt(double time);
    // Moves the archive to `time` (kept within its bounds) for every
    // archive window as PauseAt does, but a playing archive plays on from
    // there in its direction. False while the bounds are not known or no
    // window is in the archive.
    bool MoveTo(double time);
    // While the archive is paused: the one recorded picture after (forward)
    // or before the one shown, for every archive window. False, doing
    // nothing, while it plays or its bounds are not known.
    bool Step(bool forward);

    // Results of the polls, in the GUI thread.
    void OnNewInfo(double from, double to);
    void OnNewState(int state);

    double Cursor() const;
    void SetCursor(double time);
    double Begin() const;
    double End() const;

    // Posts the bounds poll (repeating, or once at once) and the repeating
    // mode poll to the task pool.
    void PostInfoPoll(bool repeat);
    void PostModePoll();

private:
    void InfoPoll(bool repeat);
    void ModePoll();
    int Start();
    // Pauses every archive window at `time` and seeks the archive to
    // `seekTime`; whether the link found a recorded picture there.
    bool SeekTo(double time, double seekTime, bool forward);
    // Pauses every archive window at `time`, each with its camera's
    // recorded picture at or before it.
    void PauseWithPictureAt(double time);
    // Whether the archive's bounds are known and make a range.
    bool HasRange() const;

    std::shared_ptr<IOrloServerManager> m_link;
    ArchiveWindows& m_windows;
    utils::ThreadPool& m_pool;
    FrameCallback m_consumer;
    void* m_context;
    mutable std::mutex m_mutex;
    double m_cursor = 0;
    double m_begin = 0;
    double m_end = 0;
    // Whether the archive opened when the player started.
    bool m_open = false;
};
