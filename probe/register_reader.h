#pragma once

#include <cstdint>
#include <vector>

#include "conversion/scada_types.h"

namespace zorvan {

/// How one read request ended.
struct ReadOutcome {
    enum class Status : std::uint8_t {
        Read,               ///< `words` holds what was asked for
        Exception,          ///< the device answered with Modbus exception `exceptionCode`
        Timeout,            ///< no answer in time
        ConnectionRefused,  ///< nothing listens at the device's port
        HostUnreachable,    ///< no route to the device's host
        HostNotFound,       ///< the device's host name does not resolve
        ConnectionLost,     ///< the connection broke, or the answer made no sense
        Stopped,            ///< not sent: the probe was asked to stop
    };
    Status status = Status::Read;
    int exceptionCode = 0;
    std::vector<std::uint16_t> words;  ///< registers, or bits as 0 and 1
};

/// Reads from one Modbus unit. Implementations connect when they need to and,
/// after a failure other than an exception, connect afresh before the next
/// request, so that a late answer is never taken for a later request's.
class RegisterReader {
public:
    virtual ~RegisterReader() = default;

    /// Reads `count` addresses of `kind` from the 0-based `start`.
    virtual ReadOutcome Read(RegisterKind kind, std::uint16_t start, std::uint16_t count) = 0;
};

}  // namespace zorvan
