/*
 * Runs one blocking TCP connection to a server, with a limit on each wait for the socket. Connect
 * starts a detached worker that resolves the host and tries its endpoints on a private socket,
 * then hands that socket over under m_socketMutex if its generation is still the current one. An
 * exchange calls BeginExchange first, then Send and ReadExact, which share the one deadline it
 * sets. Outcomes pass through UpdateState into the atomic m_state, while a failed transfer leaves
 * the socket open until it is closed explicitly.
 */
#include "TServerDM.h"

#include "platform/DebugOutput.h"
#include "platform/SocketErrors.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>
#include <boost/thread/thread.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>

namespace clientlib {

namespace {

using boost::asio::ip::tcp;

std::atomic<int> g_timeoutMs{10000};
std::atomic<int> g_connectWaitMs{10000};
std::atomic<int> g_connectThreads{0};

// A connect in progress looks this often whether its attempt was given up.
constexpr int kConnectSliceMs = 100;

// Name resolution and socket creation need an io_context; no operation here
// is asynchronous, so it never runs. It is never destroyed, so a connect
// thread still running at exit finds it intact.
boost::asio::io_context& Io()
{
    static auto* io = new boost::asio::io_context;
    return *io;
}

boost::system::error_code SystemError(int e)
{
    return boost::system::error_code(e, boost::system::system_category());
}

// Results are ignored, so a refused option does not cost the connection. TCP_NODELAY lets small
// requests leave without waiting for earlier data to be acknowledged; the linger setting lets a
// close wait up to one second for unsent bytes.
void SetOptions(int fd)
{
    const int on = 1;
    const int buffer = 131072;
    const linger lingerOn{1, 1};
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &lingerOn, sizeof lingerOn);
}

// Connects with the socket time-out as the limit; gives up early once the
// attempt is no longer wanted.
template <typename StillWanted>
boost::system::error_code ConnectWithTimeout(tcp::socket& socket, const tcp::endpoint& endpoint, int timeoutMs,
                                             StillWanted stillWanted)
{
    boost::system::error_code ec;
    socket.open(endpoint.protocol(), ec);
    if (ec)
        return ec;
    socket.non_blocking(true, ec);
    if (ec)
        return ec;
    // The socket layer's own connect waits without a limit once the
    // connection is in progress: the system call is made here, and the wait
    // is ours.
    if (::connect(socket.native_handle(), endpoint.data(), static_cast<socklen_t>(endpoint.size())) != 0)
        ec = SystemError(errno);
    if (ec == boost::system::errc::operation_in_progress || ec == boost::system::errc::operation_would_block) {
        pollfd p{socket.native_handle(), POLLOUT, 0};
        int ready = 0;
        // The wait is cut into slices so that stillWanted is asked between them. With timeoutMs
        // 250 the slices are 100, 100 and 50 ms. An interrupted poll repeats its slice without
        // counting the time already spent.
        for (int waited = 0; ready == 0 && waited < timeoutMs; waited += kConnectSliceMs) {
            if (!stillWanted())
                return boost::asio::error::operation_aborted;
            do
                ready = ::poll(&p, 1, std::min(kConnectSliceMs, timeoutMs - waited));
            while (ready < 0 && errno == EINTR);
        }
        if (ready == 0)
            return SystemError(ETIMEDOUT);
        if (ready < 0)
            return SystemError(errno);
        // A socket turns writable when its connect fails as well as when it succeeds; only
        // SO_ERROR tells the two apart.
        int error = 0;
        socklen_t length = sizeof error;
        if (getsockopt(socket.native_handle(), SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            return SystemError(errno);
        ec = error ? SystemError(error) : boost::system::error_code();
    }
    if (!ec)
        socket.non_blocking(false, ec);
    return ec;
}

} // namespace

void SetSocketTimeoutMs(int ms)
{
    // Zero or a negative value restores the default of 10000. A new value applies from the next
    // BeginExchange or worker that reads it; a deadline already set does not move.
    g_timeoutMs.store(ms > 0 ? ms : 10000);
}

int SocketTimeoutMs()
{
    return g_timeoutMs.load();
}

void SetConnectWaitMs(int ms)
{
    g_connectWaitMs.store(ms > 0 ? ms : 10000);
}

int RunningConnectThreads()
{
    return g_connectThreads.load();
}

struct TServerDM::Socket
{
    Socket() : socket(Io()) {}
    tcp::socket socket;
};

// Constructor and destructor are defined after Socket because the unique_ptr member needs the
// complete type to delete it.
TServerDM::TServerDM() = default;

TServerDM::~TServerDM()
{
    CloseSocket();
}

// False while an attempt runs, since m_socket is filled only on success. It can stay true after a
// failed Send or ReadExact, so it does not replace a look at State().
bool TServerDM::IsOpen() const
{
    return m_socket && m_socket->socket.is_open();
}

bool TServerDM::IsConnecting() const
{
    std::lock_guard<std::mutex> lock(m_socketMutex);
    return m_attemptRunning;
}

bool TServerDM::AttemptIsCurrent(unsigned generation) const
{
    std::lock_guard<std::mutex> lock(m_socketMutex);
    return generation == m_generation;
}

// Takes m_socketMutex itself, so it must not be called with that mutex held. It leaves m_state to
// the caller.
void TServerDM::CloseSocket()
{
    std::lock_guard<std::mutex> lock(m_socketMutex);
    // A connect attempt still running is given up.
    ++m_generation;
    m_attemptRunning = false;
    if (m_socket && m_socket->socket.is_open()) {
        boost::system::error_code ignored;
        m_socket->socket.cancel(ignored);
        m_socket->socket.shutdown(tcp::socket::shutdown_both, ignored);
        m_socket->socket.close(ignored);
    }
    m_socket.reset();
}

void TServerDM::Close()
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_connectWaitMs.load());
    // The mutex is free between looks, which lets the worker finish and publish its result. A
    // connection that succeeds during this wait is closed right after it.
    while (IsConnecting() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(100, g_connectWaitMs.load())));
    CloseSocket();
    // Set only after CloseSocket has moved the generation on: set earlier, a worker just finishing
    // could overwrite it with its own result.
    m_state.store(kStateNotConnected);
}

