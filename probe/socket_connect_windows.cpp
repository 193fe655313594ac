#include <winsock2.h>
#include <ws2tcpip.h>

#include <cerrno>

#include "socket_connect.h"
#include "socket_system.h"

namespace zorvan {

using Clock = std::chrono::steady_clock;

bool StartSockets() {
    // Started once for the process and left running.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

int ConnectOneAddress(const addrinfo& address, Clock::time_point deadline, int& socketOut) {
    const SOCKET fd = socket(address.ai_family, address.ai_socktype, address.ai_protocol);
    if (fd == INVALID_SOCKET) return WSAGetLastError();
    u_long nonBlocking = 1;
    ioctlsocket(fd, FIONBIO, &nonBlocking);
    if (connect(fd, address.ai_addr, static_cast<int>(address.ai_addrlen)) != 0) {
        const int started = WSAGetLastError();
        if (started != WSAEWOULDBLOCK && started != WSAEINPROGRESS) {
            closesocket(fd);
            return started;
        }
        fd_set writable;
        fd_set failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(fd, &writable);
        FD_SET(fd, &failed);
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
        timeval wait{static_cast<long>(left > 0 ? left / 1000000 : 0), static_cast<long>(left > 0 ? left % 1000000 : 0)};
        const int ready = select(0, nullptr, &writable, &failed, &wait);
        int error = 0;
        if (ready == 0) {
            error = WSAETIMEDOUT;
        } else if (ready < 0) {
            error = WSAGetLastError();
        } else if (FD_ISSET(fd, &failed)) {
            int length = sizeof error;
            getsockopt(fd, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
            if (error == 0) error = WSAECONNREFUSED;
        }
        if (error != 0) {
            closesocket(fd);
            return error;
        }
    }
    const BOOL noDelay = TRUE;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
    socketOut = static_cast<int>(fd);  // as libmodbus holds sockets on Windows
    return 0;
}


SocketError ClassifySocketError(int systemError) {
    switch (systemError) {
        case 0: return SocketError::None;
        case WSAECONNREFUSED: return SocketError::Refused;
        case WSAETIMEDOUT:
        case ETIMEDOUT: return SocketError::TimedOut;  // libmodbus's own timeout sets errno
        case WSAEHOSTUNREACH:
        case WSAENETUNREACH: return SocketError::Unreachable;
        default: return SocketError::Other;
    }
}

int LastSocketError() {
    // libmodbus reports its own timeouts and a closed peer through errno,
    // and Winsock's failures through WSAGetLastError.
    return errno != 0 ? errno : WSAGetLastError();
}

void ClearSocketError() {
    errno = 0;
    WSASetLastError(0);
}

}  // namespace zorvan
