#include "ScriptedServer.h"

#include "support/TestSupport.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <mutex>
#include <sstream>
#include <thread>

namespace test_support {

using boost::asio::ip::tcp;

Bytes WireFixture(const std::string& name)
{
    const std::string text = ReadFile(TestData("clientlib", name.c_str()));
    EXPECT_FALSE(text.empty()) << name;
    Bytes bytes;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            // "XX*N" stands for N bytes XX.
            const std::size_t star = word.find('*');
            const std::size_t times = star == std::string::npos ? 1 : std::stoul(word.substr(star + 1));
            bytes.insert(bytes.end(), times, static_cast<std::uint8_t>(std::stoul(word.substr(0, star), nullptr, 16)));
        }
    }
    return bytes;
}

struct ScriptedServer::Impl
{
    Impl(std::vector<Exchange> exchanges, AfterScript afterScript)
        : acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0}), script(std::move(exchanges)),
          after(afterScript)
    {
    }

    void Serve();
    void Play(tcp::socket& socket);
    void AnswerEmpty(tcp::socket& socket);

    boost::asio::io_context io;
    tcp::acceptor acceptor;
    mutable std::mutex mutex;
    std::vector<Exchange> script;
    const AfterScript after;
    // The accepted connection's descriptor (-1 before), and whether the
    // owner is stopping: both under the mutex.
    int peer = -1;
    bool stopping = false;
    std::thread thread;
};

void ScriptedServer::Impl::Serve()
{
    boost::system::error_code ec;
    tcp::socket socket(io);
    acceptor.accept(socket, ec);
    if (ec)
        return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (stopping)
            return;
        peer = socket.native_handle();
    }
    Play(socket);
    // The descriptor is forgotten before the socket closes, so that it is
    // never shut down once the system may have handed its number on.
    std::lock_guard<std::mutex> lock(mutex);
    peer = -1;
}

void ScriptedServer::Impl::Play(tcp::socket& socket)
{
    boost::system::error_code ec;
    for (std::size_t i = 0; i < script.size(); ++i) {
        Bytes received(script[i].request.size());
        boost::asio::read(socket, boost::asio::buffer(received), ec);
        {
            std::lock_guard<std::mutex> lock(mutex);
            script[i].received = received;
        }
        if (ec)
            return;
        boost::asio::write(socket, boost::asio::buffer(script[i].reply), ec);
        if (ec)
            return;
    }
    if (after == AfterScript::AnswerEmpty)
        AnswerEmpty(socket);
}

void ScriptedServer::Impl::AnswerEmpty(tcp::socket& socket)
{
    // Requests are framed by the length at offset 4 of their 80-byte header;
    // each is answered with a header alone: magic 1511830 (96 11 17 00),
    // length 80 and the request's command (offset 8), every other field 0.
    constexpr std::size_t kHeader = 80;
    constexpr std::uint32_t kLargestRequest = 16 * 1024 * 1024;
    boost::system::error_code ec;
    for (;;) {
        Bytes header(kHeader);
        boost::asio::read(socket, boost::asio::buffer(header), ec);
        if (ec)
            return;
        const std::uint32_t length = std::uint32_t(header[4]) | std::uint32_t(header[5]) << 8 |
                                     std::uint32_t(header[6]) << 16 | std::uint32_t(header[7]) << 24;
        if (length < kHeader || length > kLargestRequest)
            return;
        Bytes payload(length - kHeader);
        boost::asio::read(socket, boost::asio::buffer(payload), ec);
        if (ec)
            return;
        Bytes reply(kHeader, 0);
        reply[0] = 0x96;
        reply[1] = 0x11;
        reply[2] = 0x17;
        reply[4] = 80;
        reply[8] = header[8];
        reply[9] = header[9];
        boost::asio::write(socket, boost::asio::buffer(reply), ec);
        if (ec)
            return;
    }
}

ScriptedServer::Exchange ScriptedServer::Named(const std::string& name)
{
    return Files(name + "-request.hex", name + "-reply.hex");
}

ScriptedServer::Exchange ScriptedServer::Files(const std::string& request, const std::string& reply)
{
    return {WireFixture(request), WireFixture(reply), {}};
}

ScriptedServer::ScriptedServer(std::vector<Exchange> script, AfterScript after)
    : m_impl(std::make_unique<Impl>(std::move(script), after))
{
    m_impl->thread = std::thread([impl = m_impl.get()] { impl->Serve(); });
}

ScriptedServer::~ScriptedServer()
{
    // A script the client did not play to its end leaves the thread blocked
    // in accept or read: shutting the descriptors down wakes it.
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        m_impl->stopping = true;
        ::shutdown(m_impl->acceptor.native_handle(), SHUT_RDWR);
        if (m_impl->peer >= 0)
            ::shutdown(m_impl->peer, SHUT_RDWR);
    }
    if (m_impl->thread.joinable())
        m_impl->thread.join();
}

int ScriptedServer::Port() const
{
    return m_impl->acceptor.local_endpoint().port();
}

Bytes ScriptedServer::Received(std::size_t i) const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->script.at(i).received;
}

} // namespace test_support
