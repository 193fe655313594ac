// libFuzzer target: the first input byte picks a SCADA type (or a name that is
// none), the rest are the device's words, decoded as --probe decodes them.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/scada_types.h"
#include "probe/tag_value.h"

namespace {

std::uint16_t SwapBytes(std::uint16_t word) { return static_cast<std::uint16_t>((word << 8) | (word >> 8)); }

/// The words of the plain (big-endian, high word first) form that hold the
/// same value as `words` do in the layout `type`'s name says.
std::vector<std::uint16_t> AsPlainWords(std::string_view type, const std::vector<std::uint16_t>& words) {
    const std::size_t n = words.size();
    std::vector<std::uint16_t> plain(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (type == "Float64MLE") {
            plain[i] = words[(i + n / 2) % n];
        } else if (type.ends_with("MLE")) {
            plain[i] = words[n - 1 - i];
        } else if (type.ends_with("LE")) {
            plain[i] = SwapBytes(words[n - 1 - i]);
        } else {
            plain[i] = words[i];
        }
    }
    return plain;
}

std::string_view PlainForm(std::string_view type) {
    if (type.ends_with("MLE")) return type.substr(0, type.size() - 3);
    if (type.ends_with("LE")) return type.substr(0, type.size() - 2);
    return type;
}

/// An integer text must read back whole and lie in the range of its width.
void RequireIntegerInRange(std::string_view type, const std::string& text, std::size_t words) {
    const unsigned bits = static_cast<unsigned>(16 * words);
    if (type.starts_with("UInt")) {
        std::uint64_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size()) std::abort();
        if (bits < 64 && value >> bits != 0) std::abort();
    } else {
        std::int64_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size()) std::abort();
        if (bits < 64 && (value < -(std::int64_t{1} << (bits - 1)) || value >= (std::int64_t{1} << (bits - 1)))) {
            std::abort();
        }
    }
}

/// A finite float text must read back and be its own shortest form.
void RequireShortestFloat(std::string_view type, const std::string& text) {
    if (text == "NaN" || text == "Infinity" || text == "-Infinity") return;
    char again[64];
    if (type.starts_with("Float32")) {
        float value = 0;
        const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
        if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() || !std::isfinite(value)) std::abort();
        const auto printed = std::to_chars(again, again + sizeof again, value);
        if (std::string_view(again, static_cast<std::size_t>(printed.ptr - again)) != text) std::abort();
    } else {
        double value = 0;
        const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
        if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() || !std::isfinite(value)) std::abort();
        const auto printed = std::to_chars(again, again + sizeof again, value);
        if (std::string_view(again, static_cast<std::size_t>(printed.ptr - again)) != text) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto& types = zorvan::ScadaModbusTypes();
    const std::size_t pick = data[0] % (types.size() + 1);
    const std::string_view type = pick < types.size() ? types[pick] : std::string_view("Int64MLE");
    std::vector<std::uint16_t> words;
    for (std::size_t i = 1; i + 1 < size && words.size() < 8; i += 2) {
        words.push_back(static_cast<std::uint16_t>(data[i] << 8 | data[i + 1]));
    }

    const auto value = zorvan::DecodeTagValue(type, words);
    const auto count = zorvan::TagWordCount(type);
    // A value exactly when the type is the SCADA's and the words are as many as it reads.
    if (value.has_value() != (count.has_value() && words.size() == *count)) std::abort();
    if (!value) return 0;

    // Every layout is the plain form's value held in other words.
    if (zorvan::DecodeTagValue(PlainForm(type), AsPlainWords(type, words)) != value) std::abort();
    if (type == "Bool") {
        if (*value != (words[0] != 0 ? "1" : "0")) std::abort();
    } else if (type.starts_with("Float")) {
        RequireShortestFloat(type, *value);
    } else {
        RequireIntegerInRange(type, *value, words.size());
    }
    return 0;
}
