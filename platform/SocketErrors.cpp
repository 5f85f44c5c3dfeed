/*
 * Translates Boost.Asio errors into Windows Sockets numbers. ToSocketError picks the table by the
 * error's category, since one value means different things in each: 1 is EPERM as an errno but
 * host_not_found in the netdb category. For example, ECONNREFUSED from the system category becomes
 * 10061 with inSystemCategory true. The message stays the library's own text.
 */
#include "SocketErrors.h"

#include <boost/asio/error.hpp>

#include <cerrno>

namespace platform {

namespace {

int FromErrno(int e)
{
    switch (e) {
    case EINTR: return wsa::kInterrupted;
    // A blocking read or write that reached the socket's time-out.
    case EAGAIN: return wsa::kTimedOut;
    case ETIMEDOUT: return wsa::kTimedOut;
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EMSGSIZE: return 10040;
    case EINVAL: return 10022;
    case EMFILE: return 10024;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return wsa::kNetworkDown;
    case ENETUNREACH: return wsa::kNetworkUnreachable;
    case ENETRESET: return wsa::kNetworkReset;
    case ECONNABORTED: return wsa::kConnectionAborted;
    case ECONNRESET: return wsa::kConnectionReset;
    // Writing to a connection the peer has reset.
    case EPIPE: return wsa::kConnectionReset;
    case ENOBUFS: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return wsa::kNotConnected;
    case ESHUTDOWN: return 10058;
    case ECONNREFUSED: return wsa::kConnectionRefused;
    case EHOSTDOWN: return wsa::kHostDown;
    case EHOSTUNREACH: return wsa::kHostUnreachable;
    case ECANCELED: return wsa::kOperationAborted;
    // Values not listed pass through unchanged, so 0 (no error) stays 0 and an unlisted errno
    // keeps its Linux number.
    default: return e;
    }
}

int FromNetdb(int e)
{
    switch (e) {
    case boost::asio::error::host_not_found: return wsa::kHostNotFound;
    case boost::asio::error::host_not_found_try_again: return wsa::kTryAgain;
    case boost::asio::error::no_recovery: return wsa::kNoRecovery;
    case boost::asio::error::no_data: return wsa::kNoData;
    // Unlike in FromErrno, an unlisted value is not passed through, so the result is one of the
    // four resolver numbers.
    default: return wsa::kHostNotFound;
    }
}

} // namespace

SocketError ToSocketError(const boost::system::error_code& error)
{
    SocketError result;
    result.message = error.message();
    const boost::system::error_category& category = error.category();
    // On Linux both categories carry errno values, so one table serves them.
    if (category == boost::system::system_category() || category == boost::system::generic_category()) {
        result.number = FromErrno(error.value());
        result.inSystemCategory = true;
    } else if (category == boost::asio::error::get_netdb_category()) {
        result.number = FromNetdb(error.value());
        result.inSystemCategory = true;
    } else if (category == boost::asio::error::get_addrinfo_category()) {
        // An unknown service or socket type: the name cannot be used.
        result.number = wsa::kHostNotFound;
        result.inSystemCategory = true;
    } else {
        result.number = error.value();
        result.inSystemCategory = false;
    }
    return result;
}

} // namespace platform
