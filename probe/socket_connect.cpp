// Opening a TCP connection within a timeout, and naming a failed connect or request.
#include "socket_connect.h"

#include "socket_system.h"

namespace zorvan {

// One deadline covers every address, so `timeout` bounds the whole attempt, not each address; each
// address's result overwrites the last, so a failure reports the last address tried.
ConnectAttempt ConnectTcp(const std::vector<ResolvedAddress>& addresses, std::chrono::milliseconds timeout,
                          const StopCheck& stop) {
    const auto started = Clock::now();
    const auto deadline = started + timeout;
    ConnectAttempt attempt;
    // When sockets cannot be started no address is tried: `socket` stays -1 and the error is
    // whatever the system last reported.
    if (!StartSockets()) {
        attempt.systemError = LastSocketError();
    } else {
        for (const ResolvedAddress& address : addresses) {
            const OneConnect one = ConnectOneAddress(address, deadline, stop);
            attempt.socket = one.socket;
            attempt.systemError = one.systemError;
            attempt.stopped = one.stopped;
            // Later addresses go untried after a success, a stop or the deadline.
            if (attempt.socket >= 0 || attempt.stopped || Clock::now() >= deadline) break;
        }
    }
    // Kept for NameConnectFailure, which falls back to it when the system named no error.
    attempt.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    return attempt;
}

ReadOutcome NameConnectFailure(const ConnectAttempt& attempt, std::chrono::milliseconds timeout) {
    using Status = ReadOutcome::Status;
    ReadOutcome outcome;
    // Checked first because a stopped attempt carries error 0, which would otherwise be named by
    // its elapsed time.
    if (attempt.stopped) {
        outcome.status = Status::Stopped;
        return outcome;
    }
    switch (ClassifySocketError(attempt.systemError)) {
        case SocketError::Refused: outcome.status = Status::ConnectionRefused; return outcome;
        case SocketError::TimedOut: outcome.status = Status::Timeout; return outcome;
        case SocketError::Unreachable: outcome.status = Status::HostUnreachable; return outcome;
        case SocketError::Other:
            outcome.status = Status::ConnectFailed;
            outcome.detail = SystemErrorText(attempt.systemError);
            return outcome;
        case SocketError::None: break;
    }
    // Example with a 3000 ms timeout: 3004 ms elapsed gives Timeout, 40 ms gives ConnectFailed
    // with no detail; an empty address list ends here too, as ConnectFailed.
    outcome.status = attempt.elapsed >= timeout ? Status::Timeout : Status::ConnectFailed;
    return outcome;
}

ReadOutcome::Status NameRequestFailure(int systemError) {
    // Only a timeout code is told apart; every other code, including 0, counts as a lost
    // connection.
    return ClassifySocketError(systemError) == SocketError::TimedOut ? ReadOutcome::Status::Timeout
                                                                     : ReadOutcome::Status::ConnectionLost;
}

}  // namespace zorvan
