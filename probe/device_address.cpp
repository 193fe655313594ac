// A device's "address" and "slaveid" read as the SCADA's Modbus TCP driver reads them.
#include "device_address.h"

#include <charconv>

namespace zorvan {
namespace {

/// `text` as a whole number from `low` to `high`.
std::optional<unsigned> NumberIn(std::string_view text, unsigned low, unsigned high) {
    unsigned number = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, number);
    if (text.empty() || result.ec != std::errc() || result.ptr != end || number < low || number > high) {
        return std::nullopt;
    }
    return number;
}

}  // namespace

std::optional<DeviceAddress> ParseDeviceAddress(std::string_view text) {
    DeviceAddress address;
    const auto colon = text.find(':');  // the SCADA takes the port after the first colon
    if (colon == std::string_view::npos) {
        address.host = std::string(text);
    } else {
        const auto port = NumberIn(text.substr(colon + 1), 1, 65535);
        if (!port) return std::nullopt;
        address.host = std::string(text.substr(0, colon));
        address.port = static_cast<std::uint16_t>(*port);
    }
    if (address.host.empty()) return std::nullopt;
    return address;
}

bool HostNameTooLong(std::string_view host) {
    if (!host.empty() && host.back() == '.') host.remove_suffix(1);  // the root's dot ends a full name
    return host.size() > kMaxHostNameLength;
}

std::optional<int> ParseUnitId(std::string_view text) {
    const auto id = NumberIn(text, 0, 255);
    if (!id) return std::nullopt;
    return static_cast<int>(*id);
}

}  // namespace zorvan
