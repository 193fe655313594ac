// What reads registers from one Modbus unit, and how one read request ended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "scada/scada_types.h"

namespace zorvan {

/// How one read request ended.
struct ReadOutcome {
    enum class Status : std::uint8_t {
        Read,                ///< `words` holds what was asked for
        Exception,           ///< the device answered with Modbus exception `exceptionCode`
        Timeout,             ///< no (whole) answer in time
        ConnectionRefused,   ///< nothing listens at the device's port
        HostUnreachable,     ///< no route to the device's host
        ConnectFailed,       ///< the connect failed otherwise; `detail` holds the system's text, if any
        HostNotFound,        ///< the device's host name does not exist
        HostNameTooLong,     ///< the host name is longer than a host name can be: not looked up
        LookupFailedForNow,  ///< the name server gave no answer for now (EAI_AGAIN)
        LookupTimeout,       ///< the host name lookup did not end in time
        LookupFailed,        ///< the lookup failed otherwise; `detail` holds the system's text
        ConnectionLost,      ///< the connection broke
        WrongUnit,           ///< another unit id answered; `detail` says which
        Malformed,           ///< the answer to this request is not a valid one; `detail` says why
        Stopped,             ///< not read: the probe was asked to stop
    };
    Status status = Status::Read;
    int exceptionCode = 0;
    std::vector<std::uint16_t> words;  ///< registers, or bits as 0 and 1
    std::string detail;                ///< what FailureReason adds for the statuses that say so
    /// Frames, and runs of stray bytes, that the device sent while this
    /// request was made and that answered nothing: each counts toward the
    /// device's errors.
    std::size_t discarded = 0;
};

/// The outcome of a request that ended as `status`, with `detail` (what
/// FailureReason adds for the statuses that say so).
inline ReadOutcome OutcomeOf(ReadOutcome::Status status, std::string detail = {}) {
    ReadOutcome outcome;
    outcome.status = status;
    outcome.detail = std::move(detail);
    return outcome;
}

/// Asked now and then while a request waits: true gives the request up.
using StopCheck = std::function<bool()>;

/// Reads from one Modbus unit. Implementations connect when they need to and
/// take only the answer that belongs to the request they sent.
class RegisterReader {
public:
    virtual ~RegisterReader() = default;

    /// Reads `count` addresses of `kind` from the 0-based `start`. While it
    /// waits it asks `stop` (when set) and returns Stopped soon after it
    /// says true.
    virtual ReadOutcome Read(RegisterKind kind, std::uint16_t start, std::uint16_t count, const StopCheck& stop) = 0;

    /// Whether the reader holds a connection that its next request can use,
    /// so that it is worth keeping for another pass.
    virtual bool Connected() const { return false; }
};

}  // namespace zorvan
