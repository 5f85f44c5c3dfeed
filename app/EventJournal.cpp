/*
 * Turns protocol texts, server states, motion and stalled pictures into journal events and hands
 * them to a recorder, which Configure makes and replaces. The Follow methods are given the current
 * state again and again; they compare it with what they remember and record only the changes. The
 * recorder's pointer is guarded by a mutex and callers work on a shared copy, so it can be
 * replaced during a call. The remembered states, the settings and the watch list have no lock.
 * Until Configure has run, events are dropped.
 */
#include "EventJournal.h"

#include "app/CameraWindowNotes.h"
#include "app/OrloAvtoHelper.h"
#include "config/LocalText.h"
#include "journal/JournalRecorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QSysInfo>

#include <algorithm>

namespace controller {

namespace {

// Compared with the "W" tag of a protocol text to tell a plate event from the others.
constexpr int kPlateEventType = 4097;
// The highest zero-based index accepted from a text, so camera numbers run from 1 to 1025.
constexpr int kMaxCameraIndex = 1024;

// What the journal says of a server from one tick to the next.
enum ServerCondition : int
{
    kConditionUnknown = 0, // not seen yet, or connecting
    kConditionConnected,
    kConditionRefused,
    kConditionDown,
};

// A field of digits only (no sign, no blanks), or -1.
long long Digits(const std::string& text)
{
    // At most nine digits keep the value below 1,000,000,000, so it also fits the int it is cast
    // to later. "0012" gives 12; "12a" and an empty field give -1.
    if (text.empty() || text.size() > 9)
        return -1;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The texts the journal keeps are written in Russian whatever the program's
// language, so that every station of a shared journal reads and finds the
// same words; the journal's view translates them ("JournalEvent").
QString Text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The texts a server's event gives as plain text: the bytes up to the
// first zero, in the local code page.
QString EventText(const std::string& bytes)
{
    return FromLocal8Bit(std::string(bytes.c_str()));
}

} // namespace

journal::Event ProtocolEvent(const std::string& server, const std::string& text, long long item, qint64 nowMs)
{
    journal::Event event;
    event.server = FromLocal8Bit(server);
    event.protocolItem = item;
    const std::string time = avto::ExtractTag(text, "T");
    const double ole = time.empty() ? 0 : avto::ParseEventTime(time);
    // A missing or unreadable time falls back to the time of receipt, so the event still has a
    // place in the journal.
    event.timeMs = ole > 0 ? journal::OleDateToMs(ole) : nowMs;
    // The text counts cameras from 0 and the journal from 1: "4" becomes camera 5. An index that
    // is missing, malformed or above the limit leaves event.camera at its default.
    const long long index = Digits(avto::ExtractTag(text, "C"));
    if (index >= 0 && index <= kMaxCameraIndex)
        event.camera = static_cast<int>(index) + 1;
    const std::string plate = avto::ExtractTag(text, "S");
    // All three conditions are needed. A plate event without a usable camera or without a plate
    // falls through to Other and keeps its whole text.
    if (Digits(avto::ExtractTag(text, "W")) == kPlateEventType && event.camera > 0 && !plate.empty()) {
        event.kind = journal::EventKind::Plate;
        event.plate = EventText(plate);
        return event;
    }
    event.kind = journal::EventKind::Other;
    event.text = EventText(text);
    return event;
}

// FollowServers uses this name both in its events and as the key of m_serverConditions, so two
// ports of one host are followed separately.
QString JournalServerName(const std::string& host, int port)
{
    return FromLocal8Bit(host) + QLatin1Char(':') + QString::number(port);
}

EventJournal::EventJournal(QString dataFolder, QObject* parent)
    : QObject(parent), m_dataFolder(std::move(dataFolder)), m_clock(journal::NowMs)
{
}

// The clock stamps the events made by Observed; RecordProtocolText reads journal::NowMs itself.
void EventJournal::SetClock(std::function<qint64()> clock)
{
    m_clock = std::move(clock);
}

EventJournal::~EventJournal()
{
    std::shared_ptr<journal::Recorder> recorder;
    {
        std::lock_guard<std::mutex> lock(m_recorderMutex);
        // Swapped out under the lock but released after it, so no caller of CurrentRecorder waits
        // while the recorder shuts down. From here on callers get null and their events are
        // dropped.
        recorder.swap(m_recorder);
    }
    // Written out (as far as the store takes it) before the program goes.
    recorder.reset();
}

// Returns true only when the store itself is new or different. A changed station or retention also
// replaces the recorder but returns false, so the result does not tell whether a new recorder was
// made.
bool EventJournal::Configure(const JournalSettings& settings)
{
    journal::StoreConfig store;
    // Any other value, an unknown one included, selects the SQLite file in the data folder.
    if (settings.Store == "postgresql") {
        store.kind = journal::StoreConfig::Kind::Postgresql;
        store.host = FromLocal8Bit(settings.Host);
        store.port = settings.Port;
        store.database = FromLocal8Bit(settings.Database);
        store.user = FromLocal8Bit(settings.User);
        store.password = FromLocal8Bit(settings.Password);
    } else {
        store.sqlitePath = QDir(m_dataFolder).filePath(QStringLiteral("journal.sqlite"));
    }
    QString station = FromLocal8Bit(settings.Station);
    if (station.isEmpty())
        station = QSysInfo::machineHostName();

    // Rebuilt before the early return below, so an edited watch list takes effect without
    // reopening the store. Entries are keyed by journal::PlateKey, as WatchedPlate looks them up;
    // of two with the same key the later note stays, and an empty key is skipped.
    m_watchList.clear();
    for (const ::WatchedPlate& plate : settings.WatchList) {
        const QString key = journal::PlateKey(FromLocal8Bit(plate.Plate));
        if (!key.isEmpty())
            m_watchList[key] = FromLocal8Bit(plate.Note);
    }

    const bool storeChanged = !CurrentRecorder() || store.kind != m_store.kind ||
                              store.sqlitePath != m_store.sqlitePath || store.host != m_store.host ||
                              store.port != m_store.port || store.database != m_store.database ||
                              store.user != m_store.user || store.password != m_store.password;
    // Must be worked out before m_settings, m_store and m_station are overwritten, since it
    // compares against their old values.
    const bool reopen = storeChanged || station != m_station || settings.RetentionDays != m_settings.RetentionDays;
    m_settings = settings;
    if (!reopen)
        return false;
    m_store = store;
    m_station = station;
    // Word from a recorder already replaced is not the journal's any more.
    const int generation = ++m_generation;
    // The queued call moves the report to this object's thread, where m_generation can be read and
    // signals emitted, whichever thread the recorder reports from. For example, a report of
    // generation 1 still queued when Configure raises the count to 2 finds 1 != 2 and is ignored.
    // With this object as the context, a queued call is dropped once the object is destroyed.
    auto status = [this, generation](bool available, const QString& problem, const QString& notice) {
        QMetaObject::invokeMethod(
            this,
            [this, generation, available, problem, notice] {
                if (generation == m_generation)
                    StoreStatus(available, problem, notice);
            },
            Qt::QueuedConnection);
    };
    auto recorder = std::make_shared<journal::Recorder>(store, station, settings.RetentionDays, status);
    // Declared outside the locked block, so the replaced recorder is let go after the mutex is
    // free, at the end of the function. The new one is already built by then, leaving no moment
    // without a recorder.
    std::shared_ptr<journal::Recorder> old;
    {
        std::lock_guard<std::mutex> lock(m_recorderMutex);
        old = std::exchange(m_recorder, std::move(recorder));
    }
    // A store that works again says so through its recorder; a problem of
    // the store left behind is no longer the journal's.
    if (storeChanged && !m_problem.isEmpty()) {
        m_problem.clear();
        emit ProblemChanged(m_problem);
    }
    return storeChanged;
}

journal::StoreConfig EventJournal::Store() const
{
    return m_store;
}

QString EventJournal::Station() const
{
    return m_station;
}

// The returned copy keeps the recorder alive for the caller even if Configure or the destructor
// drops it meanwhile. Callers should take it once and test it, not call this twice.
std::shared_ptr<journal::Recorder> EventJournal::CurrentRecorder() const
{
    std::lock_guard<std::mutex> lock(m_recorderMutex);
    return m_recorder;
}

void EventJournal::StoreStatus(bool available, const QString& problem, const QString& notice)
{
    const QString text =
        available ? QString() : QCoreApplication::translate("EventJournal", "Журнал недоступен: ") + problem;
    // A notice is passed on every time, even when the problem is unchanged; a problem is announced
    // only when its text differs from the last. An available store gives an empty text, which
    // clears the problem.
    if (!notice.isEmpty())
        emit NoticeGiven(notice);
    if (text == m_problem)
        return;
    m_problem = text;
    emit ProblemChanged(text);
}

void EventJournal::RecordProtocolText(const std::string& server, const std::string& text, long long item)
{
    if (const auto recorder = CurrentRecorder())
        recorder->Record(ProtocolEvent(server, text, item, journal::NowMs()));
}

long long EventJournal::ProtocolBookmark(const std::string& server) const
{
    const auto recorder = CurrentRecorder();
    // The server's name is converted just as ProtocolEvent converts it for event.server, so the
    // bookmark is asked for under the name the events were recorded with. -1 is the answer when
    // there is no recorder.
    return recorder ? recorder->ProtocolBookmark(FromLocal8Bit(server)) : -1;
}

void EventJournal::Record(journal::Event event)
{
    if (const auto recorder = CurrentRecorder())
        recorder->Record(std::move(event));
}

journal::Event EventJournal::Observed(journal::EventKind kind, const QString& server, int camera,
                                      const QString& text) const
{
    journal::Event event;
    event.timeMs = m_clock();
    event.server = server;
    event.camera = camera;
    event.kind = kind;
    event.text = text;
    return event;
}

void EventJournal::FollowServers(const std::vector<ServerStateInfo>& states)
{
    for (const ServerStateInfo& s : states) {
        const QString server = JournalServerName(s.host, s.port);
        // The order of the tests matters: a refused or unanswered login outweighs the link's
        // state, so a server that is connected but refused our login counts as refused. A
        // connecting state, or one whose text is empty, stays unknown.
        int condition = kConditionUnknown;
        if (s.loginRefused)
            condition = kConditionRefused;
        else if (s.loginUnanswered)
            condition = kConditionDown;
        else if (s.state == kStateConnected)
            condition = kConditionConnected;
        else if (*ConnectionStateSource(s.state) && s.state != kStateConnecting)
            condition = kConditionDown;
        // A server seen for the first time gets 0 here, which is kConditionUnknown, so its first
        // known condition is recorded.
        int& last = m_serverConditions[server];
        // Unknown is skipped without being stored. A server going connected, connecting, connected
        // is therefore recorded once, while connected, down, connected gives three events.
        if (condition == kConditionUnknown || condition == last)
            continue;
        last = condition;
        switch (condition) {
        case kConditionConnected:
            Record(Observed(journal::EventKind::ServerConnected, server, 0, Text(ConnectionStateSource(s.state))));
            break;
        case kConditionRefused:
            Record(Observed(journal::EventKind::LoginRefused, server, 0, Text(ServerStateSource(s))));
            break;
        // Only kConditionDown gets here, as unknown was skipped above.
        default: Record(Observed(journal::EventKind::ServerDisconnected, server, 0, Text(ServerStateSource(s)))); break;
        }
    }
}

// Compares the cameras now in motion with m_alarms. If 3 and 7 were in alarm and this tick reports
// 7 and 9, then began is {9} and ended is {3}. A camera listed twice begins once and stays in
// alarm while either entry reports motion.
MotionChanges EventJournal::FollowMotion(const std::vector<CameraStatusInfo>& statuses,
                                         const std::vector<ServerStateInfo>& states)
{
    MotionChanges changes;
    std::set<int> inAlarm;
    for (const CameraStatusInfo& status : statuses) {
        // A camera that is no longer present, or missing from the list, is not put in inAlarm, so
        // its alarm ends below just as when motion stops.
        if (!status.status.motion || !status.present)
            continue;
        const int camera = status.camera;
        inAlarm.insert(camera);
        if (m_alarms.count(camera))
            continue;
        // The server that reported it, else the connected one carrying it.
        auto server = std::find_if(states.begin(), states.end(),
                                   [&](const ServerStateInfo& s) { return s.handle == status.handle; });
        if (server == states.end())
            server = std::find_if(states.begin(), states.end(), [camera](const ServerStateInfo& s) {
                return s.state == kStateConnected && Carries(s.firstCamera, s.lastCamera, camera);
            });
        // With no matching server the alarm is still recorded, under an empty server name.
        const QString name = server != states.end() ? JournalServerName(server->host, server->port) : QString();
        journal::Event event = Observed(journal::EventKind::MotionBegins, name, camera,
                                        Text(QT_TRANSLATE_NOOP("JournalEvent", "Тревога детектора движения")));
        // The beginning is kept whole: AlarmInProgress returns it, and the end takes its server
        // from it, even if that server has since left the states.
        m_alarms[camera] = event;
        Record(event);
        changes.began.push_back(camera);
    }
    for (auto it = m_alarms.begin(); it != m_alarms.end();) {
        if (inAlarm.count(it->first)) {
            ++it;
            continue;
        }
        Record(Observed(journal::EventKind::MotionEnds, it->second.server, it->first,
                        Text(QT_TRANSLATE_NOOP("JournalEvent", "Тревога закончилась"))));
        changes.ended.push_back(it->first);
        // erase() gives the next element, so the iterator is advanced by hand only for alarms that
        // go on.
        it = m_alarms.erase(it);
    }
    return changes;
}

void EventJournal::FollowPictures(int camera, const QString& server, bool stale, double lastPictureTime)
{
    const bool wasStale = m_stalled.count(camera) != 0;
    // A camera not in m_stalled counts as having pictures, so a first call with stale false
    // records nothing.
    if (stale == wasStale)
        return;
    if (stale) {
        m_stalled.insert(camera);
        journal::Event event = Observed(journal::EventKind::PicturesStop, server, camera,
                                        Text(QT_TRANSLATE_NOOP("JournalEvent", "Нет видео")));
        // The stop is dated to the last picture, not to when it was noticed: a last picture at
        // 12:00:00 found stale at 12:00:10 is recorded as 12:00:00. Without a known picture time
        // the clock's time stays.
        if (lastPictureTime > 0)
            event.timeMs = journal::OleDateToMs(lastPictureTime);
        Record(event);
    } else {
        m_stalled.erase(camera);
        Record(Observed(journal::EventKind::PicturesResume, server, camera,
                        Text(QT_TRANSLATE_NOOP("JournalEvent", "Видео возобновлено"))));
    }
}

std::optional<journal::Event> EventJournal::AlarmInProgress(int camera) const
{
    const auto it = m_alarms.find(camera);
    if (it == m_alarms.end())
        return std::nullopt;
    return it->second;
}

void EventJournal::Acknowledge(const journal::Event& identity)
{
    if (const auto recorder = CurrentRecorder())
        recorder->Acknowledge(identity);
}

// False means either that there is no recorder or that its own flush returned false.
bool EventJournal::Flush(int timeoutMs)
{
    const auto recorder = CurrentRecorder();
    return recorder && recorder->Flush(timeoutMs);
}

// An empty optional means the plate is not on the list; a listed plate without a note gives an
// empty string, so test the optional and not the text.
std::optional<QString> EventJournal::WatchedPlate(const QString& plate) const
{
    const auto it = m_watchList.find(journal::PlateKey(plate));
    if (it == m_watchList.end())
        return std::nullopt;
    return it->second;
}

} // namespace controller
