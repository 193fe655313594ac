// Decoding a tag's words into the value the SCADA shows, for every SCADA Modbus type.
#include <gtest/gtest.h>

#include <vector>

#include "conversion/scada_types.h"
#include "probe/tag_value.h"

namespace zorvan {
namespace {

// Each row holds a type name, the register words in the order they are read, and the exact text
// DecodeTagValue must return. Bool {0x0100} must also decode to "1", not only {1}.
struct Decoding {
    const char* type;
    std::vector<std::uint16_t> words;
    const char* value;
};

// Each value is chosen so that a swapped word or byte gives another value.
const Decoding kDecodings[] = {
    {"Bool", {0}, "0"},
    {"Bool", {1}, "1"},
    {"Bool", {0x0100}, "1"},
    {"Int16", {0xFFFE}, "-2"},
    {"Int16", {0x1234}, "4660"},
    {"UInt16", {0xFFFE}, "65534"},
    {"Int16LE", {0xFEFF}, "-2"},
    {"UInt16LE", {0x3412}, "4660"},
    {"Int32", {0xFFFF, 0xFFFE}, "-2"},
    {"Int32", {0x8000, 0x0000}, "-2147483648"},
    {"UInt32", {0x1234, 0x5678}, "305419896"},
    {"UInt32", {0xFFFF, 0xFFFF}, "4294967295"},
    {"Int32LE", {0xFEFF, 0xFFFF}, "-2"},
    {"UInt32LE", {0x7856, 0x3412}, "305419896"},
    {"Int32MLE", {0xFFFE, 0xFFFF}, "-2"},
    {"UInt32MLE", {0x5678, 0x1234}, "305419896"},
    {"Float32", {0x4148, 0x0000}, "12.5"},
    {"Float32", {0x3DCC, 0xCCCD}, "0.1"},
    {"Float32", {0x7F7F, 0xFFFF}, "3.4028235e+38"},
    {"Float32", {0x7FC0, 0x0000}, "NaN"},
    {"Float32", {0xFF80, 0x0000}, "-Infinity"},
    {"Float32LE", {0x0000, 0xC0BF}, "-1.5"},
    {"Float32MLE", {0x0000, 0xBFC0}, "-1.5"},
    {"Float64", {0x4093, 0x4A45, 0x6D5C, 0xFAAD}, "1234.5678"},
    {"Float64", {0xBFB9, 0x9999, 0x9999, 0x999A}, "-0.1"},
    {"Float64", {0x7FF0, 0x0000, 0x0000, 0x0000}, "Infinity"},
    {"Float64LE", {0xADFA, 0x5C6D, 0x454A, 0x9340}, "1234.5678"},
    {"Float64MLE", {0x6D5C, 0xFAAD, 0x4093, 0x4A45}, "1234.5678"},
    {"Int64", {0x0123, 0x4567, 0x89AB, 0xCDEF}, "81985529216486895"},
    {"Int64", {0x8000, 0x0000, 0x0000, 0x0000}, "-9223372036854775808"},
    {"Int64", {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, "-1"},
    {"Int64LE", {0xEFCD, 0xAB89, 0x6745, 0x2301}, "81985529216486895"},
};

// Each row is decoded on its own, and the type is streamed so a failure names the row. For
// example, Int16LE {0xFEFF} swaps its bytes to 0xFFFE, which is -2 as a signed 16-bit value.
// Int32MLE {0xFFFE, 0xFFFF} puts its second word high, giving 0xFFFFFFFE, which is also -2.
TEST(DecodeTagValue, GivesWhatTheScadaShowsForEachType) {
    for (const auto& decoding : kDecodings) {
        EXPECT_EQ(DecodeTagValue(decoding.type, decoding.words), decoding.value) << decoding.type;
    }
}

// Every type in ScadaModbusTypes needs a known register count and a row in kDecodings, and that
// many zero words must decode to "0". The second loop checks that near-miss names are refused by
// both RegisterCount and DecodeTagValue. These include a wrong case, an added space, a suffix with
// an underscore, and pairings with no such type, such as UInt64 or Int16MLE.
TEST(DecodeTagValue, CoversEverySupportedTypeAndOnlyThose) {
    for (std::string_view type : ScadaModbusTypes()) {
        const auto words = RegisterCount(type);
        ASSERT_TRUE(words.has_value()) << type;
        // The names are compared by content because one side is a std::string_view, not by
        // pointer.
        const bool inTable = std::any_of(std::begin(kDecodings), std::end(kDecodings),
                                         [&](const Decoding& d) { return d.type == type; });
        EXPECT_TRUE(inTable) << type << " has no decoding case";
        const std::vector<std::uint16_t> zeros(*words, 0);
        EXPECT_EQ(DecodeTagValue(type, zeros), "0") << type;
    }
    for (const char* type : {"", "bool", "Boolean", "Float 32", "UInt64", "Int64MLE", "Int16MLE", "Float32_Le"}) {
        EXPECT_FALSE(RegisterCount(type).has_value()) << type;
        EXPECT_FALSE(DecodeTagValue(type, std::vector<std::uint16_t>{0}).has_value()) << type;
    }
}

// RegisterCount must give the stated count, and one word fewer or one more must give no value. For
// Float32, one word or three words both fail. For a one-word type the short case is an empty
// vector.
TEST(DecodeTagValue, NeedsExactlyTheTypesWordCount) {
    const struct {
        const char* type;
        unsigned words;
    } kCounts[] = {{"Bool", 1}, {"UInt16LE", 1}, {"Int32MLE", 2}, {"Float32", 2}, {"Float64MLE", 4}, {"Int64LE", 4}};
    for (const auto& count : kCounts) {
        EXPECT_EQ(RegisterCount(count.type), count.words) << count.type;
        for (unsigned n : {count.words - 1, count.words + 1}) {
            EXPECT_FALSE(DecodeTagValue(count.type, std::vector<std::uint16_t>(n, 1)).has_value()) << count.type << n;
        }
    }
}

}  // namespace
}  // namespace zorvan