void TServerDM::Adopt(int fd)
{
    // Also retires a running attempt, which could otherwise replace the adopted socket later.
    CloseSocket();
    auto adopted = std::make_unique<Socket>();
    boost::system::error_code ec;
    adopted->socket.assign(tcp::v4(), fd, ec);
    std::lock_guard<std::mutex> lock(m_socketMutex);
    if (!ec)
        m_socket = std::move(adopted);
    m_state.store(ec ? kStateFailed : kStateConnected);
}

// Send and ReadExact do not hold m_socketMutex while they wait, so a blocked exchange does not
// keep this from getting the lock.
void TServerDM::Interrupt()
{
    std::lock_guard<std::mutex> lock(m_socketMutex);
    if (m_attemptRunning) {
        // The attempt's outcome will not count: the connection has failed.
        ++m_generation;
        m_attemptRunning = false;
        m_state.store(kStateFailed);
    }
    // Only shut down, never closed here: the thread blocked on the socket
    // still holds its descriptor.
    if (m_socket && m_socket->socket.is_open())
        ::shutdown(m_socket->socket.native_handle(), SHUT_RDWR);
}

// The object must be owned by a shared_ptr, or shared_from_this throws. The call can block for as
// long as Close waits, but not for the new attempt.
void TServerDM::Connect()
{
    Close();
    unsigned generation;
    {
        std::lock_guard<std::mutex> lock(m_socketMutex);
        // Another Connect may have got in after Close released the mutex; its attempt stands.
        if (m_attemptRunning)
            return;
        generation = ++m_generation;
        m_attemptRunning = true;
        m_state.store(kStateConnecting);
    }
    // The name wins over the address. Host and port are copied here, so the worker does not read
    // settings that may change meanwhile.
    const std::string host = name.empty() ? address : name;
    // The thread keeps the object alive for as long as it runs.
    ++g_connectThreads;
    boost::thread worker(
        [self = shared_from_this(), generation, host, p = port] { self->ConnectWorker(generation, host, p); });
    worker.detach();
}

void TServerDM::ConnectWorker(unsigned generation, std::string host, int portNumber)
{
    const std::string service = std::to_string(portNumber);
    // Starting with an error lets the loop try its first endpoint, and makes a failed or empty
    // resolution count as a failed connect.
    boost::system::error_code pending = boost::asio::error::host_not_found;
    auto local = std::make_unique<Socket>();

    tcp::resolver resolver(Io());
    boost::system::error_code resolveError;
    const tcp::resolver::results_type endpoints = resolver.resolve(host, service, resolveError);
    if (!resolveError) {
        // The limit holds for each endpoint, not for the whole attempt: three silent addresses at
        // 10000 ms take about 30 s, longer than Close waits by default.
        const int timeout = SocketTimeoutMs();
        for (const auto& entry : endpoints) {
            if (!pending || !AttemptIsCurrent(generation))
                break;
            boost::system::error_code ignored;
            // A socket that is still open cannot be opened again, so the descriptor of the
            // previous failed endpoint goes first.
            local->socket.close(ignored);
            pending = ConnectWithTimeout(local->socket, entry.endpoint(), timeout,
                                         [this, generation] { return AttemptIsCurrent(generation); });
        }
    }
    if (local->socket.is_open() && !pending)
        SetOptions(local->socket.native_handle());
    {
        std::lock_guard<std::mutex> lock(m_socketMutex);
        // A given-up attempt leaves the connection alone.
        if (generation == m_generation) {
            // The socket is in place before the state says connected, and both change under the
            // same lock.
            if (!pending)
                m_socket = std::move(local);
            UpdateState(pending);
            m_attemptRunning = false;
        }
    }
    // After a hand-over local is null; a socket still here belongs to a failed or given-up
    // attempt.
    if (local && local->socket.is_open()) {
        boost::system::error_code ignored;
        local->socket.close(ignored);
    }
    --g_connectThreads;
}

