#pragma once

#include "config/GeneralSettings.h"
#include "journal/JournalStore.h"
#include "serverlink/IOrloServerManager.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace journal {
class Recorder;
}

namespace controller {

// A protocol event text of a server as a journal event: a plate
// recognition (type 4097 with a camera and a plate) or any other event,
// kept with its text as it came. The event's own time when it carries
// one, else nowMs. item is its protocol item number when read back.
journal::Event ProtocolEvent(const std::string& server, const std::string& text, long long item, qint64 nowMs);

// The cameras whose motion alarm began, and ended, since the last look.
struct MotionChanges
{
    std::vector<int> began;
    std::vector<int> ended;
};

// "host:port", the journal's name of a server.
QString JournalServerName(const std::string& host, int port);

// The program's side of the event journal: turns what the program learns
// into journal events (protocol texts from the plate poller's thread; state
// changes that the status tick sees) and hands them to the recorder, which
// writes them on a thread of its own. Keeps the plate watch list.
class EventJournal : public QObject
{
    Q_OBJECT

public:
    // The journal's file lives in dataFolder unless the settings name a
    // shared database.
    explicit EventJournal(QString dataFolder, QObject* parent = nullptr);
    ~EventJournal() override;

    // The clock observed events are timed by (journal milliseconds); the
    // station's own unless set, as tests do.
    void SetClock(std::function<qint64()> clock);

    // Where and how the journal is kept; a changed store reopens it (true
    // then: what reads the journal must follow).
    bool Configure(const JournalSettings& settings);
    journal::StoreConfig Store() const;
    QString Station() const;
    // Why the journal cannot be written ("Журнал недоступен: …"), or empty.
    QString Problem() const { return m_problem; }

    // Any thread: a protocol event text of a server.
    void RecordProtocolText(const std::string& server, const std::string& text, long long item);
    // Any thread: the highest protocol item of the server already kept.
    long long ProtocolBookmark(const std::string& server) const;

    // GUI thread, from the status tick. Servers connecting, refusing the
    // password, going down (their state text) and coming back.
    void FollowServers(const std::vector<ServerStateInfo>& states);
    // Motion alarms beginning and ending.
    MotionChanges FollowMotion(const std::vector<CameraStatusInfo>& statuses,
                               const std::vector<ServerStateInfo>& states);
    // A camera window's live picture stopped (lastPictureTime: OLE date of
    // the last picture) or came again; server is the window's server.
    void FollowPictures(int camera, const QString& server, bool stale, double lastPictureTime);
    // Any event the program made itself.
    void Record(journal::Event event);

    // The identity of the camera's motion alarm in progress, if any.
    std::optional<journal::Event> AlarmInProgress(int camera) const;
    // Records the acknowledgement of an event by this station.
    void Acknowledge(const journal::Event& identity);

    // Waits until what was recorded so far is written (or the store is
    // found unreachable); true when written.
    bool Flush(int timeoutMs);

    // The note of a plate on the watch list (matched through the folded
    // key), or nothing.
    std::optional<QString> WatchedPlate(const QString& plate) const;
    bool WatchSound() const { return m_settings.WatchSound != 0; }

signals:
    // The journal's state changed: empty when it works.
    void ProblemChanged(const QString& problem);
    // Something the operator should read once (a damaged file kept aside).
    void NoticeGiven(const QString& notice);

private:
    std::shared_ptr<journal::Recorder> CurrentRecorder() const;
    void StoreStatus(bool available, const QString& problem, const QString& notice);
    journal::Event Observed(journal::EventKind kind, const QString& server, int camera, const QString& text) const;

    QString m_dataFolder;
    std::function<qint64()> m_clock;
    JournalSettings m_settings;
    journal::StoreConfig m_store;
    QString m_station;
    mutable std::mutex m_recorderMutex;
    std::shared_ptr<journal::Recorder> m_recorder;
    QString m_problem;
    int m_generation = 0; // of the recorder, GUI thread
    // GUI thread: what the tick saw last.
    std::map<QString, int> m_serverConditions; // by journal server name
    std::map<int, journal::Event> m_alarms;    // motion alarms in progress, by camera
    std::set<int> m_stalled;                   // cameras whose pictures stopped
    std::map<QString, QString> m_watchList;    // folded plate -> note
};

} // namespace controller
