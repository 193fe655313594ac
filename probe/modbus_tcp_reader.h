#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "register_reader.h"

typedef struct _modbus modbus_t;

namespace zorvan {

/// A RegisterReader for one unit of a Modbus TCP device, through libmodbus.
/// It connects on the first request, bounds the connect and each answer by
/// `timeout`, and after a timeout or a broken connection closes the
/// connection so that the next request connects afresh. It only ever sends
/// function codes 01 to 04.
class ModbusTcpReader final : public RegisterReader {
public:
    /// Throws std::runtime_error when libmodbus cannot set up the context
    /// (for example a unit id outside 0 to 255).
    ModbusTcpReader(const std::string& host, std::uint16_t port, int unitId, std::chrono::milliseconds timeout);
    ~ModbusTcpReader() override;
    ModbusTcpReader(const ModbusTcpReader&) = delete;
    ModbusTcpReader& operator=(const ModbusTcpReader&) = delete;

    ReadOutcome Read(RegisterKind kind, std::uint16_t start, std::uint16_t count) override;

private:
    /// Connects when not connected; the failure when that does not work.
    std::optional<ReadOutcome> EnsureConnected();
    /// The outcome of a failed libmodbus call, from errno; drops the
    /// connection unless the device answered with an exception.
    ReadOutcome Failed(int error);

    modbus_t* context_ = nullptr;
    bool connected_ = false;
};

}  // namespace zorvan
