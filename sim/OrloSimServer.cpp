/*
 * Serves a binary request protocol over TCP on a pool of io threads, with faults that can be
 * switched on while it runs. BringUp listens, AcceptLoop wraps each accepted socket in a Session,
 * and the session reads one request, has OnRequest fill a reply and writes it before reading the
 * next. Handlers registered by command do the answering, and reply hooks may alter the result. The
 * shared state sits in Impl behind one mutex, apart from a few atomics. TakeDown drops listener
 * and connections but leaves the threads for another Start, while Stop ends them too.
 */
#include "OrloSimServer.h"

#include "sim/ArchiveFaults.h"
#include "sim/Commands.h"
#include "sim/ConfigStore.h"
#include "sim/LiveStreams.h"
#include "sim/Recording.h"
#include "sim/ReplyFaults.h"
#include "utils/OleTime.h"
#include "wire/OrloRecords.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/io_context_strand.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <deque>
#include <limits>
#include <optional>
#include <set>
#include <thread>

namespace sim {

using boost::asio::ip::tcp;
using orlo_protocol::Header;

namespace {

// Requests larger than this are not served (the connection is closed).
constexpr std::uint32_t kMaxRequest = 16 * 1024 * 1024;

// One counter for all servers in the process, so two sessions never share a number, whichever
// server they belong to.
std::uint64_t NextSessionId()
{
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

} // namespace

// The length in the header needs no care here: Dispatch works it out from the finished payload.
void Reply::Append(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    payload.insert(payload.end(), bytes, bytes + size);
}

// One connection, handled as a chain of asynchronous steps. Each pending step holds a shared
// pointer to the session and so keeps it alive; when no step is started and the server has let go
// of it, the session is destroyed and its socket closes. The steps run on m_strand, one after
// another, so the request and output buffers need no lock.
class OrloSimServer::Session : public std::enable_shared_from_this<Session>
{
public:
    Session(OrloSimServer& server, boost::asio::io_context& io, tcp::socket socket)
        : m_server(server), m_socket(std::move(socket)), m_strand(io), m_timer(io), m_id(NextSessionId())
    {
    }

    // Separate from the constructor because shared_from_this works only once a shared_ptr owns the
    // session.
    void Start() { ReadHeader(); }

    // Closes the socket at once; only when no io thread runs.
    void CloseNow()
    {
        // The overload with an error code does not throw when the socket is closed already.
        boost::system::error_code ignored;
        m_socket.close(ignored);
    }

    // Callable from any thread: the work is posted to the strand so that it does not touch the
    // socket alongside a running step. A pending read, write or wait then finishes with an error
    // and leads to Ended.
    void Close()
    {
        auto self = shared_from_this();
        boost::asio::post(m_strand, [self] {
            boost::system::error_code ignored;
            self->m_timer.cancel();
            self->m_socket.shutdown(tcp::socket::shutdown_both, ignored);
            self->m_socket.close(ignored);
        });
    }

private:
    // Completes with a whole header or an error; a client that hangs up between requests ends the
    // session here.
    void ReadHeader()
    {
        auto self = shared_from_this();
        boost::asio::async_read(m_socket, boost::asio::buffer(m_headerBytes),
                                boost::asio::bind_executor(m_strand, [self](boost::system::error_code ec, std::size_t) {
                                    if (ec)
                                        return self->Ended();
                                    self->OnHeader();
                                }));
    }

    void OnHeader()
    {
        const Header header = orlo_protocol::Decode(m_headerBytes.data());
        // The length counts the header too. A smaller value would make the subtraction below wrap
        // around to a huge size, and the upper limit bounds what one request can allocate.
        if (header.length < orlo_protocol::kHeaderSize || header.length > kMaxRequest)
            return Ended();
        m_request.header = header;
        m_request.connection = m_id;
        // The header bytes stay in front of the body, so offsets into bytes count from the start
        // of the request.
        m_request.bytes.assign(m_headerBytes.begin(), m_headerBytes.end());
        const std::size_t rest = header.length - orlo_protocol::kHeaderSize;
        if (rest == 0)
            return Dispatch();
        // Resize before taking the buffer address below, as growing may move the bytes.
        m_request.bytes.resize(header.length);
        auto self = shared_from_this();
        boost::asio::async_read(m_socket,
                                boost::asio::buffer(m_request.bytes.data() + orlo_protocol::kHeaderSize, rest),
                                boost::asio::bind_executor(m_strand, [self](boost::system::error_code ec, std::size_t) {
                                    if (ec)
                                        return self->Ended();
                                    self->Dispatch();
                                }));
    }

