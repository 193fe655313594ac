// The socket calls that differ by platform, for POSIX systems.
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "socket_connect.h"
#include "socket_system.h"

namespace zorvan {

// POSIX sockets need no library start-up, so this always succeeds.
bool StartSockets() { return true; }

// Waits in slices of at most kStopPollInterval so that `stop` is asked between slices; the time
// left is rounded up so a fraction of a millisecond still gives poll a nonzero wait.
Waited WaitForSocket(int socket, bool forWriting, Clock::time_point deadline, const StopCheck& stop) {
    pollfd wanted{socket, static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
    for (;;) {
        if (stop && stop()) return {Waited::End::Stopped, 0};
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        const auto slice = std::clamp(left, std::chrono::milliseconds(0), kStopPollInterval);
        const int ready = poll(&wanted, 1, static_cast<int>(slice.count()));
        if (ready > 0) return {Waited::End::Ready, 0};
        // An interrupted poll just starts another slice; any other failure ends the wait with its
        // errno.
        if (ready < 0 && errno != EINTR) return {Waited::End::Failed, errno};
        // A timeout is only declared when the slice covered all the time left; with more left than
        // kStopPollInterval the loop asks `stop` and waits again.
        if (ready == 0 && left <= slice) return {Waited::End::TimedOut, 0};
    }
}

OneConnect ConnectOneAddress(const ResolvedAddress& address, Clock::time_point deadline, const StopCheck& stop) {
    // Non-blocking so connect returns at once and the wait can honour the deadline and `stop`;
    // close-on-exec keeps the socket out of child processes.
    const int fd = socket(address.family, address.socketType | SOCK_NONBLOCK | SOCK_CLOEXEC, address.protocol);
    if (fd < 0) return {-1, errno, false};
    // A connect that succeeds at once skips the wait entirely.
    if (connect(fd, reinterpret_cast<const sockaddr*>(address.address.data()),
                static_cast<socklen_t>(address.length)) != 0) {
        if (errno != EINPROGRESS) {
            const int error = errno;
            close(fd);
            return {-1, error, false};
        }
        // Writable means the connect has finished, whether it succeeded or not.
        const Waited waited = WaitForSocket(fd, true, deadline, stop);
        int error = 0;
        switch (waited.end) {
            case Waited::End::Ready: {
                socklen_t length = sizeof error;
                // SO_ERROR holds the connect's result: 0 when connected, otherwise its errno such
                // as ECONNREFUSED.
                if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
                break;
            }
            // Written as ETIMEDOUT so ClassifySocketError names it TimedOut.
            case Waited::End::TimedOut: error = ETIMEDOUT; break;
            case Waited::End::Failed: error = waited.systemError; break;
            // A stop reports no error, only `stopped`.
            case Waited::End::Stopped: close(fd); return {-1, 0, true};
        }
        if (error != 0) {
            close(fd);
            return {-1, error, false};
        }
    }
    const int noDelay = 1;
    // Sends each small request frame at once instead of holding it back to batch; a failure here
    // is ignored.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    return {fd, 0, false};
}

long ReceiveSome(int socket, std::uint8_t* into, std::size_t size) { return recv(socket, into, size, 0); }

long SendSome(int socket, const std::uint8_t* bytes, std::size_t size) {
    // MSG_NOSIGNAL makes a send on a closed connection fail with EPIPE instead of raising SIGPIPE.
    return send(socket, bytes, size, MSG_NOSIGNAL);
}

// EINTR counts with the would-block codes, so the caller simply tries again.
bool WouldBlock(int systemError) { return systemError == EAGAIN || systemError == EWOULDBLOCK || systemError == EINTR; }

void CloseSocket(int socket) { close(socket); }

std::string SystemErrorText(int systemError) { return std::system_category().message(systemError); }

// A name that does not exist, or has no address of the asked family, is NotFound; EAI_AGAIN is a
// failure for now.
LookupError ClassifyLookupError(int code) {
    switch (code) {
        case EAI_NONAME:
        case EAI_NODATA:
        case EAI_ADDRFAMILY: return LookupError::NotFound;
        case EAI_AGAIN: return LookupError::ForNow;
        default: return LookupError::Other;
    }
}

std::string LookupErrorText(int code) { return gai_strerror(code); }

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

// errno is kept per thread, so each reading thread sees only its own calls' errors.
int LastSocketError() { return errno; }

void ClearSocketError() { errno = 0; }

}  // namespace zorvan
