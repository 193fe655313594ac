#pragma once

// The few socket calls and codes of the probe's tests that differ by platform.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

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
#else
constexpr int kRefusedCode = ECONNREFUSED;
constexpr int kTimedOutCode = ETIMEDOUT;
constexpr int kUnreachableCode = EHOSTUNREACH;
constexpr int kOtherCode = EACCES;
using SocketLength = socklen_t;
inline void CloseTestSocket(int socket) { close(socket); }
inline void AddToSet(int socket, fd_set& set) { FD_SET(socket, &set); }
#endif

}  // namespace zorvan::testing
