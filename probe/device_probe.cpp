// Probing every tag of one device at its address, through a reader made for it.
#include "device_probe.h"

#include <stdexcept>

#include "json/json_text.h"

namespace zorvan {

// Each reader the factory makes gets its own copy of the timeout, frame log and name lookup
// captured here, so one factory can serve many devices and units.
ReaderFactory ModbusTcpReaders(std::chrono::milliseconds timeout, FrameLog log, NameLookup lookup) {
    return
        [timeout, log, lookup](const DeviceAddress& address, std::uint8_t unitId) -> std::unique_ptr<RegisterReader> {
            // The port is the one ParseDeviceAddress gave, 502 when the address had no colon.
            return std::make_unique<ModbusTcpReader>(address.host, address.port, unitId, timeout, log, lookup);
        };
}

// Checks run in a fixed order (address present, address parsable, unit id, reader made), and the
// first that fails makes every tag unread with that reason through UnreadTags, so no reader is
// made for a device that cannot be reached.
std::vector<TagReading> ProbeDevice(const ScadaDevice& device, std::string_view addressText,
                                    const ReaderFactory& readers, std::optional<std::uint8_t> unitId,
                                    ProbeListener* listener) {
    // An empty address gets its own plain reason instead of the parse message.
    if (addressText.empty()) return UnreadTags(device.tags, "no device address", listener);
    const auto address = ParseDeviceAddress(addressText);
    if (!address) {
        return UnreadTags(
            device.tags,
            "device address " + JsonString(addressText) + " is not ip or ip:port with a port from 1 to 65535",
            listener);
    }
    // A unit id passed in wins over the device's "slaveid", which is read only when none is
    // passed; a missing slaveid is reported as "" and one like "300" fails the 0 to 255 range.
    if (!unitId) {
        const auto fromFile = device.slaveId ? ParseUnitId(*device.slaveId) : std::nullopt;
        if (!fromFile) {
            return UnreadTags(device.tags,
                              "slaveid " + JsonString(device.slaveId.value_or("")) + " is not a unit id from 0 to 255",
                              listener);
        }
        // The narrowing fits, as ParseUnitId gives only 0 to 255.
        unitId = static_cast<std::uint8_t>(*fromFile);
    }
    std::unique_ptr<RegisterReader> reader;
    // Only a std::runtime_error from the factory becomes every tag's status; other exceptions
    // leave ProbeDevice.
    try {
        reader = readers(*address, *unitId);
    } catch (const std::runtime_error& failure) {
        return UnreadTags(device.tags, failure.what(), listener);
    }
    return ProbeTags(device.tags, *reader, listener);
}

std::optional<std::string> IgnoredPortWarning(const ScadaDevice& device) {
    // The port is compared as text, so "502" is silent but "0502" warns; with no port or no
    // address there is nothing to warn of.
    if (!device.port || *device.port == "502" || !device.address) return std::nullopt;
    if (device.address->find(':') != std::string::npos) return std::nullopt;
    return "device " + JsonString(device.name.value_or("")) + ": \"port\" is " + JsonString(*device.port) +
           ", which the SCADA ignores for Modbus TCP: it will use port 502, and so does this probe; to use another "
           "port, write the address as ip:port (" +
           *device.address + ":" + *device.port + ")";
}

}  // namespace zorvan