    // Command and target are filled in before the handler runs, so it may still change them; magic
    // and length are set afterwards, when the payload is final.
    void Dispatch()
    {
        Reply reply;
        reply.header.command = m_request.header.command;
        reply.header.target = m_request.header.target;
        m_server.OnRequest(m_request, reply);
        // Read once, so that a fault switched meanwhile does not mix two behaviours within one
        // reply.
        const Fault fault = m_server.CurrentFault();
        // The request has been counted and handled even though the client gets no answer, and the
        // connection goes on with the next one.
        if (!reply.send || fault == Fault::Stall)
            return ReadHeader();

        reply.header.magic = orlo_protocol::kMagic;
        reply.header.length = static_cast<std::uint32_t>(orlo_protocol::kHeaderSize + reply.payload.size());
        // Comes after magic and length are set and before encoding, so its changes reach the wire.
        SpoilReplyHeader(fault, reply);
        // Cuts the buffer back to the header, which drops the previous reply.
        m_out.resize(orlo_protocol::kHeaderSize);
        orlo_protocol::Encode(reply.header, m_out.data());
        m_out.insert(m_out.end(), reply.payload.begin(), reply.payload.end());
        // These bytes follow the payload without being counted in the length set above.
        m_out.insert(m_out.end(), reply.trailing.begin(), reply.trailing.end());
        const bool closeAfter = fault == Fault::CloseMidReply;
        // Sends the first half, 50 bytes of a 100-byte reply, and closes after the write.
        if (closeAfter)
            m_out.resize(std::max<std::size_t>(m_out.size() / 2, 1));
        if (fault == Fault::Drip)
            return Drip(0);

        // The write refers to m_out itself, which must not change until it completes. It does not,
        // because the next request is read only from the completion handler.
        auto self = shared_from_this();
        boost::asio::async_write(
            m_socket, boost::asio::buffer(m_out),
            boost::asio::bind_executor(m_strand, [self, closeAfter](boost::system::error_code ec, std::size_t) {
                if (ec || closeAfter) {
                    boost::system::error_code ignored;
                    self->m_socket.close(ignored);
                    return self->Ended();
                }
                self->ReadHeader();
            }));
    }

    // Writes the reply from byte `from` on, one byte per drip interval.
    void Drip(std::size_t from)
    {
        // All bytes are out, so the session returns to reading requests.
        if (from >= m_out.size())
            return ReadHeader();
        auto self = shared_from_this();
        boost::asio::async_write(
            m_socket, boost::asio::buffer(m_out.data() + from, 1),
            boost::asio::bind_executor(m_strand, [self, from](boost::system::error_code ec, std::size_t) {
                if (ec)
                    return self->Ended();
                // The interval is read again for each byte, so a change acts in the middle of a
                // reply. At 1000 ms a 100-byte reply takes about 100 seconds, as a wait follows
                // the last byte too.
                self->m_timer.expires_after(std::chrono::milliseconds(self->m_server.DripIntervalMs()));
                self->m_timer.async_wait(
                    boost::asio::bind_executor(self->m_strand, [self, from](boost::system::error_code waited) {
                        // Close cancels the timer, which arrives here as an error.
                        if (waited)
                            return self->Ended();
                        self->Drip(from + 1);
                    }));
            }));
    }

    // Defined below Impl, because it needs the complete type.
    void Ended();

    // Must outlive the running steps; Stop joins the io threads before the server is destroyed.
    OrloSimServer& m_server;
    tcp::socket m_socket;
    boost::asio::io_context::strand m_strand;
    boost::asio::steady_timer m_timer;
    std::uint64_t m_id;
    std::array<std::uint8_t, orlo_protocol::kHeaderSize> m_headerBytes{};
    ReceivedRequest m_request;
    std::vector<std::uint8_t> m_out;
};

// The io context is declared first and so destroyed last, after the acceptor and the sessions
// whose sockets belong to it.
struct OrloSimServer::Impl
{
    boost::asio::io_context io;
    // Keeps io.run from returning while nothing is pending, for instance between TakeDown and the
    // next BringUp.
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work;
    std::vector<std::thread> threads;
    std::shared_ptr<tcp::acceptor> acceptor;
    // The configured port until listening succeeds, then the real one. With 0 configured, a server
    // taken down thus comes back on the port it had before.
    int port = 0;
    // Whether the server is meant to serve; it is also true while RefuseConnections keeps it from
    // listening.
    bool up = false;

