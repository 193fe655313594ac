// Blanking numbers too large for the parser to hold, so that an export holding one still parses.
#pragma once

#include <cstddef>

namespace zorvan {

/// Rewrites, in the JSON text at [bytes, bytes + length), every number that
/// the JSON grammar allows but the parser cannot hold (an integer beyond 64
/// bits, a number beyond the range of a double) as "0" followed by blanks,
/// so that the text keeps its length and structure and parses. Strings are
/// left alone, and so is anything that is not a well-formed number between
/// JSON delimiters, which the parser still refuses. Returns how many numbers
/// were rewritten.
std::size_t BlankNumbersTooLargeToHold(char* bytes, std::size_t length);

}  // namespace zorvan
