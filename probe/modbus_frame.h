#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "register_reader.h"

namespace zorvan {

/// A read request as it goes over Modbus TCP: the MBAP header (transaction
/// 0, protocol 0, length 6, the unit id), then function code, start and count.
using ReadRequestFrame = std::array<std::uint8_t, 12>;

/// The frame that reads `count` addresses of `kind` from the 0-based
/// `start` of unit `unitId`. Any unit id from 0 to 255 goes out as it is.
ReadRequestFrame MakeReadRequest(std::uint8_t unitId, RegisterKind kind, std::uint16_t start, std::uint16_t count);

/// What the device's answer `frame` to MakeReadRequest(unitId, kind, start,
/// count) says: the words (bits as 0 and 1), a Modbus exception, or, for an
/// answer that does not belong to the request (another transaction, unit or
/// function, a wrong length), ConnectionLost.
ReadOutcome DecodeReadAnswer(std::span<const std::uint8_t> frame, std::uint8_t unitId, RegisterKind kind,
                             std::uint16_t count);

/// The bytes in hex, two digits each, separated by spaces: "00 01 0A FF".
std::string HexBytes(std::span<const std::uint8_t> bytes);

}  // namespace zorvan