    // Guards the members below except the atomics, and also port, up and acceptor above. It is not
    // recursive: code called with it held must not call server methods that lock it.
    mutable std::mutex mutex;
    std::vector<CameraState> cameras;
    std::map<std::uint16_t, Handler> handlers;
    std::map<std::uint16_t, ReplyHook> hooks;
    std::map<std::uint16_t, int> counts;
    std::map<std::uint16_t, ReceivedRequest> last;
    std::string lastLogin;
    // Owns the connections in service; Ended and TakeDown take them out.
    std::set<std::shared_ptr<Session>> sessions;
    // Also finds sessions that have left the set but are kept alive by a pending step, so that
    // Stop can close them.
    std::vector<std::weak_ptr<Session>> allSessions;
    // Atomic because sessions read it for each request without taking the mutex.
    std::atomic<Fault> fault{Fault::None};
    std::atomic<int> dripIntervalMs{1000};
    // The steady clock's count until which live pictures are held back
    // (0: not held back, the largest count: until told otherwise).
    std::atomic<std::int64_t> stallUntil{0};
    // Texts waiting for TakeEvent. The history below has its own copy, so taking an event does not
    // shorten the log.
    std::deque<std::string> events;
    // The protocol log and the number of its oldest text.
    std::deque<std::string> history;
    long long historyStart = 0;
    std::map<int, PtzState> ptz;
    ConfigStore config;
};

// Harmless when repeated or after TakeDown has emptied the set, as erasing an absent session does
// nothing. The calling step still holds a shared pointer, so the session is not destroyed in here.
void OrloSimServer::Session::Ended()
{
    std::lock_guard<std::mutex> lock(m_server.m_impl->mutex);
    m_server.m_impl->sessions.erase(shared_from_this());
}

// The recording asks for a camera's frame rate through a raw pointer to the streams, so m_streams
// must exist whenever the recording calls it.
OrloSimServer::OrloSimServer(ServerConfig config)
    : m_config(std::move(config)), m_streams(std::make_unique<LiveStreams>()),
      m_recording(std::make_unique<Recording>(
          utils::OleNow(), [streams = m_streams.get()](int camera) { return streams->Config(camera).fps; })),
      m_archiveFaults(std::make_unique<ArchiveFaults>()), m_impl(std::make_unique<Impl>())
{
    m_config.cameraCount = std::clamp(m_config.cameraCount, 0, orlo_limits::kCamerasPerServer);
    // With at least one item, QueueEvent always keeps the newest text.
    m_config.protocolItems = std::max(m_config.protocolItems, 1);
    m_impl->cameras.resize(static_cast<std::size_t>(m_config.cameraCount));
    // Names go on from the server's first camera: with firstCamera 16, index 0 becomes "Camera
    // 17".
    for (int i = 0; i < m_config.cameraCount; ++i)
        m_impl->cameras[static_cast<std::size_t>(i)].name = "Camera " + std::to_string(m_config.firstCamera + i + 1);
    m_impl->port = m_config.port;
    // The installers get the server itself, so they run after cameras and port are in place.
    InstallBaseCommands(*this);
    InstallLiveCommands(*this);
    InstallEventCommands(*this);
    InstallConfigCommands(*this);
    InstallArchiveCommands(*this);
}

void OrloSimServer::SetStream(int index, const StreamConfig& config)
{
    m_streams->SetConfig(index, config);
}

OrloSimServer::~OrloSimServer()
{
    // The io threads use this object and must be joined first; destroying a joinable std::thread
    // would also end the process.
    Stop();
}

namespace {

void AcceptLoop(const std::shared_ptr<tcp::acceptor>& acceptor, boost::asio::io_context& io,
                const std::function<void(tcp::socket)>& onAccepted);

} // namespace

// With threads already running, after TakeDown or a failed start, it only tries to listen again.
bool OrloSimServer::Start()
{
    if (!m_impl->threads.empty())
        return BringUp();
    // A stopped io context returns from run at once until it is restarted, so a Start after Stop
    // depends on this.
    m_impl->io.restart();
    // Must come before the threads start, or run could find no work and return.
    m_impl->work.emplace(m_impl->io.get_executor());
    for (int i = 0; i < std::max(1, m_config.ioThreads); ++i)
        m_impl->threads.emplace_back([this] { m_impl->io.run(); });
    return BringUp();
}

// Must not be called from an io thread, which would then join itself. Handlers, cameras and counts
// are kept for a later Start.
void OrloSimServer::Stop()
{
    if (m_impl->threads.empty())
        return;
    TakeDown();
    m_impl->work.reset();
    // May leave the closings that TakeDown posted undone, which is why the sessions left over are
    // closed directly further down.
    m_impl->io.stop();
    for (std::thread& t : m_impl->threads)
        t.join();
    m_impl->threads.clear();
    // No io thread runs now: close whatever connection is still open.
    std::vector<std::weak_ptr<Session>> all;
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        m_impl->sessions.clear();
        all.swap(m_impl->allSessions);
    }
    for (const auto& weak : all)
        if (auto session = weak.lock())
            session->CloseNow();
}

// With port 0 configured this is 0 until the server first listens.
int OrloSimServer::Port() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->port;
}

