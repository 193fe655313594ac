// Reading the counts the benchmark tools take on their command lines.
#pragma once

#include <charconv>
#include <string_view>
#include <system_error>

/// Reads `text` as an unsigned decimal count; true only when the whole text is
/// one, in range for `Count` (no sign, no spaces, no trailing characters).
template <typename Count>
bool ParseDecimalCount(std::string_view text, Count& count) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), count);
    return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}
