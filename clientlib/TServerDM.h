#pragma once

#include "wire/OrloRecords.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace boost::system {
class error_code;
}

namespace clientlib {

// Time-out of every exchange with a server (request sent, reply header and
// payload read), and of a connect attempt, in milliseconds: 10 000 unless a
// test sets it shorter.
void SetSocketTimeoutMs(int ms);
int SocketTimeoutMs();

// How long closing a connection waits for its connect attempt to end before
// giving the attempt up, in milliseconds: 10 000 (100 times 100 ms) unless a
// test sets it shorter.
void SetConnectWaitMs(int ms);

// Makes the library stamp its requests with this time (an OLE date) instead
// of the system clock, so that tests can compare request bytes; 0 restores
// the clock.
void SetClockForTests(double oleTime);

// Hands an already connected stream socket to the library as the next
// connection, in state 3, and gives its handle (-1 when 63 are out). The
// library owns the descriptor from then on. For fuzzing the reply handling
// with bytes that come through a real connection.
int AdoptConnectedSocket(int fd);

// Connect threads still running, given up ones included (for tests).
int RunningConnectThreads();

// Ends every exchange in progress on every connection of this library (their
// sockets are shut down, so a blocked read or write returns at once with an
// error) and gives up every running connect attempt. Takes no library lock:
// it is made for a thread that must not wait for the one that is blocked.
void InterruptExchanges();

// One connection to a video server: its settings, its state and its blocking
// TCP socket. Connecting runs on a detached thread of its own; everything
// else is called with the connection's own lock (exchangeMutex) held, so
// that a slow server holds up only the callers that talk to it.
class TServerDM : public std::enable_shared_from_this<TServerDM>
{
public:
    TServerDM();
    ~TServerDM();
    TServerDM(const TServerDM&) = delete;
    TServerDM& operator=(const TServerDM&) = delete;

    // Closes the connection and starts a connect attempt on a thread of its
    // own (state 1).
    void Connect();
    // Waits (at most 10 s) for a running connect attempt, closes the socket
    // and sets state 0. An attempt still running afterwards is given up: its
    // result is dropped, and it no longer keeps a later Connect from
    // starting a fresh attempt.
    void Close();
    // Shuts the socket down under a blocked exchange and gives up a running
    // connect attempt; callable from any thread.
    void Interrupt();

    // Takes over a connected socket (state 3); see AdoptConnectedSocket.
    void Adopt(int fd);

    // Starts an exchange: the request, the reply header and its payload
    // together must be done within the time-out.
    void BeginExchange();
    // Writes the whole buffer; false on an error (the state tells which), at
    // the exchange's deadline, or when nothing was written.
    bool Send(const std::uint8_t* data, std::size_t size);
    // Reads exactly size bytes (zeroed first); false on an error, at the
    // exchange's deadline or at the end of the stream.
    bool ReadExact(void* buffer, int size);
    // Reads and drops size bytes, to keep the connection in step after a
    // reply announced more than the caller can hold.
    bool Discard(std::int64_t size);
    bool IsOpen() const;
    // The current connect attempt runs (one given up does not count).
    bool IsConnecting() const;

    int State() const { return m_state.load(); }
    void SetState(int state) { m_state.store(state); }

    // Held for the whole of an exchange with this server and while its
    // settings change (see Library.h for the order of the library's locks).
    std::mutex exchangeMutex;
    // Guards serverData: written with both this and exchangeMutex held, read
    // with either (finding a camera's server takes only this one).
    mutable std::mutex dataMutex;

    double opened = 0;
    std::int32_t received = 0;
    std::int32_t bandwidth = 0;
    std::int32_t port = 0;
    std::string name;
    std::string address;
    std::int32_t options = 0;
    TServerData serverData{};
    // The archive pass, changed and read under the library's archiveMutex.
    double nextArchiveTime[4] = {};
    bool archiveHasData[4] = {};
    std::int32_t eventCounter = 0;
    std::uint32_t session = 0;

private:
    struct Socket;

    void ConnectWorker(unsigned generation, std::string host, int port);
    bool AttemptIsCurrent(unsigned generation) const;
    void UpdateState(const boost::system::error_code& error);
    void CloseSocket();
    // Waits until the socket is ready for the events or the deadline passes.
    bool WaitReady(int fd, short events, boost::system::error_code& error) const;

    std::atomic<int> m_state{kStateNotConnected};
    // Guards the socket's hand-over from the connect thread, the attempt's
    // generation and whether it runs. Every Close, Interrupt and new attempt
    // starts a new generation; an attempt whose generation is no longer the
    // current one is given up.
    mutable std::mutex m_socketMutex;
    std::unique_ptr<Socket> m_socket;
    unsigned m_generation = 0;
    bool m_attemptRunning = false;
    std::chrono::steady_clock::time_point m_deadline;
};

} // namespace clientlib