bool OrloSimServer::IsUp() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->up;
}

// Gives false, and leaves the server down, when the address is invalid or the port cannot be
// listened on. Gives true when it is already up.
bool OrloSimServer::BringUp()
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    if (m_impl->up)
        return true;
    m_impl->up = true;
    // Up, but without a listener; SetFault opens one when this fault is lifted.
    if (m_impl->fault.load() == Fault::RefuseConnections)
        return true;
    boost::system::error_code ec;
    // The acceptor's work (accepting, and closing it when taken down) runs
    // on a strand of its own: the io threads never touch it at once.
    auto acceptor = std::make_shared<tcp::acceptor>(boost::asio::make_strand(m_impl->io));
    const tcp::endpoint endpoint(boost::asio::ip::make_address(m_config.address, ec),
                                 static_cast<unsigned short>(m_impl->port));
    if (ec) {
        m_impl->up = false;
        return false;
    }
    acceptor->open(endpoint.protocol(), ec);
    // Lets the port be bound again soon after TakeDown, while old connections on it are still
    // winding down.
    if (!ec)
        acceptor->set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec)
        acceptor->bind(endpoint, ec);
    if (!ec)
        acceptor->listen(boost::asio::socket_base::max_listen_connections, ec);
    if (ec) {
        m_impl->up = false;
        return false;
    }
    // Replaces a configured 0 by the port the system chose.
    m_impl->port = acceptor->local_endpoint().port();
    m_impl->acceptor = acceptor;
    // Only begins an asynchronous accept, so the callback does not run inside this call, where it
    // would wait for the mutex held here.
    AcceptLoop(acceptor, m_impl->io, [this](tcp::socket socket) {
        auto session = std::make_shared<Session>(*this, m_impl->io, std::move(socket));
        {
            std::lock_guard<std::mutex> lock(m_impl->mutex);
            // TakeDown has already swapped out the sessions, so one added now would miss being
            // closed. Returning destroys it and closes its socket.
            if (!m_impl->up)
                return; // accepted just as the server went down
            m_impl->sessions.insert(session);
            // Without this the list would grow by one entry for each connection ever made.
            m_impl->allSessions.erase(std::remove_if(m_impl->allSessions.begin(), m_impl->allSessions.end(),
                                                     [](const auto& w) { return w.expired(); }),
                                      m_impl->allSessions.end());
            m_impl->allSessions.push_back(session);
        }
        // Runs after the session is in the set, so that Ended finds it there to remove.
        session->Start();
    });
    return true;
}

// Leaves the io threads running, so BringUp can listen again later. The sessions are swapped out
// under the lock and closed after it is released.
void OrloSimServer::TakeDown()
{
    std::set<std::shared_ptr<Session>> sessions;
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        m_impl->up = false;
        if (m_impl->acceptor) {
            // Closed on the acceptor's strand, where the pending accept runs.
            std::shared_ptr<tcp::acceptor> acceptor = std::move(m_impl->acceptor);
            boost::asio::post(acceptor->get_executor(), [acceptor] {
                boost::system::error_code ignored;
                acceptor->close(ignored);
            });
        }
        sessions.swap(m_impl->sessions);
    }
    for (const auto& session : sessions)
        session->Close();
}

