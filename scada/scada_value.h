// The number the SCADA holds for a tag's words, and how it writes and rounds numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "scada_types.h"

namespace zorvan {

/// The number the SCADA holds for a tag of `type` on `kind` when the device
/// holds `words` (as read, first register first; a bit as 0 or 1). The
/// SCADA holds every number as a double: a Float32 widens exactly, an Int64
/// rounds to the nearest double, the other types fit exactly. A Bool on a
/// coil or discrete input is its bit; a Bool on a register is bit 8 of the
/// word (the low bit of its high byte, the one byte the SCADA copies).
/// The plain forms are big-endian with the high word first; the LE forms
/// are the value's bytes in reverse order (the registers hold its
/// little-endian bytes in turn); the 32-bit MLE forms hold the low word
/// first with big-endian bytes in each word; Float64MLE holds the 32-bit
/// halves swapped (A B C D as C D A B). nullopt when `words` does not hold
/// `type.registers` words.
std::optional<double> ScadaNumberOfWords(const ScadaType& type, RegisterKind kind,
                                         std::span<const std::uint16_t> words);

/// Whether the SCADA's Bool on a register leaves out bits that `word` has
/// set: any bit but bit 8.
bool BoolWordHasOtherBits(std::uint16_t word);

/// How the SCADA reads a Bool on a 16-bit register, as a clause for a
/// finding: "the SCADA reads bit 8 of the register (the low bit of its high byte)".
std::string_view BoolOnRegisterRule();

/// How the SCADA reads tags that share a register, as a clause for a
/// finding: "the SCADA reads both with the type of the first" (TypeOwners).
std::string_view SharedRegisterRule();

/// `number` as the SCADA shows it: the shortest digits that read back as
/// the same double; plain decimal when 1e-6 <= |x| < 1e21, otherwise one
/// digit, a point when more digits follow, the digits and an exponent
/// ("4.065549399487055e-38", "1e+21"); minus zero as "0"; "NaN",
/// "Infinity" and "-Infinity" when not finite.
std::string ScadaNumberText(double number);

/// Reads `text` as JavaScript's parseFloat does: leading white space is
/// skipped and the longest prefix that is a decimal number (or "Infinity")
/// is taken. nullopt when no prefix is a number.
std::optional<double> LeadingNumber(std::string_view text);

/// `number` rounded to `decimals` places (1 to 100), half away from zero
/// on the double's exact value, then read back as the nearest double; a
/// number that is not finite or is at least 1e21 in size is returned as
/// it is.
double RoundToDecimals(double number, unsigned decimals);

}  // namespace zorvan
