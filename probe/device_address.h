// A device's "address" and "slaveid" read as the SCADA's Modbus TCP driver reads them.
#pragma once

#include <cstddef>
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

/// A device "address" read as the SCADA's Modbus TCP driver reads it: the
/// host up to the first ":", and the port after it (502 when there is no
/// ":"), a number from 1 to 65535. The device's "port" plays no part.
/// nullopt for an empty host or a bad port.
std::optional<DeviceAddress> ParseDeviceAddress(std::string_view text);

/// The most characters a host name can have, a trailing dot aside.
constexpr std::size_t kMaxHostNameLength = 253;

/// Whether `host` is longer than any host name can be, so that looking it
/// up is no use.
bool HostNameTooLong(std::string_view host);

/// A "slaveid" as a Modbus unit id from 0 to 255; nullopt otherwise.
std::optional<int> ParseUnitId(std::string_view text);

}  // namespace zorvan