void OrloSimServer::SetFault(Fault fault)
{
    // The exchange yields the former fault in the same step; setting the same fault again changes
    // nothing.
    const Fault before = m_impl->fault.exchange(fault);
    if (before == fault)
        return;
    // Refusing means not listening; the connections already made stay.
    if (fault == Fault::RefuseConnections || before == Fault::RefuseConnections) {
        bool up;
        {
            std::lock_guard<std::mutex> lock(m_impl->mutex);
            up = m_impl->up;
        }
        // A server that is down just remembers the fault, and BringUp looks at it next time.
        if (!up)
            return;
        if (fault == Fault::RefuseConnections) {
            std::lock_guard<std::mutex> lock(m_impl->mutex);
            if (m_impl->acceptor) {
                std::shared_ptr<tcp::acceptor> acceptor = std::move(m_impl->acceptor);
                boost::asio::post(m_impl->io, [acceptor] {
                    boost::system::error_code ignored;
                    acceptor->close(ignored);
                });
            }
        } else {
            {
                // BringUp does nothing while up is true, so the flag is cleared to make it open
                // the listener again.
                std::lock_guard<std::mutex> lock(m_impl->mutex);
                m_impl->up = false;
            }
            BringUp();
        }
    }
}

ArchiveFaults& OrloSimServer::BadArchive()
{
    return *m_archiveFaults;
}

const ArchiveFaults& OrloSimServer::BadArchive() const
{
    return *m_archiveFaults;
}

Fault OrloSimServer::CurrentFault() const
{
    return m_impl->fault.load();
}

void OrloSimServer::SetDripIntervalMs(int ms)
{
    m_impl->dripIntervalMs.store(std::max(ms, 1));
}

int OrloSimServer::DripIntervalMs() const
{
    return m_impl->dripIntervalMs.load();
}

// A positive duration runs out by itself, zero ends the hold at once, and a negative one holds
// until the next call.
void OrloSimServer::StallLivePictures(std::chrono::milliseconds duration)
{
    using Clock = std::chrono::steady_clock;
    std::int64_t until = 0;
    if (duration.count() < 0)
        until = std::numeric_limits<std::int64_t>::max();
    else if (duration.count() > 0)
        until = (Clock::now() + duration).time_since_epoch().count();
    m_impl->stallUntil.store(until);
}

bool OrloSimServer::LivePicturesStalled() const
{
    const std::int64_t until = m_impl->stallUntil.load();
    // The largest count lies beyond any clock reading, so the same comparison serves the unlimited
    // hold.
    return until != 0 && std::chrono::steady_clock::now().time_since_epoch().count() < until;
}

// Returns a copy, and a default state for an index out of range.
CameraState OrloSimServer::Camera(int index) const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    if (index < 0 || index >= static_cast<int>(m_impl->cameras.size()))
        return CameraState();
    return m_impl->cameras[static_cast<std::size_t>(index)];
}

// The change runs with the mutex held, so it must not call back into methods that lock it. For an
// index out of range it is not called.
void OrloSimServer::UpdateCamera(int index, const std::function<void(CameraState&)>& change)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    if (index >= 0 && index < static_cast<int>(m_impl->cameras.size()))
        change(m_impl->cameras[static_cast<std::size_t>(index)]);
}

// Replaces an earlier handler of the same command. A request being handled finishes with the old
// one, since OnRequest works on a copy.
void OrloSimServer::SetHandler(std::uint16_t command, Handler handler)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->handlers[command] = std::move(handler);
}

// An empty hook removes the one that was set.
void OrloSimServer::SetReplyHook(std::uint16_t command, ReplyHook hook)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    if (hook)
        m_impl->hooks[command] = std::move(hook);
    else
        m_impl->hooks.erase(command);
}

int OrloSimServer::RequestCount(std::uint16_t command) const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    const auto it = m_impl->counts.find(command);
    return it == m_impl->counts.end() ? 0 : it->second;
}

// A command not yet received gives a default request, so check RequestCount to tell the two apart.
ReceivedRequest OrloSimServer::LastRequest(std::uint16_t command) const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    const auto it = m_impl->last.find(command);
    return it == m_impl->last.end() ? ReceivedRequest() : it->second;
}

std::string OrloSimServer::LastLoginText() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->lastLogin;
}

// A connection closed by the client counts until its pending read or write reports the error.
int OrloSimServer::OpenConnections() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return static_cast<int>(m_impl->sessions.size());
}

