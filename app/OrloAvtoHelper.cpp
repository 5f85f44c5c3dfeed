/*
 * Polls the servers on its own thread, filters their event texts and turns plate recognitions into
 * a short queue that another thread empties. A text passes AcceptServerEvent, goes to the sink if
 * one is set, and then to ParseEvent, which queues it or ignores it. m_controlMutex orders
 * starting, stopping and setting the sink, while m_queueMutex guards the queue alone. The sink is
 * fixed before the thread starts, which is why the thread reads it without a lock.
 */
#include "OrloAvtoHelper.h"

#include "platform/DebugOutput.h"
#include "serverlink/IOrloServerManager.h"
#include "utils/OleTime.h"
#include "wire/EventFields.h"
#include "wire/OrloLimits.h"

#include <QString>
#include <QTextCodec>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <regex>

namespace avto {

namespace {

constexpr int kPlateEventType = 4097;
// Inclusive: index 1024 is still queued, and GetNextPlateEvent reports it as camera 1025.
constexpr int kMaxCameraIndex = 1024;
constexpr int kPollMs = 100;

// C atoi rules (leading blanks, an optional sign, the digits up to the first
// other character, 0 when there are none), saturating instead of
// overflowing.
long long Atoi(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        // The test comes before the multiplication, so nothing overflows. At 922337203685477580 a
        // digit 7 still fits and gives exactly LLONG_MAX, while an 8 saturates; further digits
        // then leave the value there. Its negative fits as well.
        value = value > (LLONG_MAX - digit) / 10 ? LLONG_MAX : value * 10 + digit;
    }
    return negative ? -value : value;
}

// A server as the sink names it.
std::string ServerName(const ServerStateInfo& state)
{
    // This string is also the key of the read-back map and of the bookmark, so its form must stay
    // the same in all three uses.
    return state.host + ":" + std::to_string(state.port);
}

// Connected and logged in: its protocol can be read.
bool IsLoggedIn(const ServerStateInfo& state)
{
    return state.state == kStateConnected && !state.loginRefused && !state.loginUnanswered;
}

} // namespace

std::string ExtractTag(const std::string& text, const std::string& name)
{
    return orlo_protocol::ExtractTag(text, name);
}

double ParseEventTime(const std::string& text)
{
    // Static, so the pattern is compiled on the first call and reused after it.
    static const std::regex kPattern("([0-9]+)\\.([0-9]+)\\.([0-9]+) ([0-9]+):([0-9]+):([0-9]+)(\\.([0-9]+))?",
                                     std::regex::ECMAScript);
    std::smatch match;
    if (!std::regex_search(text, match, kPattern))
        return 0;
    // The month is checked before DaysInMonth is called, which therefore gets 1 to 12. Numbers too
    // long for the type saturate in Atoi and fall out at the range checks.
    const long long day = Atoi(match[1]), month = Atoi(match[2]), year = Atoi(match[3]);
    // A time that names no date of the calendar has no defined result: 0.
    if (year < 1400 || year > 10000 || month < 1 || month > 12 || day < 1 ||
        day > utils::DaysInMonth(year, static_cast<int>(month)))
        return 0;
    // Hours, minutes and seconds are added as durations (beyond 23, 59, 59
    // they carry over); the fraction counts milliseconds (".5" adds 5 ms).
    // Values that large are held at a bound that cannot overflow.
    constexpr long long kBound = 1000000000000LL;
    // A missing fraction is an empty string and counts as 0; ".1239" is cut to "123" and adds 123
    // ms.
    const long long hours = std::min(Atoi(match[4]), kBound), minutes = std::min(Atoi(match[5]), kBound),
                    seconds = std::min(Atoi(match[6]), kBound), fraction = Atoi(match[8].str().substr(0, 3));
    // Summed in milliseconds and divided once at the end. "01.01.1970 12:00:00" is day 0 plus
    // 43200000 ms, so the result is half a day past kOleUnixEpoch.
    const double milliseconds =
        static_cast<double>(utils::DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day))) *
            utils::kMsPerDay +
        static_cast<double>(hours) * 3600000.0 + static_cast<double>(minutes) * 60000.0 +
        static_cast<double>(seconds) * 1000.0 + static_cast<double>(fraction);
    return milliseconds / utils::kMsPerDay + utils::kOleUnixEpoch;
}

