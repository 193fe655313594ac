// libFuzzer target: the first input byte picks a SCADA type (or a name that is
// none), the rest are the device's words, decoded as --probe decodes them and
// checked against the value worked out from the words' bytes on its own.
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <string_view>
#include <vector>

#include "conversion/scada_types.h"
#include "probe/tag_value.h"

namespace {

/// The value a tag's words hold, worked out from the type's name alone, the
/// way the SCADA's manual words it, and apart from the decoder's own table
/// and formulas: the name gives the width (16, 32, 64; Bool one word) and
/// the layout (no suffix: big-endian, high word first; "LE": the registers
/// hold the value's little-endian bytes in turn; 32-bit "MLE": low word
/// first, big-endian bytes in each; "Float64MLE": the 32-bit halves swapped).
struct Expected {
    std::size_t words = 0;
    std::array<std::uint8_t, 8> bigEndian{};  ///< the value's bytes, most significant first
};

std::size_t WordsOfName(std::string_view type) {
    if (type == "Bool" || type.find("16") != std::string_view::npos) return 1;
    if (type.find("32") != std::string_view::npos) return 2;
    return 4;
}

Expected ExpectedBytes(std::string_view type, const std::vector<std::uint16_t>& words) {
    Expected expected;
    expected.words = WordsOfName(type);
    // The register bytes in the order they come over the wire.
    std::vector<std::uint8_t> wire;
    for (std::uint16_t word : words) {
        wire.push_back(static_cast<std::uint8_t>(word >> 8));
        wire.push_back(static_cast<std::uint8_t>(word & 0xFF));
    }
    const std::size_t n = wire.size();
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t byte = 0;
        if (type == "Float64MLE") {
            byte = wire[(i + n / 2) % n];  // C D A B on the wire is A B C D
        } else if (type.ends_with("MLE")) {
            byte = wire[(i + 2) % 4];  // low word first
        } else if (type.ends_with("LE")) {
            byte = wire[n - 1 - i];  // the wire holds the little-endian bytes in turn
        } else {
            byte = wire[i];
        }
        expected.bigEndian[8 - n + i] = byte;
    }
    return expected;
}

/// The expected bytes as a number of type T, put into the machine's own
/// byte order and copied, not shifted together.
template <typename T>
T ExpectedAs(const Expected& expected) {
    std::array<std::uint8_t, sizeof(T)> native{};
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        const std::uint8_t byte = expected.bigEndian[8 - sizeof(T) + i];
        native[std::endian::native == std::endian::little ? sizeof(T) - 1 - i : i] = byte;
    }
    T value;
    std::memcpy(&value, native.data(), sizeof(T));
    return value;
}

template <typename T>
T ReadWhole(const std::string& text) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) std::abort();
    return value;
}

template <typename Float>
void RequireFloat(const std::string& text, Float expected) {
    if (std::isnan(expected)) {
        if (text != "NaN") std::abort();
    } else if (std::isinf(expected)) {
        if (text != (expected < 0 ? "-Infinity" : "Infinity")) std::abort();
    } else if (std::bit_cast<std::conditional_t<sizeof(Float) == 4, std::uint32_t, std::uint64_t>>(
                   ReadWhole<Float>(text)) !=
               std::bit_cast<std::conditional_t<sizeof(Float) == 4, std::uint32_t, std::uint64_t>>(expected)) {
        std::abort();
    }
}

template <typename Signed, typename Unsigned>
void RequireInteger(std::string_view type, const std::string& text, const Expected& expected) {
    if (type.starts_with("UInt")) {
        if (ReadWhole<std::uint64_t>(text) != ExpectedAs<Unsigned>(expected)) std::abort();
    } else if (ReadWhole<std::int64_t>(text) != ExpectedAs<Signed>(expected)) {
        std::abort();
    }
}

/// The decoded text against the value worked out independently.
void RequireExpectedValue(std::string_view type, const std::vector<std::uint16_t>& words, const std::string& text) {
    const Expected expected = ExpectedBytes(type, words);
    if (type == "Bool") {
        if (text != (words[0] != 0 ? "1" : "0")) std::abort();
    } else if (type.starts_with("Float32")) {
        RequireFloat(text, ExpectedAs<float>(expected));
    } else if (type.starts_with("Float64")) {
        RequireFloat(text, ExpectedAs<double>(expected));
    } else if (expected.words == 1) {
        RequireInteger<std::int16_t, std::uint16_t>(type, text, expected);
    } else if (expected.words == 2) {
        RequireInteger<std::int32_t, std::uint32_t>(type, text, expected);
    } else {
        RequireInteger<std::int64_t, std::uint64_t>(type, text, expected);
    }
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
    const bool scadaType = pick < types.size();
    // A value exactly when the type is the SCADA's and the words are as many as its name says.
    if (value.has_value() != (scadaType && words.size() == WordsOfName(type))) std::abort();
    if (!value) return 0;

    RequireExpectedValue(type, words, *value);
    if (type == "Bool") {
        if (*value != (words[0] != 0 ? "1" : "0")) std::abort();
    } else if (type.starts_with("Float")) {
        RequireShortestFloat(type, *value);
    } else {
        RequireIntegerInRange(type, *value, words.size());
    }
    return 0;
}
