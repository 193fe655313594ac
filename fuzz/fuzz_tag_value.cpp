// libFuzzer target: the first input byte picks a SCADA type (or a name that is
// none) and a register kind, the second options, the rest are the device's
// words. They are read as --probe reads them and checked against the value
// worked out from the words' bytes on its own; every value text must read
// back as the double it names.
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "scada/scada_reading.h"
#include "scada/scada_types.h"
#include "scada/scada_value.h"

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

/// The double the SCADA holds for the words, worked out independently.
double ExpectedNumber(std::string_view type, zorvan::RegisterKind kind, const std::vector<std::uint16_t>& words) {
    const Expected expected = ExpectedBytes(type, words);
    if (type == "Bool") {
        if (zorvan::HoldsBits(kind)) return words[0] != 0 ? 1 : 0;
        return (words[0] >> 8 & 1) != 0 ? 1 : 0;  // the high byte's low bit
    }
    if (type.starts_with("Float32")) return static_cast<double>(ExpectedAs<float>(expected));
    if (type.starts_with("Float64")) return ExpectedAs<double>(expected);
    const bool isUnsigned = type.starts_with("UInt");
    if (expected.words == 1) {
        return isUnsigned ? static_cast<double>(ExpectedAs<std::uint16_t>(expected))
                          : static_cast<double>(ExpectedAs<std::int16_t>(expected));
    }
    if (expected.words == 2) {
        return isUnsigned ? static_cast<double>(ExpectedAs<std::uint32_t>(expected))
                          : static_cast<double>(ExpectedAs<std::int32_t>(expected));
    }
    return static_cast<double>(ExpectedAs<std::int64_t>(expected));
}

/// The double a value text names: it must read back whole.
double ReadBack(const std::string& text) {
    if (text == "NaN") return std::nan("");
    if (text == "Infinity") return HUGE_VAL;
    if (text == "-Infinity") return -HUGE_VAL;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) std::abort();
    return value;
}

bool SameNumber(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

constexpr const char* kKinds[] = {"400000", "300000", "000000", "100000"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const auto& types = zorvan::ScadaModbusTypes();
    const std::size_t pick = data[0] % (types.size() + 1);
    const std::string_view type = pick < types.size() ? types[pick] : std::string_view("Int64MLE");
    const char* memaddress = kKinds[data[0] / (types.size() + 1) % 4];
    std::vector<std::uint16_t> words;
    for (std::size_t i = 2; i + 1 < size && words.size() < 8; i += 2) {
        words.push_back(static_cast<std::uint16_t>(data[i] << 8 | data[i + 1]));
    }

    zorvan::ScadaTag tag;
    tag.identity = {"T", "1", memaddress};
    tag.type = std::string(type);
    // Options from the second byte: a divisor, a linear scale and a format, each made of the words' first bytes.
    const std::uint8_t options = data[1];
    if (options & 1) tag.options.divisor = std::to_string(static_cast<int>(data[1] >> 4) - 8);
    if (options & 2) tag.options.scale = zorvan::TagScale{"linear", 0, static_cast<double>(data[1] >> 3), -1, 1};
    if (options & 4) tag.options.format = std::to_string(data[1] >> 2);

    const auto reading = zorvan::ShowAsScada(tag, tag, words);
    const zorvan::RegisterKind kind = *zorvan::RegisterKindOf(memaddress);
    const bool readable = pick < types.size() && (type == "Bool" || !zorvan::HoldsBits(kind));
    // A value exactly when the type is the SCADA's, suits the kind, and the words are as many as its name says.
    if (reading.has_value() != (readable && words.size() == WordsOfName(type))) std::abort();
    if (!reading) return 0;

    const double number = ExpectedNumber(type, kind, words);
    const double value = ReadBack(reading->value);
    if (!SameNumber(value, zorvan::ApplyTagOptions(number, tag.options).value)) std::abort();
    // The text is stable: the number it names is written the same way again.
    if (std::isfinite(value) && value != 0 && zorvan::ScadaNumberText(value) != reading->value) std::abort();
    if (options == 0 && !SameNumber(value, number)) std::abort();
    // The number beside the text is the one the text names, exactly when that is finite.
    if (reading->number.has_value() != std::isfinite(value)) std::abort();
    if (reading->number && *reading->number != value) std::abort();
    return 0;
}
