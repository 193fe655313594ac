// Modbus TCP read requests and their answers as bytes on the wire.
#include "modbus_frame.h"

#include <string_view>

namespace zorvan {
namespace {

// The largest PDU (function code onwards) a Modbus frame may carry; FrameBodyLength accepts a
// length field of at most 254, this plus the unit id.
constexpr std::size_t kMaxPduLength = 253;

std::uint8_t High(std::uint16_t value) { return static_cast<std::uint8_t>(value >> 8); }
std::uint8_t Low(std::uint16_t value) { return static_cast<std::uint8_t>(value & 0xFF); }
// Joins two wire bytes high byte first, as Modbus sends them: Word(0x01, 0x0A) is 0x010A, 266.
std::uint16_t Word(std::uint8_t high, std::uint8_t low) { return static_cast<std::uint16_t>(high << 8 | low); }

// Counts for messages, singular only for one: "1 byte", "3 bytes".
std::string Bytes(std::size_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

/// "answer of 3 bytes, expected 4": a PDU of `size` bytes where `expected` were due.
ReadOutcome WrongSize(std::string_view what, std::size_t size, std::size_t expected) {
    return OutcomeOf(ReadOutcome::Status::Malformed,
                     std::string(what) + " of " + Bytes(size) + ", expected " + std::to_string(expected));
}

/// The outcome a PDU (function code onwards) of the right unit gives.
ReadOutcome DecodePdu(std::span<const std::uint8_t> pdu, const ReadRequest& request) {
    using Status = ReadOutcome::Status;
    // The function code the request went out with is the kind's own value, as MakeReadRequest
    // sends it, so the answer is checked against the same number.
    const auto function = static_cast<std::uint8_t>(request.kind);
    // Bits come eight to a byte, rounded up, and registers two bytes each: 10 coils give (10 + 7)
    // / 8 = 2 data bytes, 10 registers give 20.
    const std::size_t dataBytes = HoldsBits(request.kind) ? (request.count + 7u) / 8u : 2u * request.count;
    if (pdu.empty()) return OutcomeOf(Status::Malformed, "answer without a function code");
    // An exception answer echoes the function code with its high bit set (0x03 becomes 0x83) and
    // carries one exception code byte, so it must be exactly 2 bytes long.
    if (pdu[0] == (function | 0x80)) {
        if (pdu.size() != 2) return WrongSize("exception answer", pdu.size(), 2);
        ReadOutcome exception;
        exception.status = Status::Exception;
        exception.exceptionCode = pdu[1];
        return exception;
    }
    if (pdu[0] != function) {
        return OutcomeOf(Status::Malformed,
                         "answer for function code " + std::to_string(pdu[0]) + ", asked " + std::to_string(function));
    }
    // The byte count must be there before it can be compared; a 1-byte PDU is named against the
    // full size that was due.
    if (pdu.size() < 2) return WrongSize("answer", pdu.size(), 2 + dataBytes);
    // The answer's own byte count must be the one the request implies, and only then is the PDU's
    // total size checked against it.
    if (pdu[1] != dataBytes) {
        return OutcomeOf(Status::Malformed, "answer with " + std::to_string(pdu[1]) + " data " +
                                                (pdu[1] == 1 ? "byte" : "bytes") + ", expected " +
                                                std::to_string(dataBytes));
    }
    if (pdu.size() != 2 + dataBytes) return WrongSize("answer", pdu.size(), 2 + dataBytes);
    const auto data = pdu.subspan(2);
    ReadOutcome outcome;
    outcome.words.resize(request.count);
    for (std::size_t i = 0; i < request.count; ++i) {
        // Bit i is bit i % 8 of byte i / 8, lowest bit first: bit 9 is bit 1 of the second byte.
        // Registers take two bytes each, high byte first.
        outcome.words[i] = HoldsBits(request.kind) ? static_cast<std::uint16_t>(data[i / 8] >> (i % 8) & 1)
                                                   : Word(data[2 * i], data[2 * i + 1]);
    }
    return outcome;
}

}  // namespace

ReadRequestFrame MakeReadRequest(const ReadRequest& request) {
    // The length field is 6 because it counts the unit id, function code, start and count after
    // it. For transaction 1, unit 1, function 3, start 0, count 2 this gives 00 01 00 00 00 06 01
    // 03 00 00 00 02.
    return {High(request.transactionId),
            Low(request.transactionId),
            0,
            0,
            0,
            6,
            request.unitId,
            static_cast<std::uint8_t>(request.kind),
            High(request.start),
            Low(request.start),
            High(request.count),
            Low(request.count)};
}

std::optional<std::size_t> FrameBodyLength(std::span<const std::uint8_t, kMbapHeaderLength> header) {
    // The field counts the unit id and the PDU, so it must be at least 2 (unit id and function
    // code) and at most 254. The unit id already sits in the 7-byte header, so one less follows
    // it: a field of 6 gives 5.
    const std::size_t field = Word(header[4], header[5]);
    if (field < 2 || field > 1 + kMaxPduLength) return std::nullopt;
    return field - 1;
}

DecodedAnswer DecodeReadAnswer(std::span<const std::uint8_t> frame, const ReadRequest& request) {
    DecodedAnswer decoded;
    // Too short to hold a transaction id and protocol, so the frame cannot belong, and whyNot says
    // why.
    if (frame.size() < kMbapHeaderLength) {
        decoded.whyNot = "frame of " + Bytes(frame.size()) + ", shorter than its header";
        return decoded;
    }
    const std::uint16_t transaction = Word(frame[0], frame[1]);
    const std::uint16_t protocol = Word(frame[2], frame[3]);
    // Transaction id and protocol alone decide whether the frame answers this request; length,
    // unit and PDU faults are then reported as this request's outcome instead of being skipped.
    if (transaction != request.transactionId) {
        decoded.whyNot =
            "transaction " + std::to_string(transaction) + ", expected " + std::to_string(request.transactionId);
        return decoded;
    }
    if (protocol != 0) {
        decoded.whyNot = "protocol " + std::to_string(protocol) + ", not Modbus";
        return decoded;
    }
    decoded.belongs = true;
    const std::size_t lengthField = Word(frame[4], frame[5]);
    // The field counts every byte after the first six; the size is at least 7 here, so the
    // subtraction cannot wrap.
    if (lengthField != frame.size() - 6) {
        decoded.outcome = OutcomeOf(ReadOutcome::Status::Malformed,
                                    "frame of " + Bytes(frame.size()) + ", its header says " + Bytes(6 + lengthField));
    } else if (frame[6] != request.unitId) {
        decoded.outcome =
            OutcomeOf(ReadOutcome::Status::WrongUnit, "answer from unit " + std::to_string(frame[6]) + ", asked unit " +
                                                          std::to_string(request.unitId));
    } else {
        // The PDU starts right after the 7-byte header, at the function code.
        decoded.outcome = DecodePdu(frame.subspan(kMbapHeaderLength), request);
    }
    return decoded;
}

std::string HexBytes(std::span<const std::uint8_t> bytes) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    // Two digits and a space per byte is one more than the n * 3 - 1 characters written; an empty
    // span gives an empty string.
    text.reserve(bytes.size() * 3);
    for (std::uint8_t byte : bytes) {
        if (!text.empty()) text += ' ';
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

}  // namespace zorvan