std::optional<long long> EventCamera(const std::string& text)
{
    const std::string field = ExtractTag(text, "C");
    if (field.empty())
        return std::nullopt;
    // A field that does not start with a number reads as 0, and so names the first camera.
    return Atoi(field);
}

bool AcceptServerEvent(const std::string& text, const ServerStateInfo& state)
{
    const std::optional<long long> camera = EventCamera(text);
    if (!camera)
        return true;
    // The range is 1-based; event texts count cameras from 0.
    const bool possible = *camera >= 0 && *camera < orlo_limits::kCameraIndices;
    const bool known = state.cameraCount > 0;
    // A server with cameras 17..32 may name the indices 16..31: the lower bound drops by one, and
    // the upper one becomes exclusive.
    if (possible && (!known || (*camera >= state.firstCamera - 1 && *camera < state.lastCamera)))
        return true;
    platform::DebugOutput("Dropped an event of " + ServerName(state) + " naming camera index " +
                          std::to_string(*camera) + ", which the server does not carry (its cameras: " +
                          (known ? std::to_string(state.firstCamera) + ".." + std::to_string(state.lastCamera)
                                 : std::string("not known yet")) +
                          ")");
    return false;
}

int CameraStateCode(const CameraStatusInfo& status, bool showDetectorAlarms)
{
    if (status.marked)
        return camera_state::kMarked;
    if (!status.working)
        return camera_state::kNotWorking;
    if (showDetectorAlarms && status.status.motion)
        return camera_state::kInAlarm;
    return camera_state::kWorking;
}

std::string CutToWholeCharacters(const std::string& local, int bytes)
{
    // Text that fits is returned byte for byte, without a trip through the codec.
    if (static_cast<int>(local.size()) <= bytes)
        return local;
    QTextCodec* codec = QTextCodec::codecForLocale();
    const QString text = codec->toUnicode(local.data(), static_cast<int>(local.size()));
    // Whole characters (a surrogate pair counts as one) while they fit.
    std::string cut;
    for (int i = 0; i < text.size();) {
        const int length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray encoded = codec->fromUnicode(text.mid(i, length));
        // Stops before the first character that would not fit, so the result may be shorter than
        // the limit. In UTF-8 with 16 bytes, one digit and eight Cyrillic letters (17 bytes) are
        // cut to the digit and seven letters, 15 bytes.
        if (static_cast<int>(cut.size() + static_cast<std::size_t>(encoded.size())) > bytes)
            break;
        cut.append(encoded.constData(), static_cast<std::size_t>(encoded.size()));
        i += length;
    }
    return cut;
}

OrloAvtoHelper::OrloAvtoHelper(std::shared_ptr<IOrloServerManager> link) : m_link(std::move(link)) {}

OrloAvtoHelper::~OrloAvtoHelper()
{
    // Joins the thread before the members it uses are destroyed.
    std::lock_guard<std::mutex> lock(m_controlMutex);
    if (m_running.load())
        Stop();
    m_running.store(false);
}

void OrloAvtoHelper::SetRunning(bool on)
{
    std::lock_guard<std::mutex> lock(m_controlMutex);
    // Asking for the state already in force changes nothing. That matters when starting, since
    // assigning to a std::thread that is still joinable ends the program.
    if (on && !m_running.load()) {
        // Cleared before the thread starts: a request left from the last stop would end the new
        // loop at its first check.
        m_stopRequest.store(false);
        m_thread = std::thread([this] { PollLoop(); });
    } else if (!on && m_running.load()) {
        Stop();
    }
    m_running.store(on);
}

void OrloAvtoHelper::SetProtocolSink(ProtocolSink sink, ProtocolBookmark bookmark)
{
    std::lock_guard<std::mutex> lock(m_controlMutex);
    if (m_running.load())
        return;
    m_sink = std::move(sink);
    m_bookmark = std::move(bookmark);
}

void OrloAvtoHelper::Stop()
{
    // The caller holds m_controlMutex. The join waits for the round in progress, so the sink and
    // the bookmark must not call SetRunning: they run on the thread being joined.
    m_stopRequest.store(true);
    if (m_thread.joinable())
        m_thread.join();
}

