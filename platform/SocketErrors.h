#pragma once

#include <boost/system/error_code.hpp>

#include <string>

namespace platform {

// Windows Sockets error numbers of the errors the program tells apart.
namespace wsa {
constexpr int kInterrupted = 10004;
constexpr int kWouldBlock = 10035;
constexpr int kNetworkDown = 10050;
constexpr int kNetworkUnreachable = 10051;
constexpr int kNetworkReset = 10052;
constexpr int kConnectionAborted = 10053;
constexpr int kConnectionReset = 10054;
constexpr int kNotConnected = 10057;
constexpr int kTimedOut = 10060;
constexpr int kConnectionRefused = 10061;
constexpr int kHostDown = 10064;
constexpr int kHostUnreachable = 10065;
constexpr int kHostNotFound = 11001;
constexpr int kTryAgain = 11002;
constexpr int kNoRecovery = 11003;
constexpr int kNoData = 11004;
constexpr int kOperationAborted = 995;
} // namespace wsa

// A socket or resolver error as a Windows program would see it: inSystemCategory
// is false for errors that are not the system's own (end of stream, for
// example), whose number is then the library's value.
struct SocketError
{
    int number = 0;
    bool inSystemCategory = false;
    std::string message;
};

SocketError ToSocketError(const boost::system::error_code& error);

} // namespace platform
