// The socket calls that differ by platform, for Windows (Winsock).
#include <winsock2.h>
#include <windows.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cerrno>

#include "socket_connect.h"
#include "socket_system.h"

namespace zorvan {

// A function-local static is initialised once even when several threads call at the same time, so
// WSAStartup runs once per process; a failure is remembered and never retried.
bool StartSockets() {
    // Started once for the process and left running.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

namespace {

/// Waits for one slice: 1 ready, 0 not yet, -1 failed (WSAGetLastError).
/// A connect that fails shows in the exception set, so it counts as ready
/// and SO_ERROR tells.
int WaitSlice(SOCKET socket, bool forWriting, std::chrono::milliseconds slice) {
    // The exception set is watched in both directions, because a failed connect shows only there.
    fd_set wanted;
    fd_set failed;
    FD_ZERO(&wanted);
    FD_ZERO(&failed);
    FD_SET(socket, &wanted);
    FD_SET(socket, &failed);
    // Example: a 1500 ms slice becomes 1500000 microseconds, a timeval of 1 second and 500000
    // microseconds.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(slice).count();
    timeval wait{static_cast<long>(micros / 1000000), static_cast<long>(micros % 1000000)};
    // Winsock ignores select's first argument; the socket goes in the write set when waiting for a
    // connect or send, in the read set otherwise.
    return select(0, forWriting ? nullptr : &wanted, forWriting ? &wanted : nullptr, &failed, &wait);
}

}  // namespace

// Sliced like the POSIX wait, so `stop` is asked at least every kStopPollInterval.
Waited WaitForSocket(int socket, bool forWriting, Clock::time_point deadline, const StopCheck& stop) {
    const auto handle = static_cast<SOCKET>(socket);
    for (;;) {
        if (stop && stop()) return {Waited::End::Stopped, 0};
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        const auto slice = std::clamp(left, std::chrono::milliseconds(0), kStopPollInterval);
        const int ready = WaitSlice(handle, forWriting, slice);
        if (ready > 0) return {Waited::End::Ready, 0};
        // Any select failure ends the wait with Winsock's code for it.
        if (ready < 0) return {Waited::End::Failed, WSAGetLastError()};
        // Only reached when select returned 0: a timeout once the slice covered all the time left.
        if (left <= slice) return {Waited::End::TimedOut, 0};
    }
}

OneConnect ConnectOneAddress(const ResolvedAddress& address, Clock::time_point deadline, const StopCheck& stop) {
    // Winsock cannot make a socket non-blocking as it creates it, so FIONBIO is set just after.
    const SOCKET fd = socket(address.family, address.socketType, address.protocol);
    if (fd == INVALID_SOCKET) return {-1, WSAGetLastError(), false};
    u_long nonBlocking = 1;
    ioctlsocket(fd, FIONBIO, &nonBlocking);
    if (connect(fd, reinterpret_cast<const sockaddr*>(address.address.data()), static_cast<int>(address.length)) != 0) {
        const int started = WSAGetLastError();
        // A non-blocking connect in progress reports WSAEWOULDBLOCK; WSAEINPROGRESS is taken the
        // same way, and anything else failed at once.
        if (started != WSAEWOULDBLOCK && started != WSAEINPROGRESS) {
            closesocket(fd);
            return {-1, started, false};
        }
        const Waited waited = WaitForSocket(static_cast<int>(fd), true, deadline, stop);
        int error = 0;
        switch (waited.end) {
            case Waited::End::Ready: {
                int length = sizeof error;
                // Winsock's getsockopt takes a char pointer and an int length.
                getsockopt(fd, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
                if (error == 0) {
                    // Ready through the exception set with no code: Windows' way of a refused connect.
                    fd_set failed;
                    FD_ZERO(&failed);
                    FD_SET(fd, &failed);
                    timeval now{0, 0};
                    // A zero-time select asks whether the exception set is still flagged; if it
                    // is, the connect is taken as refused, so NameConnectFailure reports
                    // ConnectionRefused.
                    if (select(0, nullptr, nullptr, &failed, &now) > 0) error = WSAECONNREFUSED;
                }
                break;
            }
            // Written as WSAETIMEDOUT so ClassifySocketError names it TimedOut.
            case Waited::End::TimedOut: error = WSAETIMEDOUT; break;
            case Waited::End::Failed: error = waited.systemError; break;
            case Waited::End::Stopped: closesocket(fd); return {-1, 0, true};
        }
        if (error != 0) {
            closesocket(fd);
            return {-1, error, false};
        }
    }
    const BOOL noDelay = TRUE;
    // Sends each small request frame at once instead of holding it back to batch; a failure here
    // is ignored.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
    return {static_cast<int>(fd), 0, false};  // sockets fit an int, as libmodbus holds them too
}

long ReceiveSome(int socket, std::uint8_t* into, std::size_t size) {
    // Winsock takes char buffers and int lengths; SOCKET_ERROR comes back as -1.
    return recv(static_cast<SOCKET>(socket), reinterpret_cast<char*>(into), static_cast<int>(size), 0);
}

long SendSome(int socket, const std::uint8_t* bytes, std::size_t size) {
    // No MSG_NOSIGNAL here: Windows raises no SIGPIPE on a closed connection.
    return send(static_cast<SOCKET>(socket), reinterpret_cast<const char*>(bytes), static_cast<int>(size), 0);
}

// WSAEINTR counts with would-block, so the caller tries again.
bool WouldBlock(int systemError) { return systemError == WSAEWOULDBLOCK || systemError == WSAEINTR; }

void CloseSocket(int socket) { closesocket(static_cast<SOCKET>(socket)); }

std::string SystemErrorText(int systemError) {
    char text[512] = {};
    // Language 0 lets the system pick; a failed lookup returns length 0 and leaves the text empty.
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        static_cast<DWORD>(systemError), 0, text, sizeof text, nullptr);
    std::string message(text, length);
    // Trailing line breaks and periods are cut so the text fits inside a sentence: one ending in
    // ".\r\n" loses all three characters.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
        message.pop_back();
    }
    // An error the system has no words for is shown by its number.
    return message.empty() ? "error " + std::to_string(systemError) : message;
}

// An unknown host and one with no address data are NotFound; WSATRY_AGAIN is a failure for now.
LookupError ClassifyLookupError(int code) {
    switch (code) {
        case WSAHOST_NOT_FOUND:
        case WSANO_DATA: return LookupError::NotFound;
        case WSATRY_AGAIN: return LookupError::ForNow;
        default: return LookupError::Other;
    }
}

// getaddrinfo's codes are Winsock's, which the system words.
std::string LookupErrorText(int code) { return SystemErrorText(code); }

// An unreachable host and an unreachable network both count as Unreachable.
SocketError ClassifySocketError(int systemError) {
    switch (systemError) {
        case 0: return SocketError::None;
        case WSAECONNREFUSED: return SocketError::Refused;
        case WSAETIMEDOUT: return SocketError::TimedOut;
        case WSAEHOSTUNREACH:
        case WSAENETUNREACH: return SocketError::Unreachable;
        default: return SocketError::Other;
    }
}

// Winsock keeps the last error per thread, like errno.
int LastSocketError() { return WSAGetLastError(); }

// Cleared before a call so a code left by an earlier call is not read as this one's.
void ClearSocketError() { WSASetLastError(0); }

}  // namespace zorvan
