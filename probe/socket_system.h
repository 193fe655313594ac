// The system's socket headers and the calls that differ by platform; what
// they share is written once in socket_connect.cpp, host_lookup.cpp and
// modbus_tcp_reader.cpp.
// The build names this platform's file of the pair socket_headers_posix.h
// and socket_headers_windows.h.
#pragma once

#include ZORVAN_SOCKET_HEADERS

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "register_reader.h"
#include "resolved_address.h"

namespace zorvan {

using Clock = std::chrono::steady_clock;

/// The longest a wait goes without asking whether to stop.
constexpr std::chrono::milliseconds kStopPollInterval{50};

/// Starts the system's sockets where that is needed (Winsock), once.
bool StartSockets();

/// How waiting on a socket ended.
struct Waited {
    enum class End : std::uint8_t { Ready, TimedOut, Stopped, Failed };
    End end = End::Ready;
    int systemError = 0;  ///< for Failed
};

/// Waits until `socket` can be read (bytes or the peer's end are there) or,
/// with `forWriting`, written, or until `deadline`; asks `stop` (when set)
/// at least every kStopPollInterval. A deadline already past looks once.
Waited WaitForSocket(int socket, bool forWriting, Clock::time_point deadline, const StopCheck& stop);

/// How one connect attempt ended.
struct OneConnect {
    int socket = -1;       ///< connected and non-blocking, or -1
    int systemError = 0;   ///< the system's code when there is no socket
    bool stopped = false;  ///< `stop` said so before the connect ended
};

/// One non-blocking connect to `address`, waited for until `deadline`.
OneConnect ConnectOneAddress(const ResolvedAddress& address, Clock::time_point deadline, const StopCheck& stop);

/// One recv on a connected socket: the bytes received, 0 when the peer has
/// closed the connection, or -1 with the code in LastSocketError().
long ReceiveSome(int socket, std::uint8_t* into, std::size_t size);

/// One send on a connected socket, never raising SIGPIPE: the bytes sent,
/// or -1 with the code in LastSocketError().
long SendSome(int socket, const std::uint8_t* bytes, std::size_t size);

/// Whether `systemError` only says that a non-blocking call would wait.
bool WouldBlock(int systemError);

/// Closes a socket of ours.
void CloseSocket(int socket);

/// The system's own text for one of its error codes.
std::string SystemErrorText(int systemError);

/// What a getaddrinfo code means to the probe.
enum class LookupError : std::uint8_t { NotFound, ForNow, Other };

/// Sorts a non-zero getaddrinfo code.
LookupError ClassifyLookupError(int code);

/// The system's own text for a non-zero getaddrinfo code.
std::string LookupErrorText(int code);

}  // namespace zorvan
