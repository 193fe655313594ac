// The number the SCADA holds for a tag's words, and how it writes and rounds numbers.
#include "scada_value.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace zorvan {
namespace {

// Exchanges the two bytes of a word, so 0x1234 becomes 0x3412.
std::uint16_t SwapBytes(std::uint16_t word) { return static_cast<std::uint16_t>((word << 8) | (word >> 8)); }

/// The value's bits: the device's words put into big-endian order, high word first.
std::uint64_t ValueBits(WordLayout layout, std::span<const std::uint16_t> words) {
    const std::size_t n = words.size();
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint16_t word = 0;
        // ReversedBytes walks the words from last to first and swaps each one's bytes, which
        // reverses every byte of the value. SwappedHalves starts halfway, so four words held as C
        // D A B are read as A B C D. For two words it picks the same order as LowWordFirst.
        switch (layout) {
            case WordLayout::HighWordFirst: word = words[i]; break;
            case WordLayout::ReversedBytes: word = SwapBytes(words[n - 1 - i]); break;
            case WordLayout::LowWordFirst: word = words[n - 1 - i]; break;
            case WordLayout::SwappedHalves: word = words[(i + n / 2) % n]; break;
        }
        // Each pass shifts the value left by one word and appends the next, so the first word
        // chosen ends up highest. A 64-bit result holds four words at most.
        bits = (bits << 16) | word;
    }
    return bits;
}

// Bit 8, the low bit of the high byte, is the only bit the SCADA's Bool on a register looks at.
constexpr std::uint16_t kBoolBit = 0x0100;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Advances `at` past a run of ASCII digits and returns that run. The run is empty when `at` is not
// on a digit, and callers rely on `at` having moved.
std::string_view Digits(std::string_view text, std::size_t& at) {
    const std::size_t from = at;
    while (at < text.size() && IsDigit(text[at])) ++at;
    return text.substr(from, at - from);
}

}  // namespace

std::optional<double> ScadaNumberOfWords(const ScadaType& type, RegisterKind kind,
                                         std::span<const std::uint16_t> words) {
    // The size check also guarantees that words[0] exists for the Bool cases below, whenever the
    // type has at least one register.
    if (words.size() != type.registers) return std::nullopt;
    const std::uint64_t bits = ValueBits(type.layout, words);
    const unsigned width = 16 * type.registers;
    switch (type.meaning) {
        case ValueMeaning::Bool:
            // For a kind that HoldsBits accepts, the word is already 0 or 1, so any set bit is
            // true.
            if (HoldsBits(kind)) return bits != 0 ? 1.0 : 0.0;
            // On a register only bit 8 counts: 0x0100 reads as 1, while 0x0001 and 0xFEFF read as
            // 0.
            return (words[0] & kBoolBit) != 0 ? 1.0 : 0.0;
        case ValueMeaning::Unsigned: return static_cast<double>(bits);
        case ValueMeaning::Signed: {
            // Sign-extend from the type's width; an Int64 then rounds to the nearest double.
            const unsigned shift = 64 - width;
            // The value is shifted so its sign bit becomes bit 63, then shifted back
            // arithmetically. An Int16 word 0xFFFF becomes 0xFFFF000000000000 and then -1.
            return static_cast<double>(static_cast<std::int64_t>(bits << shift) >> shift);
        }
        case ValueMeaning::Float:
            // A two-register float takes the low 32 bits as a float, and widening a float to a
            // double is exact.
            if (width == 32) return static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
            return std::bit_cast<double>(bits);
    }
    // Reached only when the meaning matches none of the four cases.
    return std::nullopt;
}

bool BoolWordHasOtherBits(std::uint16_t word) { return (word & ~kBoolBit) != 0; }

std::string_view BoolOnRegisterRule() { return "the SCADA reads bit 8 of the register (the low bit of its high byte)"; }

std::string_view SharedRegisterRule() { return "the SCADA reads both with the type of the first"; }

