/*
 * Turns the register words of one tag into the text the SCADA shows for it. FindScadaType supplies
 * the type's register count, word layout and meaning; ValueBits puts the words into one big-endian
 * integer, and DecodeTagValue reads that integer as a bool, an unsigned or sign-extended signed
 * integer, or an IEEE float, writing it with std::to_chars.
 */
#include "tag_value.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>

#include "conversion/scada_types.h"

namespace zorvan {
namespace {

std::uint16_t SwapBytes(std::uint16_t word) { return static_cast<std::uint16_t>((word << 8) | (word >> 8)); }

/// The value's bits: the device's words put into big-endian order, high word first.
std::uint64_t ValueBits(WordLayout layout, std::span<const std::uint16_t> words) {
    const std::size_t n = words.size();
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint16_t word = 0;
        switch (layout) {
            case WordLayout::HighWordFirst: word = words[i]; break;
            // Taking the words from the last and swapping each one's bytes reverses every byte of
            // the value, so registers that hold its little-endian bytes in turn read as
            // big-endian.
            case WordLayout::ReversedBytes: word = SwapBytes(words[n - 1 - i]); break;
            case WordLayout::LowWordFirst: word = words[n - 1 - i]; break;
            // With four words, i = 0..3 takes words 2, 3, 0, 1, so A B C D becomes C D A B; with
            // two words it swaps them.
            case WordLayout::SwappedHalves: word = words[(i + n / 2) % n]; break;
        }
        bits = (bits << 16) | word;
    }
    return bits;
}

template <typename Number>
std::string NumberText(Number number) {
    std::array<char, 64> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), number);
    // to_chars writes no terminator; result.ptr marks where the text ends.
    return std::string(text.data(), result.ptr);
}

template <typename Float>
std::string FloatText(Float number) {
    if (std::isnan(number)) return "NaN";
    if (std::isinf(number)) return number < 0 ? "-Infinity" : "Infinity";
    return NumberText(number);
}

}  // namespace

std::optional<std::string> DecodeTagValue(std::string_view type, std::span<const std::uint16_t> words) {
    const ScadaType* info = FindScadaType(type);
    // An unknown type, or a word count other than the type's register count, gives no value.
    if (info == nullptr || words.size() != info->registers) return std::nullopt;
    const std::uint64_t bits = ValueBits(info->layout, words);
    const unsigned width = 16 * info->registers;
    switch (info->meaning) {
        case ValueMeaning::Bool: return bits != 0 ? "1" : "0";
        case ValueMeaning::Unsigned: return NumberText(bits);
        case ValueMeaning::Signed: {
            // Sign-extend from the type's width.
            const unsigned shift = 64 - width;
            // Example: an Int16 word 0xFFFE has width 16 and shift 48; shifting left puts its sign
            // bit at bit 63, and the arithmetic shift back right gives -2.
            return NumberText(static_cast<std::int64_t>(bits << shift) >> shift);
        }
        case ValueMeaning::Float:
            // A 32-bit float uses only the low 32 bits; any other float width is read as a double.
            if (width == 32) return FloatText(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
            return FloatText(std::bit_cast<double>(bits));
    }
    return std::nullopt;
}

}  // namespace zorvan
