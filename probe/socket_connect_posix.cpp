#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <fcntl.h>

#include "socket_connect.h"
#include "socket_system.h"

namespace zorvan {

using Clock = std::chrono::steady_clock;

bool StartSockets() { return true; }

int ConnectOneAddress(const addrinfo& address, Clock::time_point deadline, int& socketOut) {
    const int fd = socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
    if (fd < 0) return errno;
    if (connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
        if (errno != EINPROGRESS) {
            const int error = errno;
            close(fd);
            return error;
        }
        pollfd wanted{fd, POLLOUT, 0};
        int ready = 0;
        do {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            ready = poll(&wanted, 1, static_cast<int>(left > 0 ? left : 0));
        } while (ready < 0 && errno == EINTR);
        int error = ready == 0 ? ETIMEDOUT : 0;
        socklen_t length = sizeof error;
        if (ready > 0 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
        if (ready < 0) error = errno;
        if (error != 0) {
            close(fd);
            return error;
        }
    }
    const int noDelay = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    socketOut = fd;
    return 0;
}


SocketError ClassifySocketError(int systemError) {
    switch (systemError) {
        case 0: return SocketError::None;
        case ECONNREFUSED: return SocketError::Refused;
        case ETIMEDOUT: return SocketError::TimedOut;
        case EHOSTUNREACH:
        case ENETUNREACH: return SocketError::Unreachable;
        default: return SocketError::Other;
    }
}

int LastSocketError() { return errno; }

void ClearSocketError() { errno = 0; }

}  // namespace zorvan
