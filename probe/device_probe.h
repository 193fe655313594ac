#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "conversion/previous_ids.h"
#include "device_address.h"
#include "register_reader.h"
#include "tag_probe.h"

namespace zorvan {

/// Makes the reader of one unit at one address.
using ReaderFactory = std::function<std::unique_ptr<RegisterReader>(const DeviceAddress& address, int unitId)>;

/// A factory of ModbusTcpReader with `timeout` for the connect and each answer.
ReaderFactory ModbusTcpReaders(std::chrono::milliseconds timeout);

/// Probes every tag of `device` at `addressText` (`ip` or `ip:port`) with
/// its "slaveid" as unit id, through a reader that `readers` makes. When
/// the address or the unit id is not usable, no reader is made and every
/// tag says why.
std::vector<TagReading> ProbeDevice(const PreviousDevice& device, std::string_view addressText,
                                    const ReaderFactory& readers);

/// Whether `bytes` look like a device-import file rather than an export: a
/// JSON array whose first element is an object.
bool IsImportFileText(std::string_view bytes);

}  // namespace zorvan