void OrloAvtoHelper::PollLoop()
{
    // Local to the loop, so a restarted poller reads every logged-in server back again, from its
    // bookmark on.
    ReadBackConnections readBack;
    for (;;) {
        // Sleeping comes first, so the continue statements below cannot turn the loop into a busy
        // one while the link is missing or failing.
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        if (m_stopRequest.load())
            return;
        if (!m_link)
            continue;
        std::vector<ServerStateInfo> states;
        if (m_link->GetServerStates(states) != 0)
            continue;
        for (const ServerStateInfo& state : states) {
            const std::string server = m_sink ? ServerName(state) : std::string();
            if (m_sink)
                ReadBackOnce(state, server, readBack);
            // Refused events count towards the limit as well, so a server sending nothing but
            // those still gives way to the next. The flags are tested per event to let a stop take
            // effect in the middle of a server's turn.
            for (int taken = 0; taken < kEventsPerPoll && m_running.load() && !m_stopRequest.load(); ++taken) {
                std::string text;
                if (m_link->GetProtocolEvent(state.handle, text) != 0 || text.empty())
                    break;
                if (!AcceptServerEvent(text, state))
                    continue;
                if (m_sink)
                    m_sink(ProtocolText{state.handle, server, text, -1});
                ParseEvent(text, state.handle);
            }
        }
    }
}

void OrloAvtoHelper::ReadBackOnce(const ServerStateInfo& state, const std::string& server,
                                  ReadBackConnections& readBack)
{
    if (!IsLoggedIn(state)) {
        // Forgetting the server makes its next login count as new, even if it comes back with the
        // same handle.
        readBack.erase(server);
        return;
    }
    const auto it = readBack.find(server);
    if (it != readBack.end() && it->second == state.handle)
        return;
    // Once per connection, whatever the answer: a server that breaks off is
    // seen not connected and read back again when it returns.
    readBack[server] = state.handle;
    // A bookmark of 41 starts the reading at item 42; the -1 for no record starts it at item 0.
    const long long bookmark = m_bookmark ? m_bookmark(server) : -1;
    std::vector<ProtocolItem> items;
    m_link->ReadProtocolItems(state.handle, bookmark + 1, kReadBackLimit, items);
    // These texts go to the sink alone, not to ParseEvent, so old recognitions from the log do not
    // enter the plate queue. PollLoop calls this method only with a sink set, hence no check here.
    for (ProtocolItem& item : items)
        if (AcceptServerEvent(item.text, state))
            m_sink(ProtocolText{state.handle, server, std::move(item.text), item.number});
}

void OrloAvtoHelper::ParseEvent(const std::string& text, int handle)
{
    const std::string t = ExtractTag(text, "T");
    const std::string w = ExtractTag(text, "W");
    const std::string c = ExtractTag(text, "C");
    const std::string s = ExtractTag(text, "S");
    if (w.empty() || Atoi(w) != kPlateEventType)
        return;
    // Kept as long long until the range is checked, so a huge number cannot turn into a valid
    // index when narrowed to int.
    const long long camera = Atoi(c);
    if (camera < 0 || camera > kMaxCameraIndex)
        return;
    PlateEvent event;
    event.handle = handle;
    event.cameraIndex = static_cast<int>(camera);
    event.time = t.empty() ? 0 : ParseEventTime(t);
    event.plate = s;
    std::lock_guard<std::mutex> lock(m_queueMutex);
    // A full queue loses its oldest event, so a slow reader gets the latest ten.
    if (static_cast<int>(m_queue.size()) >= kQueueLimit)
        m_queue.pop_front();
    m_queue.push_back(std::move(event));
}

int OrloAvtoHelper::GetNextPlateEvent(char* plate, int* handle, int* camera, double* time)
{
    PlateEvent event;
    {
        // The lock covers just the removal; cutting and copying the text happen outside it and do
        // not hold up the poll thread.
        std::lock_guard<std::mutex> lock(m_queueMutex);
        if (m_queue.empty())
            return kNoEvent;
        event = std::move(m_queue.front());
        m_queue.pop_front();
    }
    // Any output may be null. The event is off the queue by now, so a value not asked for is lost.
    if (plate) {
        const std::string cut = CutToWholeCharacters(event.plate, kPlateBytes);
        std::memcpy(plate, cut.data(), cut.size());
        plate[cut.size()] = '\0';
    }
    if (handle)
        *handle = event.handle;
    // Back to the 1-based number: index 0 is camera 1.
    if (camera)
        *camera = event.cameraIndex + 1;
    if (time)
        *time = event.time;
    return 0;
}

int OrloAvtoHelper::QueuedEvents() const
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return static_cast<int>(m_queue.size());
}

} // namespace avto
