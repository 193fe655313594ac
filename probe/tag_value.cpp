#include "tag_value.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>

#include "conversion/scada_types.h"

namespace zorvan {
namespace {

enum class Meaning { Bool, Signed, Unsigned, Float };

/// How the device's words are laid out against the value's big-endian words.
enum class Layout {
    HighWordFirst,   ///< the plain forms
    ReversedBytes,   ///< LE: the value's bytes in reverse order
    LowWordFirst,    ///< 32-bit MLE: the two words swapped
    SwappedHalves,   ///< Float64MLE: the two 32-bit halves swapped
};

/// How a SCADA type reads its words; how many it reads is RegisterCount's.
struct TypeInfo {
    std::string_view name;
    Meaning meaning;
    Layout layout;
};

constexpr std::array kTypes = {
    TypeInfo{"Bool", Meaning::Bool, Layout::HighWordFirst},
    TypeInfo{"Int16", Meaning::Signed, Layout::HighWordFirst},
    TypeInfo{"UInt16", Meaning::Unsigned, Layout::HighWordFirst},
    TypeInfo{"Int32", Meaning::Signed, Layout::HighWordFirst},
    TypeInfo{"UInt32", Meaning::Unsigned, Layout::HighWordFirst},
    TypeInfo{"Float32", Meaning::Float, Layout::HighWordFirst},
    TypeInfo{"Float64", Meaning::Float, Layout::HighWordFirst},
    TypeInfo{"Int64", Meaning::Signed, Layout::HighWordFirst},
    TypeInfo{"Int16LE", Meaning::Signed, Layout::ReversedBytes},
    TypeInfo{"UInt16LE", Meaning::Unsigned, Layout::ReversedBytes},
    TypeInfo{"Int32LE", Meaning::Signed, Layout::ReversedBytes},
    TypeInfo{"UInt32LE", Meaning::Unsigned, Layout::ReversedBytes},
    TypeInfo{"Float32LE", Meaning::Float, Layout::ReversedBytes},
    TypeInfo{"Float64LE", Meaning::Float, Layout::ReversedBytes},
    TypeInfo{"Int64LE", Meaning::Signed, Layout::ReversedBytes},
    TypeInfo{"Int32MLE", Meaning::Signed, Layout::LowWordFirst},
    TypeInfo{"UInt32MLE", Meaning::Unsigned, Layout::LowWordFirst},
    TypeInfo{"Float32MLE", Meaning::Float, Layout::LowWordFirst},
    TypeInfo{"Float64MLE", Meaning::Float, Layout::SwappedHalves},
};

const TypeInfo* FindType(std::string_view type) {
    for (const auto& info : kTypes) {
        if (info.name == type) return &info;
    }
    return nullptr;
}

std::uint16_t SwapBytes(std::uint16_t word) { return static_cast<std::uint16_t>((word << 8) | (word >> 8)); }

/// The value's bits: the device's words put into big-endian order, high word first.
std::uint64_t ValueBits(const TypeInfo& info, std::span<const std::uint16_t> words) {
    const std::size_t n = words.size();
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint16_t word = 0;
        switch (info.layout) {
            case Layout::HighWordFirst: word = words[i]; break;
            case Layout::ReversedBytes: word = SwapBytes(words[n - 1 - i]); break;
            case Layout::LowWordFirst: word = words[n - 1 - i]; break;
            case Layout::SwappedHalves: word = words[(i + n / 2) % n]; break;
        }
        bits = (bits << 16) | word;
    }
    return bits;
}

template <typename Number>
std::string NumberText(Number number) {
    std::array<char, 64> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), number);
    return std::string(text.data(), result.ptr);
}

template <typename Float>
std::string FloatText(Float number) {
    if (std::isnan(number)) return "NaN";
    if (std::isinf(number)) return number < 0 ? "-Infinity" : "Infinity";
    return NumberText(number);
}

}  // namespace

std::optional<std::size_t> TagWordCount(std::string_view type) {
    if (FindType(type) == nullptr) return std::nullopt;
    return RegisterCount(type);
}

std::optional<std::string> DecodeTagValue(std::string_view type, std::span<const std::uint16_t> words) {
    const TypeInfo* info = FindType(type);
    const auto count = TagWordCount(type);
    if (info == nullptr || !count || words.size() != *count) return std::nullopt;
    const std::uint64_t bits = ValueBits(*info, words);
    const unsigned width = static_cast<unsigned>(16 * *count);
    switch (info->meaning) {
        case Meaning::Bool: return bits != 0 ? "1" : "0";
        case Meaning::Unsigned: return NumberText(bits);
        case Meaning::Signed: {
            // Sign-extend from the type's width.
            const unsigned shift = 64 - width;
            return NumberText(static_cast<std::int64_t>(bits << shift) >> shift);
        }
        case Meaning::Float:
            if (width == 32) return FloatText(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
            return FloatText(std::bit_cast<double>(bits));
    }
    return std::nullopt;
}

}  // namespace zorvan