void TServerDM::UpdateState(const boost::system::error_code& error)
{
    if (!error) {
        m_state.store(kStateConnected);
        return;
    }
    const platform::SocketError e = platform::ToSocketError(error);
    platform::DebugOutput("\nError: " + std::to_string(e.number) + "   :  " + e.message);
    int state = kStateFailed;
    // Numbers are compared only within the system category, as the same number in another category
    // means a different error. Anything unmatched stays kStateFailed.
    if (e.inSystemCategory) {
        switch (e.number) {
        case platform::wsa::kHostNotFound:
        case platform::wsa::kTryAgain:
        case platform::wsa::kTimedOut:
        case platform::wsa::kHostUnreachable: state = kStateUnreachable; break;
        case platform::wsa::kConnectionRefused: state = kStateRefused; break;
        default: break;
        }
    }
    m_state.store(state);
}

// Needed before each exchange: once an old deadline has passed, WaitReady fails at once, even with
// data waiting.
void TServerDM::BeginExchange()
{
    m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(SocketTimeoutMs());
}

bool TServerDM::WaitReady(int fd, short events, boost::system::error_code& error) const
{
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            error = SystemError(ETIMEDOUT);
            return false;
        }
        pollfd p{fd, events, 0};
        // The remainder was rounded down to whole milliseconds, so one is added to avoid waking
        // just short of the deadline. The cap keeps the value within int; with 90000 ms left, poll
        // waits 60000 and the loop then waits for the rest.
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count() + 1, 60000)));
        // Also reached on a hang-up or socket error, which the caller's send or recv then reports.
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR) {
            error = SystemError(errno);
            return false;
        }
    }
}

bool TServerDM::Send(const std::uint8_t* data, std::size_t size)
{
    if (!IsOpen() || size == 0)
        return false;
    const int fd = m_socket->socket.native_handle();
    std::size_t done = 0;
    boost::system::error_code error;
    while (done < size) {
        if (!WaitReady(fd, POLLOUT, error))
            break;
        // MSG_DONTWAIT is needed because the socket is in blocking mode: a large send could
        // otherwise block past the deadline. MSG_NOSIGNAL turns a write to a closed peer into
        // EPIPE instead of a signal that ends the process.
        const ssize_t n = ::send(fd, data + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n <= 0) {
            error = SystemError(n < 0 ? errno : EPIPE);
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    UpdateState(error);
    return !error && done > 0;
}

// After a failure the buffer holds the bytes that did arrive, followed by zeros. A size of zero or
// less returns false and leaves buffer and state untouched.
bool TServerDM::ReadExact(void* buffer, int size)
{
    if (size <= 0 || !IsOpen())
        return false;
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::memset(out, 0, static_cast<std::size_t>(size));
    const int fd = m_socket->socket.native_handle();
    std::size_t done = 0;
    boost::system::error_code error;
    // Every byte of the exchange must arrive before its deadline: a server
    // that sends one byte now and then is cut off as one that sends nothing.
    while (done < static_cast<std::size_t>(size)) {
        if (!WaitReady(fd, POLLIN, error))
            break;
        const ssize_t n = ::recv(fd, out + done, static_cast<std::size_t>(size) - done, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        // The requested length is above zero here, so 0 means the peer ended the stream, even if
        // part of the data has come.
        if (n == 0) {
            error = boost::asio::error::eof;
            break;
        }
        if (n < 0) {
            error = SystemError(errno);
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    UpdateState(error);
    return !error && done > 0;
}

// Runs on the deadline of the current exchange. A size of 40000 is read as 16384, 16384 and 7232
// bytes; zero or less succeeds without reading.
bool TServerDM::Discard(std::int64_t size)
{
    std::uint8_t chunk[16384];
    while (size > 0) {
        const int n = static_cast<int>(std::min<std::int64_t>(size, sizeof chunk));
        if (!ReadExact(chunk, n))
            return false;
        size -= n;
    }
    return true;
}

} // namespace clientlib
