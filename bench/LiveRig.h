#pragma once

#include <QObject>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

class DialogCameraViewManager;
class OrloLinker;

namespace bench {

using Clock = std::chrono::steady_clock;

// The processor time this process has used so far (user + system), seconds.
double CpuSeconds();

// An orlo-sim process started next to this program, driven through its
// console (standard input) and signals.
class SimProcess
{
public:
    SimProcess(int firstCamera, int cameras, const QString& password);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Starts the server on the port (0: a free one) and waits up to 10 s
    // until it listens; false when it did not.
    bool Start(int port = 0);
    int Port() const { return m_port; }
    qint64 Pid() const;
    // The processor time the server's process has used so far (user +
    // system), seconds; 0 when it does not run.
    double CpuSeconds() const;
    // One line typed at its console.
    void Command(const QString& line);
    // Sends a signal (SIGSTOP, SIGCONT...) to the process.
    void Signal(int signal);
    // Ends it with SIGKILL and waits for it.
    void Kill();
    // Ends it as an operator would (SIGTERM) and waits for it.
    void Stop();

private:
    QProcess m_process;
    const int m_firstCamera;
    const int m_cameras;
    const QString m_password;
    int m_port = 0;
};

// The screen the rig lays its windows out on (the offscreen platform's own
// screen is smaller; nothing in the program moves a window it did not open
// there).
constexpr QSize kLayoutScreen{1600, 1000};

// Where the window `index` of `count` windows of `window` size goes on
// `screen`: rows of as many windows as fit side by side, the rows spread
// over the screen's height (overlapping when they must). Each window lies
// above the ones before it, and its top left part of one row step stays
// clear of the windows after it: none is wholly covered by the others.
QRect GridPlace(int index, int count, const QSize& window, const QSize& screen);

// Camera windows of live video in this process, as the program has them
// (the window manager and the server link, offscreen unless a display
// platform is chosen), from orlo-sim processes started next to this
// program, each window counting the pictures it takes.
class LiveRig
{
public:
    LiveRig(int servers, int camerasPerServer);
    ~LiveRig();
    LiveRig(const LiveRig&) = delete;
    LiveRig& operator=(const LiveRig&) = delete;

    // Starts the servers and connects the link to them; false (with a line
    // on standard error) when a server did not start.
    bool Start();
    static constexpr QSize kDefaultWindow{352, 288};

    // Opens the windows of `count` cameras, the servers taking them in equal
    // blocks in turn (the first cameras of each server), of `window` size,
    // laid out on kLayoutScreen by GridPlace.
    void OpenWindows(int count, const QSize& window = kDefaultWindow);
    // Opens the camera's window at `geometry` (on top of the others) and
    // counts its pictures.
    void OpenWindow(int camera, const QRect& geometry);
    // Counts the pictures of a camera's window (again, after the window was
    // opened afresh).
    void CountPictures(int camera);

    const std::vector<int>& Cameras() const { return m_cameras; }
    int ServerOf(int camera) const;
    int Servers() const { return static_cast<int>(m_sims.size()); }
    SimProcess& Sim(int server) { return *m_sims[static_cast<std::size_t>(server)]; }
    DialogCameraViewManager& Manager() { return *m_manager; }
    // Pictures the camera's window has taken, and when the last came (the
    // clock's epoch before any); counted in the GUI thread.
    int Pictures(int camera) const;
    Clock::time_point LastPicture(int camera) const;
    // When its window took its first picture (the clock's epoch before).
    Clock::time_point FirstPicture(int camera) const;
    // The object the counters run in (the GUI thread).
    QObject& Context() { return m_context; }

private:
    struct Counter
    {
        int pictures = 0;
        Clock::time_point first;
        Clock::time_point last;
    };

    const int m_camerasPerServer;
    std::vector<std::unique_ptr<SimProcess>> m_sims;
    std::shared_ptr<OrloLinker> m_link;
    std::unique_ptr<DialogCameraViewManager> m_manager;
    std::vector<int> m_cameras;
    std::map<int, Counter> m_counters;
    QObject m_context;
};

} // namespace bench
