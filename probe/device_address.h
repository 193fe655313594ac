#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorvan {

/// Where a device listens.
struct DeviceAddress {
    std::string host;
    std::uint16_t port = 502;
};

/// A device "address" written as `ip` or `ip:port`: the port is 502 when
/// not given, and must be a number from 1 to 65535 when given. nullopt for
/// an empty host or a bad port.
std::optional<DeviceAddress> ParseDeviceAddress(std::string_view text);

/// A "slaveid" as a Modbus unit id from 0 to 255; nullopt otherwise.
std::optional<int> ParseUnitId(std::string_view text);

}  // namespace zorvan