// Handler and hook are copied under the lock and called after it is released, because they may use
// server methods that lock the mutex themselves. The request is counted and stored first, so a
// handler already sees itself in RequestCount.
void OrloSimServer::OnRequest(const ReceivedRequest& request, Reply& reply)
{
    Handler handler;
    ReplyHook hook;
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        const std::uint16_t command = request.header.command;
        ++m_impl->counts[command];
        m_impl->last[command] = request;
        // Takes exactly 8 bytes of the header text, zero bytes included.
        if (command == orlo_protocol::kCmdData)
            m_impl->lastLogin.assign(reinterpret_cast<const char*>(request.header.text), 8);
        const auto h = m_impl->handlers.find(command);
        if (h != m_impl->handlers.end())
            handler = h->second;
        const auto k = m_impl->hooks.find(command);
        if (k != m_impl->hooks.end())
            hook = k->second;
    }
    // Without a handler the reply stays as Dispatch prepared it, and the hook still runs.
    if (handler)
        handler(request, reply);
    // Comes second so that it can alter what the handler produced.
    if (hook)
        hook(request, reply);
}

namespace {

// Accepted connections run on the io threads, not on the acceptor's strand.
void AcceptLoop(const std::shared_ptr<tcp::acceptor>& acceptor, boost::asio::io_context& io,
                const std::function<void(tcp::socket)>& onAccepted)
{
    // Each completion starts the next accept, and the captured pointer keeps the acceptor alive
    // meanwhile. io is held by reference and must outlive the loop.
    acceptor->async_accept(io, [acceptor, &io, onAccepted](boost::system::error_code ec, tcp::socket socket) {
        // Closing normally aborts the pending accept. The second test covers an accept that had
        // completed just before the acceptor was closed.
        if (ec == boost::asio::error::operation_aborted || !acceptor->is_open())
            return;
        // Other errors lose one connection, but the loop goes on.
        if (!ec)
            onAccepted(std::move(socket));
        AcceptLoop(acceptor, io, onAccepted);
    });
}

} // namespace

void OrloSimServer::QueueEvent(const std::string& cp1251Text)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->events.push_back(cp1251Text);
    m_impl->history.push_back(cp1251Text);
    // One text is added at a time, so removing one is enough. With room for 3, the fourth text
    // drops number 0 and the oldest number becomes 1.
    if (static_cast<int>(m_impl->history.size()) > m_config.protocolItems) {
        m_impl->history.pop_front();
        ++m_impl->historyStart;
    }
}

int OrloSimServer::ProtocolItemCount() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return static_cast<int>(m_impl->history.size());
}

long long OrloSimServer::ProtocolStartItem() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->historyStart;
}

// Numbers keep counting as old texts are dropped: with the oldest at 3, number 5 is found at index
// 2. For a number no longer or not yet held, text is left unchanged.
bool OrloSimServer::ProtocolItem(long long number, std::string& text) const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    const long long at = number - m_impl->historyStart;
    if (at < 0 || at >= static_cast<long long>(m_impl->history.size()))
        return false;
    text = m_impl->history[static_cast<std::size_t>(at)];
    return true;
}

int OrloSimServer::PendingEvents() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return static_cast<int>(m_impl->events.size());
}

// Goes through QueueEvent, so a plate also enters the protocol log. The mutex must not be held by
// the caller.
void OrloSimServer::QueuePlate(int cameraIndex, const std::string& plateUtf8, const std::string& time)
{
    QueueEvent(PlateEventText(cameraIndex, plateUtf8, time));
}

// Hands out each event once, oldest first, whichever connection asks. With none waiting it gives
// false and leaves text unchanged.
bool OrloSimServer::TakeEvent(std::string& text)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    if (m_impl->events.empty())
        return false;
    text = std::move(m_impl->events.front());
    m_impl->events.pop_front();
    return true;
}

// Looks the camera up without creating an entry, so one that got no command reports a default
// state.
PtzState OrloSimServer::Ptz(int index) const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    const auto it = m_impl->ptz.find(index);
    return it == m_impl->ptz.end() ? PtzState() : it->second;
}

// The first command for an index creates its entry. Only the latest function and speeds are kept,
// while the count goes on growing.
void OrloSimServer::RecordPtz(int index, int function, int horizontal, int vertical)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    PtzState& state = m_impl->ptz[index];
    ++state.commands;
    state.lastFunction = function;
    state.horizontalSpeed = horizontal;
    state.verticalSpeed = vertical;
}

// Runs with the mutex held, so the whole use is one step for other threads. It must not call
// server methods that lock, nor keep the reference afterwards.
void OrloSimServer::WithConfig(const std::function<void(ConfigStore&)>& use)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    use(m_impl->config);
}

} // namespace sim
