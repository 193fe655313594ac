#include "device_probe.h"

#include <simdjson.h>

#include <stdexcept>

#include "conversion/json_text.h"
#include "modbus_tcp_reader.h"

namespace zorvan {

ReaderFactory ModbusTcpReaders(std::chrono::milliseconds timeout) {
    return [timeout](const DeviceAddress& address, int unitId) -> std::unique_ptr<RegisterReader> {
        return std::make_unique<ModbusTcpReader>(address.host, address.port, unitId, timeout);
    };
}

std::vector<TagReading> ProbeDevice(const PreviousDevice& device, std::string_view addressText,
                                    const ReaderFactory& readers) {
    if (addressText.empty()) return UnreadTags(device.tags, "no device address (give --ip HOST[:PORT])");
    const auto address = ParseDeviceAddress(addressText);
    if (!address) {
        return UnreadTags(device.tags, "device address " + JsonString(addressText) +
                                           " is not ip or ip:port with a port from 1 to 65535");
    }
    const auto unitId = device.slaveId ? ParseUnitId(*device.slaveId) : std::nullopt;
    if (!unitId) {
        return UnreadTags(device.tags, "slaveid " + JsonString(device.slaveId.value_or("")) +
                                           " is not a unit id from 0 to 255");
    }
    std::unique_ptr<RegisterReader> reader;
    try {
        reader = readers(*address, *unitId);
    } catch (const std::runtime_error& failure) {
        return UnreadTags(device.tags, failure.what());
    }
    return ProbeTags(device.tags, *reader);
}

bool IsImportFileText(std::string_view bytes) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
    simdjson::dom::parser parser;
    simdjson::dom::array records;
    if (parser.parse(simdjson::padded_string(bytes)).get_array().get(records)) return false;
    return records.begin() != records.end() && (*records.begin()).is_object();
}

}  // namespace zorvan
