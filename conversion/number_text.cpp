// Reading and writing numbers with the user's regional separators, as the import file holds them.
#include "number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace zorvan {
namespace {

// Non-whole numbers and whole numbers from 10^15 up are written with at most this many significant
// digits.
constexpr int kSignificantDigits = 15;

/// The decimal digits of |value| rounded half up to 15 significant digits,
/// trailing zeros removed, and the decimal exponent of the first digit.
struct RoundedDigits {
    std::string digits;
    int exponent = 0;
};

// Expects a positive finite magnitude; "%.60e" yields one digit, a point, 60 digits and an
// exponent, so all holds 61 digits and index 15 is the first dropped digit.
RoundedDigits RoundToSignificant(double magnitude) {
    // Sixty digits after the first are enough to tell whether the exact
    // binary value lies at, above or below the half-way point.
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%.60e", magnitude);
    std::string_view text(buffer);
    const auto ePos = text.find('e');
    std::string all;
    all.reserve(64);
    for (char c : text.substr(0, ePos)) {
        if (c != '.') all.push_back(c);
    }
    int exponent = 0;
    // from_chars rejects a leading '+', so it is skipped before the exponent is read.
    std::from_chars(text.data() + ePos + 1 + (text[ePos + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);

    std::string digits = all.substr(0, kSignificantDigits);
    if (all[kSignificantDigits] >= '5') {
        int i = kSignificantDigits - 1;
        while (i >= 0 && digits[i] == '9') digits[i--] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++exponent;
        }
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    return {digits, exponent};
}

// Examples with decimal ".": digits "125" and exponent -3 give "0.00125"; exponent 4 and digits
// "12" give "12000"; exponent 1 and digits "125" give "12.5".
std::string PlainNotation(const RoundedDigits& r, std::string_view decimal) {
    std::string out;
    const int count = static_cast<int>(r.digits.size());
    if (r.exponent < 0) {
        out = "0";
        out += decimal;
        out.append(static_cast<size_t>(-r.exponent - 1), '0');
        out += r.digits;
        return out;
    }
    const int integerDigits = r.exponent + 1;
    if (count <= integerDigits) {
        out = r.digits;
        out.append(static_cast<size_t>(integerDigits - count), '0');
        return out;
    }
    out = r.digits.substr(0, static_cast<size_t>(integerDigits));
    out += decimal;
    out += r.digits.substr(static_cast<size_t>(integerDigits));
    return out;
}

// Digits "125" with exponent 20 give "1.25E20", with exponent -7 "1.25E-7"; a positive exponent
// has no sign.
std::string ExponentNotation(const RoundedDigits& r, std::string_view decimal) {
    std::string out(1, r.digits[0]);
    if (r.digits.size() > 1) {
        out += decimal;
        out += r.digits.substr(1);
    }
    out += 'E';
    if (r.exponent < 0) out += '-';
    out += std::to_string(std::abs(r.exponent));
    return out;
}

// Spaces and all control bytes count as edges to trim.
bool IsEdgeByte(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string_view TrimEdges(std::string_view text) {
    while (!text.empty() && IsEdgeByte(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsEdgeByte(text.back())) text.remove_suffix(1);
    return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

/// Checks [+|-] digits [. digits] [(E|e) [+|-] digits] with at least one
/// mantissa digit and, when an exponent is given, at least one exponent digit.
bool IsDecimalNumber(std::string_view t) {
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t mantissaDigits = 0;
    while (i < t.size() && IsDigit(t[i])) ++i, ++mantissaDigits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && IsDigit(t[i])) ++i, ++mantissaDigits;
    }
    if (mantissaDigits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        size_t exponentDigits = 0;
        while (i < t.size() && IsDigit(t[i])) ++i, ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    return i == t.size();
}

}  // namespace

std::string NumberText(double value, const Separators& separators) {
    // Zero, negative zero and NaN are all written as "0".
    if (value == 0 || std::isnan(value)) return "0";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    const double magnitude = std::fabs(value);
    std::string sign = value < 0 ? "-" : "";
    if (magnitude < 1e15 && magnitude == std::floor(magnitude)) {
        // Whole numbers below 10^15 have at most 15 digits: no rounding needed.
        char buffer[24];
        // Below 10^15 a whole magnitude fits in long long and prints exactly.
        auto end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(magnitude)).ptr;
        return sign + std::string(buffer, end);
    }
    const RoundedDigits rounded = RoundToSignificant(magnitude);
    // Exponents -5 to 14 are written plainly: 0.00001 gives "0.00001" but 0.000001 gives "1E-6".
    const bool plain = rounded.exponent >= -5 && rounded.exponent < 15;
    return sign + (plain ? PlainNotation(rounded, separators.decimal) : ExponentNotation(rounded, separators.decimal));
}

std::optional<double> ReadNumber(std::string_view text, const Separators& separators) {
    constexpr size_t kMaxLength = 255;
    // Texts longer than 255 bytes are rejected outright.
    if (text.empty() || text.size() > kMaxLength) return std::nullopt;
    const std::string& decimal = separators.decimal;
    const std::string& thousands = separators.thousands;
    // Any thousands separator makes the text unreadable, unless it equals the decimal separator.
    if (!thousands.empty() && thousands != decimal && text.find(thousands) != std::string_view::npos) {
        return std::nullopt;
    }
    // With a decimal separator other than ".", a '.' is rejected: with "," as decimal, "1.5" fails
    // while "1,5" reads as 1.5.
    if (decimal != "." && text.find('.') != std::string_view::npos) return std::nullopt;

    std::string normal(text);
    if (!decimal.empty() && decimal != ".") {
        const auto at = normal.find(decimal);
        // Only the first decimal separator is replaced; a second one remains and fails the shape
        // check.
        if (at != std::string::npos) normal.replace(at, decimal.size(), ".");
    }
    // Edges are trimmed after the replacement, so separators next to spaces are still matched.
    std::string_view candidate = TrimEdges(normal);
    if (!IsDecimalNumber(candidate)) return std::nullopt;
    // from_chars does not accept a leading '+', so it is dropped after the shape check allowed it.
    if (candidate.front() == '+') candidate.remove_prefix(1);

    double value = 0;
    const auto [end, error] = std::from_chars(candidate.data(), candidate.data() + candidate.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Below the smallest double the value is 0; beyond the largest it is no number.
        const auto ePos = candidate.find_first_of("eE");
        // "1e-400" reads as 0 and "-1e-400" as -0, while "1e400" yields no number.
        const bool tiny = ePos != std::string_view::npos && candidate.substr(ePos + 1).front() == '-';
        if (tiny) return candidate.front() == '-' ? -0.0 : 0.0;
        return std::nullopt;
    }
    if (error != std::errc() || end != candidate.data() + candidate.size()) return std::nullopt;
    return value;
}

}  // namespace zorvan
