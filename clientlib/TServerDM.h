#pragma once

#include "clientlib/OrloRecords.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace boost::system {
class error_code;
}

namespace clientlib {

// Time-out of every blocking socket read and write, and of a connect attempt,
// in milliseconds: 10 000 unless a test sets it shorter.
void SetSocketTimeoutMs(int ms);
int SocketTimeoutMs();

// One connection to a video server: its settings, its state and its blocking
// TCP socket. Connecting runs on a detached thread of its own; everything
// else is called under the library's process-wide lock.
class TServerDM : public std::enable_shared_from_this<TServerDM>
{
public:
    TServerDM();
    ~TServerDM();
    TServerDM(const TServerDM&) = delete;
    TServerDM& operator=(const TServerDM&) = delete;

    // Closes the connection and, unless a connect thread already runs, starts
    // one (state 1).
    void Connect();
    // Waits (at most 10 s) for a running connect thread, closes the socket and
    // sets state 0. A connect thread still running afterwards finds its
    // result outdated and drops it.
    void Close();

    // One blocking write of the whole buffer; false on an error (the state
    // tells which) or when nothing was written.
    bool Send(const std::uint8_t* data, std::size_t size);
    // Reads exactly size bytes (zeroed first); false on an error, a time-out
    // or the end of the stream.
    bool ReadExact(void* buffer, int size);
    // Reads and drops size bytes, to keep the connection in step after a
    // reply announced more than the caller can hold.
    bool Discard(std::int64_t size);
    bool IsOpen() const;
    bool IsConnecting() const { return m_connecting.load(); }

    int State() const { return m_state.load(); }
    void SetState(int state) { m_state.store(state); }

    double opened = 0;
    std::int32_t received = 0;
    std::int32_t bandwidth = 0;
    std::int32_t port = 0;
    std::string name;
    std::string address;
    std::int32_t options = 0;
    TServerData serverData{};
    double nextArchiveTime[4] = {};
    bool archiveHasData[4] = {};
    std::int32_t eventCounter = 0;
    std::uint32_t session = 0;

private:
    struct Socket;

    void ConnectWorker(unsigned generation, std::string host, int port);
    void UpdateState(const boost::system::error_code& error);
    void CloseSocket();

    std::atomic<int> m_state{kStateNotConnected};
    std::atomic<bool> m_connecting{false};
    // Guards handing a newly connected socket over from the connect thread.
    std::mutex m_socketMutex;
    std::unique_ptr<Socket> m_socket;
    unsigned m_generation = 0;
};

} // namespace clientlib
