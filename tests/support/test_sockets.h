// The few socket calls and codes of the probe's tests that differ by platform.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <cstddef>

namespace zorvan::testing {

#ifdef _WIN32
/// This platform's codes for a refused connect, a timeout, an unreachable host, and a code of no such meaning.
constexpr int kRefusedCode = WSAECONNREFUSED;
constexpr int kTimedOutCode = WSAETIMEDOUT;
constexpr int kUnreachableCode = WSAEHOSTUNREACH;
constexpr int kOtherCode = WSAEACCES;
using SocketLength = int;
inline void CloseTestSocket(int socket) { closesocket(static_cast<SOCKET>(socket)); }
inline void AddToSet(int socket, fd_set& set) { FD_SET(static_cast<SOCKET>(socket), &set); }
/// Sends all of `size` bytes; false when the connection is gone.
inline bool SendTestBytes(int socket, const unsigned char* bytes, std::size_t size) {
    while (size > 0) {
        const int sent =
            send(static_cast<SOCKET>(socket), reinterpret_cast<const char*>(bytes), static_cast<int>(size), 0);
        if (sent <= 0) return false;
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}
#else
constexpr int kRefusedCode = ECONNREFUSED;
constexpr int kTimedOutCode = ETIMEDOUT;
constexpr int kUnreachableCode = EHOSTUNREACH;
constexpr int kOtherCode = EACCES;
using SocketLength = socklen_t;
inline void CloseTestSocket(int socket) { close(socket); }
inline void AddToSet(int socket, fd_set& set) { FD_SET(socket, &set); }
inline bool SendTestBytes(int socket, const unsigned char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t sent = send(socket, bytes, size, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}
#endif

}  // namespace zorvan::testing
