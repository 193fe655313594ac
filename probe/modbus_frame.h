// Modbus TCP read requests and their answers as bytes on the wire.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "register_reader.h"

namespace zorvan {

/// One read request: what a request frame says, and what its answer must
/// match.
struct ReadRequest {
    std::uint16_t transactionId = 0;
    std::uint8_t unitId = 0;
    RegisterKind kind = RegisterKind::HoldingRegister;
    std::uint16_t start = 0;  ///< 0-based
    std::uint16_t count = 1;
};

/// A read request as it goes over Modbus TCP: the MBAP header (transaction
/// id, protocol 0, length 6, the unit id), then function code, start and count.
using ReadRequestFrame = std::array<std::uint8_t, 12>;

/// The MBAP header's length: transaction id, protocol id, length, unit id.
constexpr std::size_t kMbapHeaderLength = 7;

/// The frame of `request`. Any unit id from 0 to 255 goes out as it is.
ReadRequestFrame MakeReadRequest(const ReadRequest& request);

/// How many bytes follow the MBAP header `header` in its frame, as its
/// length field says (the unit id counts in the field and is in the
/// header); nullopt when the field is no Modbus length (a unit id and 1 to
/// 253 bytes of PDU), so that the frame's end cannot be known.
std::optional<std::size_t> FrameBodyLength(std::span<const std::uint8_t, kMbapHeaderLength> header);

/// What one received frame is to a request.
struct DecodedAnswer {
    /// The frame carries the request's transaction id and protocol 0: it is
    /// the request's answer, whatever else it says.
    bool belongs = false;
    /// When it does not belong: why, e.g. "transaction 1, expected 2".
    std::string whyNot;
    /// When it belongs: the words (bits as 0 and 1), the exception, an answer
    /// from another unit (WrongUnit), or Malformed; `detail` says what was
    /// wrong, e.g. "answer of 2 data bytes, expected 4".
    ReadOutcome outcome;
};

/// Checks the whole frame `frame` (MBAP header included) against `request`.
DecodedAnswer DecodeReadAnswer(std::span<const std::uint8_t> frame, const ReadRequest& request);

/// The bytes in hex, two digits each, separated by spaces: "00 01 0A FF".
std::string HexBytes(std::span<const std::uint8_t> bytes);

}  // namespace zorvan
