// What the SCADA shows for a tag's words: its types, its Bool on a register,
// its numbers as doubles and their text, shared registers and tag options.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scada/scada_reading.h"
#include "scada/scada_value.h"

namespace zorvan {
namespace {

constexpr const char* H = "400000";
constexpr const char* I = "300000";
constexpr const char* C = "000000";
constexpr const char* D = "100000";

// The id is "t_" followed by the name. The address defaults to "11", so a holding tag sits at
// 400011 unless a test says otherwise.
ScadaTag Tag(std::string name, std::string type, std::string memaddress, std::string address = "11",
             TagOptions options = {}) {
    ScadaTag tag;
    tag.id = "t_" + name;
    tag.identity = {std::move(name), std::move(address), std::move(memaddress)};
    tag.type = std::move(type);
    tag.options = std::move(options);
    return tag;
}

// Each builder sets one member of TagOptions and leaves the rest unset. The last member is the
// read-script flag, and only ReadScript sets it.
TagOptions Divisor(std::string divisor) { return {std::move(divisor), std::nullopt, std::nullopt, false}; }
TagOptions Format(std::string format) { return {std::nullopt, std::nullopt, std::move(format), false}; }
TagOptions Scale(std::optional<std::string> mode, std::optional<double> rawLow, std::optional<double> rawHigh,
                 std::optional<double> scaledLow, std::optional<double> scaledHigh) {
    return {std::nullopt, TagScale{std::move(mode), rawLow, rawHigh, scaledLow, scaledHigh}, std::nullopt, false};
}
TagOptions ReadScript() { return {std::nullopt, std::nullopt, std::nullopt, true}; }

// One row gives a type, its memaddress, its options, the raw words, and the text and note that
// ShowAsScada must give for them.
struct Shown {
    const char* type;
    const char* memaddress;
    TagOptions options;
    std::vector<std::uint16_t> words;
    const char* value;
    // The note is compared as an optional, so a null here means the reading must carry no note at
    // all.
    const char* note;  ///< null for none
};

// Each value is chosen so that a swapped word or byte gives another value.
const Shown kShown[] = {
    // Bool on a register is bit 8 of its word; on a bit kind, the bit.
    {"Bool", H, {}, {0x0000}, "0", nullptr},
    {"Bool", H, {}, {0x0001}, "0", "the SCADA reads bit 8 of this register"},
    {"Bool", H, {}, {0x0100}, "1", nullptr},
    {"Bool", I, {}, {0x0101}, "1", "the SCADA reads bit 8 of this register"},
    {"Bool", H, {}, {0x8000}, "0", "the SCADA reads bit 8 of this register"},
    {"Bool", I, {}, {0x00FE}, "0", "the SCADA reads bit 8 of this register"},
    {"Bool", H, {}, {0xFE00}, "0", "the SCADA reads bit 8 of this register"},
    {"Bool", C, {}, {1}, "1", nullptr},
    {"Bool", D, {}, {0}, "0", nullptr},
    // Integers.
    {"Int16", H, {}, {0xFFFE}, "-2", nullptr},
    {"UInt16", H, {}, {0xFFFE}, "65534", nullptr},
    {"Int16LE", I, {}, {0xFEFF}, "-2", nullptr},
    {"UInt16LE", H, {}, {0x3412}, "4660", nullptr},
    {"Int32", H, {}, {0x8000, 0x0000}, "-2147483648", nullptr},
    {"UInt32", H, {}, {0xFFFF, 0xFFFF}, "4294967295", nullptr},
    {"Int32LE", I, {}, {0xFEFF, 0xFFFF}, "-2", nullptr},
    {"UInt32LE", H, {}, {0x7856, 0x3412}, "305419896", nullptr},
    {"Int32MLE", H, {}, {0xFFFE, 0xFFFF}, "-2", nullptr},
    {"UInt32MLE", I, {}, {0x5678, 0x1234}, "305419896", nullptr},
    // An Int64 rounds to the nearest double.
    {"Int64", I, {}, {0x74D3, 0x5389, 0xEE3A, 0x99AC}, "8418163980358031000", nullptr},
    {"Int64LE", I, {}, {0x49DA, 0xF765, 0x8039, 0x96AB}, "-6082611023087937000", nullptr},
    {"Int64", H, {}, {0x8000, 0x0000, 0x0000, 0x0000}, "-9223372036854776000", nullptr},
    {"Int64", H, {}, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, "-1", nullptr},
    // A Float32 widens exactly to a double.
    {"Float32", I, {}, {0x015D, 0x597D}, "4.065549399487055e-38", nullptr},
    {"Float32LE", H, {}, {0xB8E6, 0xC047}, "98765.4375", nullptr},
    {"Float32LE", I, {}, {0xA5F6, 0xABAE}, "-7.819992570157197e-11", nullptr},
    {"Float32MLE", I, {}, {0xD81E, 0x37E5}, "0.000027399564714869484", nullptr},
    {"Float32", H, {}, {0x3DCC, 0xCCCD}, "0.10000000149011612", nullptr},
    {"Float32", H, {}, {0x7FC0, 0x0000}, "NaN", nullptr},
    {"Float32", H, {}, {0xFF80, 0x0000}, "-Infinity", nullptr},
    {"Float64", I, {}, {0xEA40, 0xB33B, 0xA2AD, 0x90A8}, "-6.544958547787459e+203", nullptr},
    {"Float64LE", H, {}, {0xADFA, 0x5C6D, 0x454A, 0x9340}, "1234.5678", nullptr},
    {"Float64MLE", H, {}, {0x6D5C, 0xFAAD, 0x4093, 0x4A45}, "1234.5678", nullptr},
    {"Float64", H, {}, {0x8000, 0x0000, 0x0000, 0x0000}, "0", nullptr},  // minus zero
    // Options, in the SCADA's order: divisor, scale, format; then its script.
    {"Int16", H, Divisor("10"), {0xFB2E}, "-123.4", "divisor 10"},
    {"Int16", H, Divisor("4 mA"), {0x0010}, "4", "divisor 4 mA"},
    {"Int16", H, Divisor("1"), {0x0010}, "16", nullptr},
    {"Int16", H, Divisor("0"), {0x0010}, "16", "divisor \"0\" ignored, as it is no non-zero number"},
    {"UInt16", H, Scale("linear", 0, 65535, 0, 100), {0xBEEF}, "74.58457312886244", "scale 0..65535 to 0..100"},
    {"UInt16",
     H,
     Scale("undefined", std::nullopt, std::nullopt, std::nullopt, std::nullopt),
     {0xBEEF},
     "48879",
     nullptr},
    {"UInt16", H, Scale("linear", 5, 5, 0, 100), {0xBEEF}, "48879", "scale left out: rawLow and rawHigh are equal"},
    {"UInt16",
     H,
     Scale("linear", 0, std::nullopt, 0, 100),
     {0xBEEF},
     "48879",
     "scale left out: rawHigh is not a number"},
    {"UInt16", H, Scale("expression", 0, 1, 0, 1), {0xBEEF}, "48879", "scale mode \"expression\" not applied"},
    {"Float64", H, Format("2"), {0xC093, 0x4A45, 0x6D5C, 0xFAAD}, "-1234.57", "format 2"},
    {"Float64", H, Format("0"), {0xC093, 0x4A45, 0x6D5C, 0xFAAD}, "-1234.5678", nullptr},
    {"Float64",
     H,
     Format("two"),
     {0xC093, 0x4A45, 0x6D5C, 0xFAAD},
     "-1234.5678",
     "format \"two\" is not a number of decimals: left out"},
    {"Int16",
     H,
     TagOptions{"10", TagScale{"linear", 0, 100, 0, 1}, "1", false},
     {0x03E8},
     "1",
     "divisor 10, scale 0..100 to 0..1, format 1"},
    {"Int16", H, ReadScript(), {0x0007}, "7", "the SCADA then runs its read script"},
    {"Bool", H, Divisor("2"), {0x0101}, "0.5", "the SCADA reads bit 8 of this register; divisor 2"},
};

// Each row's tag is passed as its own type owner, so no other tag lends it a type. Worked: Int16
// 0xFB2E is -1234, and divisor 10 makes it -123.4.
TEST(ShowAsScada, GivesWhatTheScadaShowsAndSaysWhyWhereItIsNotThePlainDecoding) {
    for (const auto& shown : kShown) {
        const ScadaTag tag = Tag("T", shown.type, shown.memaddress, "11", shown.options);
        const auto reading = ShowAsScada(tag, tag, shown.words);
        // A row that gives no reading stops that row's checks, because the lines below dereference
        // the reading.
        ASSERT_TRUE(reading.has_value()) << shown.type << " " << shown.value;
        EXPECT_EQ(reading->value, shown.value) << shown.type;
        EXPECT_EQ(reading->note, shown.note ? std::optional<std::string>(shown.note) : std::nullopt)
            << shown.type << " " << shown.value;
        // Beside the text, the number it writes: none for a value that is not finite.
        const std::string_view text = shown.value;
        // NaN and the infinities have a text but no number. For any other row, the number run
        // through ScadaNumberText must give the row's text again, which keeps the two outputs in
        // step.
        if (text == "NaN" || text.ends_with("Infinity")) {
            EXPECT_FALSE(reading->number.has_value()) << shown.type << " " << shown.value;
        } else {
            ASSERT_TRUE(reading->number.has_value()) << shown.type << " " << shown.value;
            EXPECT_EQ(ScadaNumberText(*reading->number), text) << shown.type;
        }
    }
}

// Every type that ScadaModbusTypes lists must have a row in kShown. All-zero words of exactly
// RegisterCount words must show "0", and one word fewer or one more must give no reading. Worked:
// Float32 takes 2 words, so 1 word and 3 words are both refused.
TEST(ShowAsScada, CoversEveryTypeAndReadsNothingElse) {
    for (std::string_view type : ScadaModbusTypes()) {
        EXPECT_TRUE(std::any_of(std::begin(kShown), std::end(kShown), [&](const Shown& s) { return s.type == type; }))
            << type << " has no case";
        const ScadaTag tag = Tag("T", std::string(type), H);
        const std::vector<std::uint16_t> words(*RegisterCount(type), 0);
        EXPECT_EQ(ShowAsScada(tag, tag, words)->value, "0") << type;
        // For a one-word type, size() - 1 is 0, so an empty word vector is checked as well.
        for (std::size_t wrong : {words.size() - 1, words.size() + 1}) {
            EXPECT_FALSE(ShowAsScada(tag, tag, std::vector<std::uint16_t>(wrong, 0)).has_value()) << type << wrong;
        }
    }
    // Names that differ only in case or spelling, and types outside the list, read nothing even
    // from one word.
    for (const char* type : {"", "bool", "Boolean", "UInt64", "Int64MLE", "Float32_Le"}) {
        const ScadaTag tag = Tag("T", type, H);
        EXPECT_FALSE(ShowAsScada(tag, tag, std::vector<std::uint16_t>{0}).has_value()) << type;
    }
}

// TypeOwners maps each tag to the index of the tag whose type it is read with, at the same kind
// and register number.
TEST(TypeOwners, TheFirstReadableTagAtARegisterGivesItsTypeToTheLaterOnes) {
    const std::vector<ScadaTag> tags = {
        Tag("Bad", "Bogus", H, "11"),    // reads nothing, so it owns nothing
        Tag("Pi", "Float32", H, "11"),   // the first readable tag at 400011
        Tag("Count", "Int32", H, "11"),  // read as Float32
        Tag("Other", "Int16", I, "11"),  // another kind: its own item
        Tag("Flag", "Bool", H, "011"),   // the same register written another way
        Tag("Next", "Int16", H, "12"),   // overlaps Pi but starts elsewhere: its own
        Tag("NoAddress", "Int16", H, ""),
    };
    // Count (index 2) and Flag (index 4, whose "011" names the same 400011) map to Pi at index 1.
    // Bad reads nothing and keeps itself. Next, at 400012, keeps itself even though Pi's two
    // registers cover 400012. Input-register Other and NoAddress are also their own owners.
    EXPECT_EQ(TypeOwners(tags), (std::vector<std::size_t>{0, 1, 1, 3, 1, 5, 6}));

    // These two words decode as a Float32 to 3.141590118408203, the text both Pi and Count must
    // show.
    const std::vector<std::uint16_t> pi = {0x4049, 0x0FD0};
    const auto count = ShowAsScada(tags[2], tags[1], pi);
    ASSERT_TRUE(count.has_value());
    EXPECT_EQ(count->value, "3.141590118408203");
    // The note names the register label, the owner's type and the owner's name. When the tag owns
    // itself, as in the next two checks, there is no note.
    EXPECT_EQ(count->note, "the SCADA reads 400011 as Float32, the type of \"Pi\"");
    EXPECT_EQ(ShowAsScada(tags[1], tags[1], pi)->value, "3.141590118408203");
    EXPECT_EQ(ShowAsScada(tags[1], tags[1], pi)->note, std::nullopt);
    // Read with its owner's type, a tag takes as many words as that type has.
    EXPECT_FALSE(ShowAsScada(tags[4], tags[1], std::vector<std::uint16_t>{0x0100}).has_value());
    EXPECT_EQ(ReadWithTypeOf(tags[4], tags[1]).type, "Float32");
}

// The cases set the limits of the plain form. 999999999999999900000 is still written out, but 1e21
// takes an exponent with a sign. 0.000001 is written out, but 1e-7 takes an exponent. Minus zero
// is written "0".
TEST(ScadaNumberText, WritesTheShortestDigitsInTheScadasForm) {
    const struct {
        double number;
        const char* text;
    } kTexts[] = {
        {1e21, "1e+21"},
        {999999999999999900000.0, "999999999999999900000"},
        {1e-7, "1e-7"},
        {1.23e-18, "1.23e-18"},
        {0.000001, "0.000001"},
        {-0.0, "0"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {-123.4, "-123.4"},
        {100, "100"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {-HUGE_VAL, "-Infinity"},
    };
    for (const auto& [number, text] : kTexts) EXPECT_EQ(ScadaNumberText(number), text) << text;
}

// The rounding works on the exact binary value. 1.005 is stored slightly below 1.005, so it rounds
// to 1.0. 0.125 is exact, so it rounds away from zero to 0.13 and -0.13. More decimals than a
// double holds leave the value unchanged, as 0.5 to 100 places shows, and NaN stays NaN.
TEST(RoundToDecimals, RoundsTheExactValueHalfAwayFromZero) {
    const struct {
        double number;
        unsigned decimals;
        double rounded;
    } kRounds[] = {
        {0.125, 2, 0.13},   {-0.125, 2, -0.13}, {0.25, 1, 0.3},
        {1.005, 2, 1.0},  // 1.005 is a little below
        {999.995, 2, 1000}, {9.5, 1, 9.5},      {-1234.5678, 2, -1234.57},
        {1e21, 2, 1e21},    {5e-324, 3, 0},     {0.5, 100, 0.5},
    };
    for (const auto& [number, decimals, rounded] : kRounds) {
        EXPECT_EQ(RoundToDecimals(number, decimals), rounded) << number << " to " << decimals;
    }
    EXPECT_TRUE(std::isnan(RoundToDecimals(std::nan(""), 2)));
}

// Leading spaces are skipped and the longest numeric prefix is read. "0x10" stops at 0. A bare "e"
// without digits is dropped, so "1e" gives 1. Overflow gives infinity and underflow gives minus
// zero, and "Infinity" with a sign is accepted. Text with no leading digit gives none.
TEST(LeadingNumber, ReadsThePrefixThatIsANumber) {
    const struct {
        const char* text;
        std::optional<double> number;
    } kNumbers[] = {
        {"10", 10},          {"10abc", 10},     {"  -.5e3x", -500},       {"5.", 5},  {"1e", 1}, {"0x10", 0},
        {"1e400", HUGE_VAL}, {"-1e-400", -0.0}, {"+Infinityx", HUGE_VAL}, {"e5", {}}, {".", {}}, {"", {}},
        {"abc", {}},
    };
    for (const auto& [text, number] : kNumbers) EXPECT_EQ(LeadingNumber(text), number) << text;
}

}  // namespace
}  // namespace zorvan
