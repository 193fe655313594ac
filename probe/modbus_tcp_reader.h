#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "register_reader.h"

typedef struct _modbus modbus_t;

namespace zorvan {

/// Takes one line about the frames a reader sends and receives, for
/// showing an engineer what the device said.
using FrameLog = std::function<void(std::string_view line)>;

/// A RegisterReader for one unit of a Modbus TCP device. It connects on the
/// first request, bounds the connect and each answer by `timeout`, and
/// after a timeout or a broken connection closes the connection so that the
/// next request connects afresh. Requests go out whole through libmodbus,
/// so that every unit id from 0 to 255 is sent as it is; it only ever sends
/// function codes 01 to 04. `log`, when set, hears each frame in hex
/// ("-> 00 00 ..." sent, "<- 00 00 ..." received) and each failure.
class ModbusTcpReader final : public RegisterReader {
public:
    /// Throws std::runtime_error when libmodbus cannot set up a context.
    ModbusTcpReader(std::string host, std::uint16_t port, std::uint8_t unitId, std::chrono::milliseconds timeout,
                    FrameLog log = {});
    ~ModbusTcpReader() override;
    ModbusTcpReader(const ModbusTcpReader&) = delete;
    ModbusTcpReader& operator=(const ModbusTcpReader&) = delete;

    ReadOutcome Read(RegisterKind kind, std::uint16_t start, std::uint16_t count) override;

private:
    /// Connects when not connected; the failure when that does not work.
    std::optional<ReadOutcome> EnsureConnected();
    /// Drops the connection, so that the next request connects afresh.
    void Disconnect();
    /// The outcome of a request that got no answer, with the system's code.
    ReadOutcome Failed(int systemError);
    void Log(const std::string& line) const;

    std::string host_;
    std::uint16_t port_;
    std::uint8_t unitId_;
    std::chrono::milliseconds timeout_;
    FrameLog log_;
    modbus_t* context_ = nullptr;
    bool connected_ = false;
};

}  // namespace zorvan
