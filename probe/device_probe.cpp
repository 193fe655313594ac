// Probing every tag of one device at its address, through a reader made for it.
#include "device_probe.h"

#include <stdexcept>

#include "json/json_text.h"

namespace zorvan {

ReaderFactory ModbusTcpReaders(std::chrono::milliseconds timeout, FrameLog log, NameLookup lookup) {
    return
        [timeout, log, lookup](const DeviceAddress& address, std::uint8_t unitId) -> std::unique_ptr<RegisterReader> {
            return std::make_unique<ModbusTcpReader>(address.host, address.port, unitId, timeout, log, lookup);
        };
}

std::variant<DeviceEndpoint, std::string> DeviceEndpointOf(const ScadaDevice& device, std::string_view addressText,
                                                           std::optional<std::uint8_t> unitId) {
    if (addressText.empty()) return std::string("no device address");
    const auto address = ParseDeviceAddress(addressText);
    if (!address) {
        return "device address " + JsonString(addressText) + " is not ip or ip:port with a port from 1 to 65535";
    }
    if (!unitId) {
        const auto fromFile = device.slaveId ? ParseUnitId(*device.slaveId) : std::nullopt;
        if (!fromFile) return "slaveid " + JsonString(device.slaveId.value_or("")) + " is not a unit id from 0 to 255";
        unitId = static_cast<std::uint8_t>(*fromFile);
    }
    return DeviceEndpoint{*address, *unitId};
}

std::variant<std::unique_ptr<RegisterReader>, std::string> MakeDeviceReader(const ScadaDevice& device,
                                                                            std::string_view addressText,
                                                                            const ReaderFactory& readers,
                                                                            std::optional<std::uint8_t> unitId) {
    const auto endpoint = DeviceEndpointOf(device, addressText, unitId);
    if (const auto* why = std::get_if<std::string>(&endpoint)) return *why;
    const auto& [address, unit] = std::get<DeviceEndpoint>(endpoint);
    try {
        return readers(address, unit);
    } catch (const std::runtime_error& failure) {
        return std::string(failure.what());
    }
}

std::vector<TagReading> ProbeDevice(const ScadaDevice& device, std::string_view addressText,
                                    const ReaderFactory& readers, std::optional<std::uint8_t> unitId,
                                    ProbeListener* listener, ProbeMemory* memory) {
    auto reader = MakeDeviceReader(device, addressText, readers, unitId);
    if (auto* reason = std::get_if<std::string>(&reader)) return UnreadTags(device.tags, *reason, listener);
    return ProbeTags(device.tags, *std::get<std::unique_ptr<RegisterReader>>(reader), listener, PollModeOf(device),
                     memory);
}

std::optional<std::string> IgnoredPortWarning(const ScadaDevice& device) {
    if (!device.port || *device.port == "502" || !device.address) return std::nullopt;
    if (device.address->find(':') != std::string::npos) return std::nullopt;
    return "device " + JsonString(device.name.value_or("")) + ": \"port\" is " + JsonString(*device.port) +
           ", which the SCADA ignores for Modbus TCP: it will use port 502, and so does this probe; to use another "
           "port, write the address as ip:port (" +
           *device.address + ":" + *device.port + ")";
}

}  // namespace zorvan
