#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zorvan {

/// How many words the SCADA reads for a tag of `type`: 1 for Bool (one bit
/// of a coil or discrete input, or one register), 1 for the 16-bit types, 2
/// for the 32-bit types and 4 for Float64 and Int64, in each of their plain,
/// LE and MLE forms. nullopt when `type` is not a SCADA Modbus type.
std::optional<std::size_t> TagWordCount(std::string_view type);

/// The value a tag of `type` shows when the device holds `words` (as read,
/// first register first; a bit as 0 or 1), as text: Bool as 0 or 1 (any
/// non-zero word is 1), integers in decimal, floats in their shortest
/// round-trip form ("NaN", "Infinity" and "-Infinity" when not finite).
/// The plain forms are big-endian with the high word first; the LE forms are
/// the value's bytes in reverse order (the registers hold its little-endian
/// bytes in turn); the 32-bit MLE forms hold the low word first with
/// big-endian bytes in each word; Float64MLE holds the 32-bit halves
/// swapped (A B C D as C D A B). nullopt when `type` is not a SCADA Modbus
/// type or `words` does not hold TagWordCount(type) words.
std::optional<std::string> DecodeTagValue(std::string_view type, std::span<const std::uint16_t> words);

}  // namespace zorvan
