#include "modbus_frame.h"

namespace zorvan {
namespace {

constexpr std::size_t kHeader = 7;  // transaction, protocol, length, unit id

std::uint8_t High(std::uint16_t value) { return static_cast<std::uint8_t>(value >> 8); }
std::uint8_t Low(std::uint16_t value) { return static_cast<std::uint8_t>(value & 0xFF); }
std::uint16_t Word(std::uint8_t high, std::uint8_t low) { return static_cast<std::uint16_t>(high << 8 | low); }

ReadOutcome Nonsense() { return {ReadOutcome::Status::ConnectionLost, 0, {}}; }

}  // namespace

ReadRequestFrame MakeReadRequest(std::uint8_t unitId, RegisterKind kind, std::uint16_t start, std::uint16_t count) {
    return {0, 0, 0, 0, 0, 6, unitId, static_cast<std::uint8_t>(kind), High(start), Low(start), High(count), Low(count)};
}

ReadOutcome DecodeReadAnswer(std::span<const std::uint8_t> frame, std::uint8_t unitId, RegisterKind kind,
                             std::uint16_t count) {
    if (frame.size() < kHeader + 2) return Nonsense();
    const bool ours = Word(frame[0], frame[1]) == 0 && Word(frame[2], frame[3]) == 0 &&
                      Word(frame[4], frame[5]) == frame.size() - 6 && frame[6] == unitId;
    const auto function = static_cast<std::uint8_t>(kind);
    if (!ours) return Nonsense();
    if (frame[7] == (function | 0x80)) return {ReadOutcome::Status::Exception, frame[8], {}};
    const std::size_t dataBytes = HoldsBits(kind) ? (count + 7u) / 8u : 2u * count;
    if (frame[7] != function || frame[8] != dataBytes || frame.size() != kHeader + 2 + dataBytes) return Nonsense();
    const auto data = frame.subspan(kHeader + 2);
    ReadOutcome outcome;
    outcome.words.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        outcome.words[i] = HoldsBits(kind) ? static_cast<std::uint16_t>(data[i / 8] >> (i % 8) & 1)
                                           : Word(data[2 * i], data[2 * i + 1]);
    }
    return outcome;
}

std::string HexBytes(std::span<const std::uint8_t> bytes) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 3);
    for (std::uint8_t byte : bytes) {
        if (!text.empty()) text += ' ';
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

}  // namespace zorvan
