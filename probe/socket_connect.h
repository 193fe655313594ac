// Opening a TCP connection within a timeout, and naming a failed connect or request.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "register_reader.h"
#include "resolved_address.h"

namespace zorvan {

/// How one attempt to open a TCP connection ended, as the system told it.
struct ConnectAttempt {
    int socket = -1;       ///< the connected socket, non-blocking; -1 when none
    int systemError = 0;   ///< errno, or WSAGetLastError() on Windows; 0 when the system named none
    bool stopped = false;  ///< given up because the probe was asked to stop
    std::chrono::milliseconds elapsed{0};
};

/// Connects to each of `addresses` in turn until one answers, within
/// `timeout` in all, asking `stop` (when set) while it waits. The raw
/// system call: nothing is named here.
ConnectAttempt ConnectTcp(const std::vector<ResolvedAddress>& addresses, std::chrono::milliseconds timeout,
                          const StopCheck& stop);

/// What the system's error code of a socket call means to the probe.
enum class SocketError : std::uint8_t { None, Refused, TimedOut, Unreachable, Other };

/// Sorts one of this platform's error codes (errno values on POSIX, WSA
/// codes on Windows).
SocketError ClassifySocketError(int systemError);

/// The error of the last socket call on this thread, and clearing it
/// before a call, so that a stale code is never taken for a new one.
int LastSocketError();
void ClearSocketError();

/// Names a failed connect: a refused port and an unreachable host by the
/// system's code; a timeout by its code, or by the time it took when the
/// system named nothing (as Windows does for a connect that never
/// completes); any other code as ConnectFailed with the system's own text.
ReadOutcome NameConnectFailure(const ConnectAttempt& attempt, std::chrono::milliseconds timeout);

/// Names a failed send or receive on a connected socket: a timeout by its
/// code, anything else a lost connection.
ReadOutcome::Status NameRequestFailure(int systemError);

}  // namespace zorvan