std::string ScadaNumberText(double number) {
    if (std::isnan(number)) return "NaN";
    if (std::isinf(number)) return number < 0 ? "-Infinity" : "Infinity";
    // Both zeros land here, so minus zero prints as "0" rather than "-0".
    if (number == 0) return "0";
    // The shortest round-trip digits, as d.ddde±x.
    std::array<char, 64> buffer{};
    // to_chars with the scientific format and no precision writes the fewest digits that read back
    // as the same double, so 12.5 becomes "1.25e+01". The magnitude is printed, and the sign is
    // added afterwards.
    const auto printed =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(number), std::chars_format::scientific);
    const std::string_view scientific(buffer.data(), static_cast<std::size_t>(printed.ptr - buffer.data()));
    const std::size_t e = scientific.find('e');
    // Collects the digits without the point: "1.25e+01" gives "125" and exponent 1, so k is 3 and
    // n is 2.
    std::string digits(1, scientific[0]);
    if (e > 1) digits += scientific.substr(2, e - 2);
    const int exponent = std::atoi(std::string(scientific.substr(e + 1)).c_str());
    const int k = static_cast<int>(digits.size());
    const int n = exponent + 1;  // the point goes after the first n digits

    std::string text = number < 0 ? "-" : "";
    // Traces: 125 (k 3, n 3) prints "125"; 12.5 (n 2) prints "12.5"; 0.00125 (n -2) prints
    // "0.00125". 1e21 (n 22) and 1e-7 (n -6) fall to the exponent form, "1e+21" and "1e-7".
    if (k <= n && n <= 21) {
        text += digits + std::string(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        text += digits.substr(0, static_cast<std::size_t>(n)) + "." + digits.substr(static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        text += "0." + std::string(static_cast<std::size_t>(-n), '0') + digits;
    } else {
        text += digits.substr(0, 1);
        if (k > 1) text += "." + digits.substr(1);
        text += (n - 1 < 0 ? "e-" : "e+") + std::to_string(std::abs(n - 1));
    }
    return text;
}

std::optional<double> LeadingNumber(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && IsBlank(text[at])) ++at;
    bool negative = false;
    // The sign is kept aside because from_chars takes no leading '+'. It is applied to the result
    // at the end.
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    // Only the exact capitalised word counts, after an optional sign; "infinity" and "NaN" yield
    // nullopt.
    if (text.substr(at).starts_with("Infinity")) {
        return negative ? -HUGE_VAL : HUGE_VAL;
    }
    const std::string_view whole = Digits(text, at);
    std::string_view fraction;
    if (at < text.size() && text[at] == '.') {
        std::size_t after = at + 1;
        fraction = Digits(text, after);
        // A point is consumed only when a digit stands on one side of it, so "5." and ".5" parse
        // while a lone "." does not.
        if (!whole.empty() || !fraction.empty()) at = after;
    }
    if (whole.empty() && fraction.empty()) return std::nullopt;
    std::string exponent;
    // An exponent counts only with digits after it: "2e" and "2e+" read as 2, and the letter is
    // left unconsumed.
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        std::size_t after = at + 1;
        std::string sign;
        if (after < text.size() && (text[after] == '+' || text[after] == '-')) sign = text[after++] == '-' ? "-" : "";
        const std::string_view exponentDigits = Digits(text, after);
        if (!exponentDigits.empty()) exponent = "e" + sign + std::string(exponentDigits);
    }
    // The number is rebuilt from the matched parts only, with "0" before a bare fraction, so
    // trailing text never reaches from_chars.
    const std::string digits =
        std::string(whole.empty() ? "0" : whole) + (fraction.empty() ? "" : "." + std::string(fraction)) + exponent;
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // On this error from_chars leaves `value` unset, so the magnitude is judged from the digits
    // instead.
    if (error == std::errc::result_out_of_range) {
        // Too large is Infinity, too small is zero: the place of the first
        // significant digit against the exponent tells which.
        const std::string all = std::string(whole) + std::string(fraction);
        const auto first = all.find_first_not_of('0');
        const long long exponentValue = exponent.empty() ? 0 : std::atoll(exponent.c_str() + 1);
        // `order` is the power of ten of the first nonzero digit. "1e400" gives 1 - 0 - 1 + 400 =
        // 400, which means Infinity. "0.001e-400" gives 1 - 3 - 1 - 400 = -403, which means zero.
        const long long order =
            static_cast<long long>(whole.size()) - static_cast<long long>(first) - 1 + exponentValue;
        value = order > 0 ? HUGE_VAL : 0.0;
    } else if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

double RoundToDecimals(double number, unsigned decimals) {
    // Infinities, NaN and magnitudes of 1e21 or more come back unchanged, as does a request for
    // zero places.
    if (!std::isfinite(number) || std::fabs(number) >= 1e21 || decimals == 0 || decimals > 100) return number;
    // Every digit of a double's exact value lies within 1074 places after the point.
    constexpr int kExactPlaces = 1100;
    std::array<char, 1200> buffer{};
    // 1100 fixed places print the double's full exact expansion followed by zeros. With at most 21
    // integer digits, the text stays inside the 1200-character buffer.
    const auto printed = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(number),
                                       std::chars_format::fixed, kExactPlaces);
    std::string exact(buffer.data(), printed.ptr);
    const std::size_t point = exact.find('.');
    // The first dropped digit decides alone. 0.125, which is exact in binary, becomes 0.13 at two
    // places, while 2.675, held as 2.67499 and more, becomes 2.67.
    const bool roundUp = exact[point + 1 + decimals] >= '5';  // half rounds away from zero
    // `kept` holds the magnitude times 10^decimals as digits with the point dropped, so 0.125 at
    // two places gives "012".
    std::string kept = exact.substr(0, point) + exact.substr(point + 1, decimals);
    // The carry turns trailing nines into zeros. When every digit is a nine, a leading 1 is added,
    // so "999" becomes "1000".
    if (roundUp) {
        std::size_t i = kept.size();
        while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
        if (i == 0) {
            kept.insert(0, 1, '1');
        } else {
            ++kept[i - 1];
        }
    }
    // "013e-2" reads back as the double nearest to 0.13.
    const std::string rounded = kept + "e-" + std::to_string(decimals);
    double value = 0;
    std::from_chars(rounded.data(), rounded.data() + rounded.size(), value);
    // The sign is restored on the rounded magnitude, so rounding is symmetric about zero.
    return number < 0 ? -value : value;
}

}  // namespace zorvan
