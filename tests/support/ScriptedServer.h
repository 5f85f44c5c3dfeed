#pragma once

// A peer that plays a video server from byte fixtures written by hand
// (tests/data/clientlib), so that the client library is checked against the
// protocol's tables rather than against the simulated server, which shares
// its headers.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace test_support {

using Bytes = std::vector<std::uint8_t>;

// A wire fixture of tests/data/clientlib: hexadecimal bytes, "XX*N" for N
// bytes XX; '#' starts a comment to the end of the line.
Bytes WireFixture(const std::string& name);

// Listens on 127.0.0.1 (any free port) and takes one connection. For each
// exchange of its script it reads as many bytes as the request fixture holds,
// keeps them, and sends the reply fixture (an empty one sends nothing).
class ScriptedServer
{
public:
    // What happens once the script is played: the connection is closed (the
    // client reads the end of the stream), or every further request is
    // answered with a reply of its command that carries nothing (a header
    // alone), so that the connection stays up.
    enum class AfterScript
    {
        Close,
        AnswerEmpty,
    };

    struct Exchange
    {
        Bytes request;
        Bytes reply;
        Bytes received;
    };

    // An exchange from the fixtures "<name>-request.hex" and "<name>-reply.hex".
    static Exchange Named(const std::string& name);
    // An exchange from two fixture files named in full.
    static Exchange Files(const std::string& request, const std::string& reply);

    explicit ScriptedServer(std::vector<Exchange> script, AfterScript after = AfterScript::Close);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    int Port() const;
    // The bytes received for exchange i (complete once its reply went out).
    Bytes Received(std::size_t i) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace test_support
