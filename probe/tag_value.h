#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zorvan {

/// The value a tag of `type` shows when the device holds `words` (as read,
/// first register first; a bit as 0 or 1), as text: Bool as 0 or 1 (any
/// non-zero word is 1), integers in decimal, floats in their shortest
/// round-trip form ("NaN", "Infinity" and "-Infinity" when not finite).
/// The plain forms are big-endian with the high word first; the LE forms are
/// the value's bytes in reverse order (the registers hold its little-endian
/// bytes in turn); the 32-bit MLE forms hold the low word first with
/// big-endian bytes in each word; Float64MLE holds the 32-bit halves
/// swapped (A B C D as C D A B). nullopt when `type` is not a SCADA Modbus
/// type or `words` does not hold RegisterCount(type) words.
std::optional<std::string> DecodeTagValue(std::string_view type, std::span<const std::uint16_t> words);

}  // namespace zorvan
