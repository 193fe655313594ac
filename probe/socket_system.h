#pragma once

// The system's socket headers and the two calls that differ by platform;
// what they share is written once in socket_connect.cpp.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <sys/socket.h>
#endif

#include <chrono>

namespace zorvan {

/// Starts the system's sockets where that is needed (Winsock), once.
bool StartSockets();

/// One non-blocking connect to `address`, waited for until `deadline`:
/// 0 with the socket in `socketOut`, or the system's error code.
int ConnectOneAddress(const addrinfo& address, std::chrono::steady_clock::time_point deadline, int& socketOut);

}  // namespace zorvan
