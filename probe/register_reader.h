#pragma once

#include <cstdint>
#include <vector>

namespace zorvan {

/// The four kinds of Modbus data a tag's "memaddress" names, each read with
/// its own function code; the probe sends no other function code.
enum class RegisterKind : std::uint8_t {
    Coil = 1,             ///< read coils (01)
    DiscreteInput = 2,    ///< read discrete inputs (02)
    HoldingRegister = 3,  ///< read holding registers (03)
    InputRegister = 4,    ///< read input registers (04)
};

/// Whether `kind` holds one bit per address rather than a 16-bit register.
constexpr bool HoldsBits(RegisterKind kind) {
    return kind == RegisterKind::Coil || kind == RegisterKind::DiscreteInput;
}

/// How one read request ended.
struct ReadOutcome {
    enum class Status : std::uint8_t {
        Read,               ///< `words` holds what was asked for
        Exception,          ///< the device answered with Modbus exception `exceptionCode`
        Timeout,            ///< no answer in time
        ConnectionRefused,  ///< the device could not be connected to
        ConnectionLost,     ///< the connection broke, or the answer made no sense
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
