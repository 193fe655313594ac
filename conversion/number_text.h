// Reading and writing numbers with the user's regional separators, as the import file holds them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "separators.h"

namespace zorvan {

/// Writes `value` rounded half up to at most 15 significant digits: plain
/// decimal notation for 0.00001 <= |value| < 1E15 (and for 0), otherwise one
/// digit, the optional fraction and "E" with the exponent (1E15, 1E-6).
/// Uses `separators.decimal` as the decimal separator and no grouping.
std::string NumberText(double value, const Separators& separators);

/// Reads `text` as a number the way the user's regional settings ask: fails
/// (nullopt) on the thousands separator, on "." when the decimal separator is
/// another text, on blanks inside, hexadecimal, an empty text or one longer
/// than 255 bytes. Bytes 0..32 at both ends are ignored.
std::optional<double> ReadNumber(std::string_view text, const Separators& separators);

}  // namespace zorvan
