// Probing every tag of one device at its address, through a reader made for it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device_address.h"
#include "modbus_tcp_reader.h"
#include "register_reader.h"
#include "scada/scada_tag.h"
#include "tag_probe.h"

namespace zorvan {

/// Makes the reader of one unit at one address.
using ReaderFactory = std::function<std::unique_ptr<RegisterReader>(const DeviceAddress& address, std::uint8_t unitId)>;

/// A factory of ModbusTcpReader with `timeout` for the host's lookup, the
/// connect and each answer, `log` (when set) hearing every frame, and
/// `lookup` looking host names up (the system's when empty).
ReaderFactory ModbusTcpReaders(std::chrono::milliseconds timeout, FrameLog log = {}, NameLookup lookup = {});

/// Probes every tag of `device` at `addressText` (`ip` or `ip:port`, as
/// the SCADA reads a device's "address") with its "slaveid" as unit id, or
/// with `unitId` when given, through a reader that `readers` makes. When
/// the address or the unit id is not usable, no reader is made and every
/// tag says why. `listener`, when given, hears each reading and may stop.
std::vector<TagReading> ProbeDevice(const ScadaDevice& device, std::string_view addressText,
                                    const ReaderFactory& readers, std::optional<std::uint8_t> unitId = std::nullopt,
                                    ProbeListener* listener = nullptr);

/// The SCADA's Modbus TCP driver takes the port only from "address" and
/// ignores "port": when `device` has a "port" other than 502 and an
/// "address" that names none, the line that says so; nullopt otherwise.
std::optional<std::string> IgnoredPortWarning(const ScadaDevice& device);

}  // namespace zorvan
