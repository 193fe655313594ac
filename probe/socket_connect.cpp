#include "socket_connect.h"

#include <string>

#include "socket_system.h"

namespace zorvan {

ConnectAttempt ConnectTcp(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    const auto deadline = started + timeout;
    ConnectAttempt attempt;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* addresses = nullptr;
    if (!StartSockets()) {
        attempt.systemError = LastSocketError();
    } else if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &addresses) != 0) {
        attempt.hostNotFound = true;
    } else {
        for (const addrinfo* address = addresses; address != nullptr; address = address->ai_next) {
            attempt.systemError = ConnectOneAddress(*address, deadline, attempt.socket);
            if (attempt.socket >= 0 || Clock::now() >= deadline) break;
        }
        freeaddrinfo(addresses);
    }
    attempt.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    return attempt;
}

ReadOutcome::Status NameConnectFailure(const ConnectAttempt& attempt, std::chrono::milliseconds timeout) {
    using Status = ReadOutcome::Status;
    if (attempt.hostNotFound) return Status::HostNotFound;
    switch (ClassifySocketError(attempt.systemError)) {
        case SocketError::Refused: return Status::ConnectionRefused;
        case SocketError::TimedOut: return Status::Timeout;
        case SocketError::Unreachable: return Status::HostUnreachable;
        case SocketError::None:
        case SocketError::Other: break;
    }
    return attempt.elapsed >= timeout ? Status::Timeout : Status::ConnectionRefused;
}

ReadOutcome::Status NameRequestFailure(int systemError) {
    return ClassifySocketError(systemError) == SocketError::TimedOut ? ReadOutcome::Status::Timeout
                                                                     : ReadOutcome::Status::ConnectionLost;
}

}  // namespace zorvan
