// "It should read ...": which type, word order, register and options make
// the SCADA show the value the field shows, from the words read around a tag.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "scada/value_search.h"

namespace zorvan {
namespace {

/// Fills the registers of the window that a case leaves alone: no type
/// gives a small number from it, and its bit 8 is clear.
constexpr std::uint16_t kFiller = 0x7E7E;

/// A window of 400019 to 400026 around a tag at 400021.
WordWindow Window(const std::map<std::uint32_t, std::uint16_t>& words) {
    // The window holds eight filler words from register 19, so the map keys must lie between 19
    // and 26. Each given word overwrites its slot at address - 19.
    WordWindow window{RegisterKind::HoldingRegister, 19, std::vector<std::uint16_t>(8, kFiller)};
    for (const auto& [address, word] : words) window.words[address - 19] = word;
    return window;
}

/// `words` from register 400021 on.
WordWindow AtTag(std::vector<std::uint16_t> words, std::uint32_t first = 21) {
    // The words are placed one after another from `first`. Starting at 22, four words reach 25,
    // which is still inside the window.
    std::map<std::uint32_t, std::uint16_t> placed;
    for (std::size_t i = 0; i < words.size(); ++i) placed[first + static_cast<std::uint32_t>(i)] = words[i];
    return Window(placed);
}

// The tag is "FlowRate" at holding register 400021. Options are set per case.
ScadaTag Tag(std::string type, TagOptions options = {}) {
    ScadaTag tag;
    tag.id = "t_1";
    tag.identity = {"FlowRate", "21", "400000"};
    tag.type = std::move(type);
    tag.options = std::move(options);
    return tag;
}

TagOptions Divisor(std::string divisor) { return {std::move(divisor), std::nullopt, std::nullopt, false}; }

// A text that cannot be read records a test failure and yields a default ExpectedValue, so the
// case still runs and fails where it is used.
ExpectedValue Expect(const std::string& text, const std::string& decimal = ".") {
    const auto expected = ReadExpectedValue(text, decimal);
    EXPECT_TRUE(expected) << text;
    return expected.value_or(ExpectedValue{});
}

struct Case {
    const char* what;
    ScadaTag tag;
    WordWindow window;
    ExpectedValue expected;
    std::string type;                  ///< the best candidate's
    std::uint32_t address;             ///< and its register
    std::string value;                 ///< what it gives
    std::vector<std::string> changes;  ///< what it changes
};

TEST(ValueSearch, FindsTheSettingThatGivesTheFieldValue) {
    // The shared reason for the three word-order changes that need an MLE type.
    const std::string sendsLowWord = "the device sends the low word first";
    // Worked rows: 215 as UInt16 with divisor 10 gives 21.5. 0x00012345 is 74565, and divisor 1000
    // gives 74.565. In the scale row, 0x0A37 byte-swapped is 14090, and 14090 × 100 / 65535 is
    // 21.499961852445256, which lies within 0.05 of 21.5. 0x41AB999A is 21.450000762939453, just
    // inside the half unit, so the tag needs no change.
    const Case cases[] = {
        // Every base type in each order, the words written out by hand.
        {"Float32",
         Tag("Float32MLE"),
         AtTag({0x41AC, 0x0000}),
         Expect("21.5"),
         "Float32",
         21,
         "21.5",
         {"type Float32 instead of Float32MLE (the device sends the high word first)"}},
        {"Float32MLE",
         Tag("Float32"),
         AtTag({0x0000, 0x41AC}),
         Expect("21.5"),
         "Float32MLE",
         21,
         "21.5",
         {"type Float32MLE instead of Float32 (" + sendsLowWord + ")"}},
        {"Float32LE",
         Tag("Float32"),
         AtTag({0x0000, 0xAC41}),
         Expect("21.5"),
         "Float32LE",
         21,
         "21.5",
         {"type Float32LE instead of Float32 (the device sends the bytes in reverse order)"}},
        {"Float64",
         Tag("Float32"),
         AtTag({0x4035, 0x8000, 0x0000, 0x0000}),
         Expect("21.5"),
         "Float64",
         21,
         "21.5",
         {"type Float64 instead of Float32 (the value takes 4 registers)"}},
        {"Float64LE",
         Tag("Float64"),
         AtTag({0x0000, 0x0000, 0x0080, 0x3540}),
         Expect("21.5"),
         "Float64LE",
         21,
         "21.5",
         {"type Float64LE instead of Float64 (the device sends the bytes in reverse order)"}},
        {"Float64MLE",
         Tag("Float64"),
         AtTag({0x0000, 0x0000, 0x4035, 0x8000}),
         Expect("21.5"),
         "Float64MLE",
         21,
         "21.5",
         {"type Float64MLE instead of Float64 (the device sends the low 32 bits first)"}},
        {"Int16",
         Tag("UInt16"),
         AtTag({0xFB2E}),
         Expect("-1234"),
         "Int16",
         21,
         "-1234",
         {"type Int16 instead of UInt16 (the value is signed)"}},
        {"Int16LE",
         Tag("Int16"),
         AtTag({0x2EFB}),
         Expect("-1234"),
         "Int16LE",
         21,
         "-1234",
         {"type Int16LE instead of Int16 (the device sends the low byte first)"}},
        {"UInt16",
         Tag("Int16"),
         AtTag({0xD431}),
         Expect("54321"),
         "UInt16",
         21,
         "54321",
         {"type UInt16 instead of Int16 (the value is unsigned)"}},
        {"UInt16LE",
         Tag("UInt16"),
         AtTag({0x31D4}),
         Expect("54321"),
         "UInt16LE",
         21,
         "54321",
         {"type UInt16LE instead of UInt16 (the device sends the low byte first)"}},
        {"Int32",
         Tag("UInt32"),
         AtTag({0xFFFE, 0x1DC0}),
         Expect("-123456"),
         "Int32",
         21,
         "-123456",
         {"type Int32 instead of UInt32 (the value is signed)"}},
        {"Int32LE",
         Tag("Int32"),
         AtTag({0xC01D, 0xFEFF}),
         Expect("-123456"),
         "Int32LE",
         21,
         "-123456",
         {"type Int32LE instead of Int32 (the device sends the bytes in reverse order)"}},
        {"Int32MLE",
         Tag("Int32"),
         AtTag({0x1DC0, 0xFFFE}),
         Expect("-123456"),
         "Int32MLE",
         21,
         "-123456",
         {"type Int32MLE instead of Int32 (" + sendsLowWord + ")"}},
        {"UInt32",
         Tag("Int32"),
         AtTag({0xB2D0, 0x5E00}),
         Expect("3000000000"),
         "UInt32",
         21,
         "3000000000",
         {"type UInt32 instead of Int32 (the value is unsigned)"}},
        {"UInt32LE",
         Tag("UInt32"),
         AtTag({0x005E, 0xD0B2}),
         Expect("3000000000"),
         "UInt32LE",
         21,
         "3000000000",
         {"type UInt32LE instead of UInt32 (the device sends the bytes in reverse order)"}},
        {"UInt32MLE",
         Tag("UInt32"),
         AtTag({0x5E00, 0xB2D0}),
         Expect("3000000000"),
         "UInt32MLE",
         21,
         "3000000000",
         {"type UInt32MLE instead of UInt32 (" + sendsLowWord + ")"}},
        {"Int64",
         Tag("Int32"),
         AtTag({0xFFFF, 0xFFFE, 0xD5FA, 0x0E00}),
         Expect("-5000000000"),
         "Int64",
         21,
         "-5000000000",
         {"type Int64 instead of Int32 (the value takes 4 registers)"}},
        {"Int64LE",
         Tag("Int64"),
         AtTag({0x000E, 0xFAD5, 0xFEFF, 0xFFFF}),
         Expect("-5000000000"),
         "Int64LE",
         21,
         "-5000000000",
         {"type Int64LE instead of Int64 (the device sends the bytes in reverse order)"}},
        {"Bool, the bit the SCADA reads",
         Tag("UInt16"),
         AtTag({0x0100}),
         Expect("on"),
         "Bool",
         21,
         "1",
         {"type Bool instead of UInt16 (the value is one bit)"}},
        // One register off either way.
        {"one register above",
         Tag("Float32"),
         AtTag({0x41AC, 0x0000}, 22),
         Expect("21.5"),
         "Float32",
         22,
         "21.5",
         {"register 400022, one above the export's: the manual may count from 0"}},
        {"one register below",
         Tag("Float32"),
         AtTag({0x41AC, 0x0000}, 20),
         Expect("21.5"),
         "Float32",
         20,
         "21.5",
         {"register 400020, one below the export's: the manual may count from 1"}},
        {"a type and a register both wrong",
         Tag("Float32"),
         AtTag({0x0000, 0x41AC}, 22),
         Expect("21.5"),
         "Float32MLE",
         22,
         "21.5",
         {"type Float32MLE instead of Float32 (" + sendsLowWord + ")",
          "register 400022, one above the export's: the manual may count from 0"}},
        // Options: a divisor, a scale kept, the tag's options left out.
        {"a divisor", Tag("UInt16"), AtTag({215}), Expect("21.5"), "UInt16", 21, "21.5", {"divisor 10"}},
        {"a divisor of 1000 on a 32-bit count",
         Tag("UInt32"),
         AtTag({0x0001, 0x2345}),
         Expect("74.565"),
         "UInt32",
         21,
         "74.565",
         {"divisor 1000"}},
        {"the tag's scale, another byte order",
         Tag("UInt16", {std::nullopt, TagScale{"linear", 0, 65535, 0, 100}, std::nullopt, false}),
         AtTag({0x0A37}),
         Expect("21.5"),
         "UInt16LE",
         21,
         "21.499961852445256",
         {"type UInt16LE instead of UInt16 (the device sends the low byte first)"}},
        {"without the tag's divisor",
         Tag("UInt16", Divisor("10")),
         AtTag({21}),
         Expect("21"),
         "UInt16",
         21,
         "21",
         {"without the tag's options (divisor 10)"}},
        {"the tag already reads it",
         Tag("Float32"),
         AtTag({0x41AC, 0x0000}),
         Expect("21.5"),
         "Float32",
         21,
         "21.5",
         {}},
        // A bit inside a register, which the SCADA's Bool does not read.
        {"a Bool bit",
         Tag("Bool"),
         AtTag({0x0008}),
         Expect("1"),
         "Bool",
         21,
         "1",
         {"bit 3 of 400021 (the SCADA reads bit 8 of a Bool register: a bit inside a register needs a script)"}},
        // The regional decimal comma, and the half unit of the last digit typed.
        {"a decimal comma",
         Tag("Float32"),
         AtTag({0x0000, 0x41AC}),
         Expect("21,5", ","),
         "Float32MLE",
         21,
         "21.5",
         {"type Float32MLE instead of Float32 (" + sendsLowWord + ")"}},
        {"half a unit of the last digit",
         Tag("Float32"),
         AtTag({0x41AB, 0x999A}),
         Expect("21.5"),
         "Float32",
         21,
         "21.450000762939453",
         {}},
    };
    // Each case's name is traced, so a failed check names its case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ValueSearch search = SearchExpectedValue(c.tag, c.window, c.expected);
        // When nothing matches, the search's explanation is printed and the case stops before it
        // reads front().
        ASSERT_FALSE(search.candidates.empty()) << search.nothingMatches;
        const ValueCandidate& best = search.candidates.front();
        EXPECT_EQ(best.type, c.type);
        EXPECT_EQ(best.address, c.address);
        EXPECT_EQ(best.value, c.value);
        // Changes are compared as a whole list, so their order counts. A type change comes before
        // a register change.
        EXPECT_EQ(best.changes, c.changes);
        EXPECT_TRUE(search.nothingMatches.empty());
    }
}

// 215 reads as 215 both signed and unsigned, so UInt16 and Int16 each match with divisor 10 at
// both registers, four candidates in all. The tag's own register ranks first, and within a
// register the fewer changes rank first.
TEST(ValueSearch, ListsEveryCandidateInRankOrder) {
    // 215 at the tag and one register above: the tag's own register comes
    // first, and within it the fewest changes.
    const ValueSearch search = SearchExpectedValue(Tag("UInt16"), AtTag({215, 215}), Expect("21.5"));
    std::vector<std::string> listed;
    for (const auto& candidate : search.candidates) listed.push_back(candidate.Key());
    const std::vector<std::string> expected{"UInt16@21|divisor 10", "Int16@21|divisor 10", "UInt16@22|divisor 10",
                                            "Int16@22|divisor 10"};
    EXPECT_EQ(listed, expected);
    ASSERT_EQ(search.candidates.size(), 4u);
    EXPECT_EQ(search.candidates[1].changes,
              (std::vector<std::string>{"type Int16 instead of UInt16 (the value is signed)", "divisor 10"}));
}

// 99.5 matches nothing. The explanation quotes the typed value and the words at the tag in hex.
// valueUnderEachType has one entry for each of the 19 type names grouped in the tag test's
// families. Worked: 0x41AC as UInt16 is 16812.
TEST(ValueSearch, SaysWhatEachTypeGivesWhenNothingMatches) {
    const ValueSearch search = SearchExpectedValue(Tag("Float32"), AtTag({0x41AC, 0x0000}), Expect("99.5"));
    EXPECT_TRUE(search.candidates.empty());
    EXPECT_EQ(search.nothingMatches,
              "no type, order or neighbouring register gives 99.5; the words read are 41AC 0000");
    ASSERT_EQ(search.valueUnderEachType.size(), 19u);
    const auto under = [&](const std::string& type) {
        for (const auto& [name, value] : search.valueUnderEachType) {
            if (name == type) return value;
        }
        // "(missing)" makes a type that is absent fail the comparison below, instead of passing by
        // accident.
        return std::string("(missing)");
    };
    EXPECT_EQ(under("Float32"), "21.5");
    EXPECT_EQ(under("UInt16"), "16812");
    EXPECT_EQ(under("Float32MLE"), "2.3558629782228825e-41");
}

// On a coil only Bool is tried, and only one register either side of the tag. The tag is at 1, so
// nothing is tried below it, and bit 3 is two away and never tried. "on" therefore matches only
// bit 2, one above, and "OFF" matches bit 1 itself.
TEST(ValueSearch, TriesOnlyBoolOnBitsAndStaysInsideTheWindow) {
    ScadaTag coil = Tag("Bool");
    coil.identity = {"Running", "1", "000000"};
    // Bits 1 to 3 read: the one below register 1 does not exist.
    const WordWindow bits{RegisterKind::Coil, 1, {0, 1, 0}};
    const ValueSearch on = SearchExpectedValue(coil, bits, Expect("on"));
    ASSERT_EQ(on.candidates.size(), 1u);
    EXPECT_EQ(on.candidates[0].Key(), "Bool@2|");
    EXPECT_EQ(on.candidates[0].changes,
              (std::vector<std::string>{"register 000002, one above the export's: the manual may count from 0"}));
    const ValueSearch off = SearchExpectedValue(coil, bits, Expect("OFF"));
    EXPECT_EQ(off.candidates.size(), 1u);  // bit 1 itself; no other type on a coil
    EXPECT_TRUE(off.candidates[0].changes.empty());

    // A Float64 whose last register lies past the window is not tried.
    const WordWindow shortWindow{RegisterKind::HoldingRegister, 21, {0x4035, 0x8000, 0x0000}};
    EXPECT_TRUE(SearchExpectedValue(Tag("Float32"), shortWindow, Expect("21.5")).candidates.empty());
}

// halfUnit is half of one unit in the last digit typed. "21.5" gives 0.05, "+0.250" gives 0.0005,
// "-3" gives 0.5 and "1e3" gives 500. On and off read as 1 and 0 in any case, with 0.5. A comma
// with "." as the separator, grouping marks, units, hex and overflow are refused.
TEST(ValueSearch, ReadsTheValueAsTyped) {
    struct Typed {
        std::string text, decimal;
        std::optional<double> value, halfUnit;
    };
    const Typed cases[] = {
        {"21.5", ",", 21.5, 0.05},
        {" 21,5 ", ",", 21.5, 0.05},
        {"-3", ".", -3, 0.5},
        {"+0.250", ".", 0.25, 0.0005},
        {"1e3", ".", 1000, 500},
        {"2.5E-2", ".", 0.025, 0.0005},
        {"On", ".", 1, 0.5},
        {"off", ",", 0, 0.5},
        {"1,5", ".", std::nullopt, std::nullopt},
        {"1.234,5", ",", std::nullopt, std::nullopt},
        {"", ".", std::nullopt, std::nullopt},
        {"21.5 C", ".", std::nullopt, std::nullopt},
        {"0x10", ".", std::nullopt, std::nullopt},
        {".", ".", std::nullopt, std::nullopt},
        {"1e999", ".", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto read = ReadExpectedValue(c.text, c.decimal);
        ASSERT_EQ(read.has_value(), c.value.has_value());
        if (!read) continue;
        EXPECT_DOUBLE_EQ(read->value, *c.value);
        EXPECT_DOUBLE_EQ(read->halfUnit, *c.halfUnit);
    }
    // Both ends of the band count. 21.45 and 21.55 match 21.5; values just outside them do not.
    const ExpectedValue typed = Expect("21.5");
    EXPECT_TRUE(MatchesExpected(typed, 21.45));
    EXPECT_TRUE(MatchesExpected(typed, 21.55));
    EXPECT_FALSE(MatchesExpected(typed, 21.5501));
    EXPECT_FALSE(MatchesExpected(typed, 21.4499));
}

TEST(ValueSearch, TheNeighboursReachEveryCandidateAndStopAtTheEdges) {
    // Reduces a neighbour span to "first+count" so the expected text can be compared directly.
    const auto span = [](RegisterKind kind, std::uint32_t first, std::uint32_t count) {
        const RegisterSpan around = NeighbourSpan({kind, first, count});
        return std::to_string(around.first) + "+" + std::to_string(around.count);
    };
    // The span starts two below the tag. On registers it ends at least four past the tag's first
    // register, room for a Float64 one above, and at least two past the last. Both ends are
    // clamped to 1 and 65536. A coil only reaches two past its last bit, so 10 gives 8 to 12.
    EXPECT_EQ(span(RegisterKind::HoldingRegister, 21, 2), "19+7");      // a Float64 one above ends at 25
    EXPECT_EQ(span(RegisterKind::HoldingRegister, 21, 4), "19+8");      // two past its last
    EXPECT_EQ(span(RegisterKind::HoldingRegister, 1, 1), "1+5");        // nothing below register 1
    EXPECT_EQ(span(RegisterKind::InputRegister, 65535, 2), "65533+4");  // nothing past 65536
    EXPECT_EQ(span(RegisterKind::Coil, 10, 1), "8+5");
}

// The tracker keeps the candidates found at the first pass and re-reads each of them on every
// Update. A candidate that stops matching is marked with the pass where it stopped. The mark is
// kept while the candidate stays off and cleared once it matches again.
TEST(CandidateTracker, MarksTheCandidateThatStopsFollowingTheField) {
    CandidateTracker tracker(Tag("UInt16"), Expect("215"));
    // Update returns a reference. Each one is used only before the next Update, so it is not read
    // after the tracker changes.
    const auto& first = tracker.Update(1, AtTag({215, 215}));
    ASSERT_EQ(first.size(), 4u);  // UInt16 and Int16 at 400021 and 400022
    EXPECT_EQ(first[0].candidate.Key(), "UInt16@21|");
    EXPECT_EQ(first[2].candidate.Key(), "UInt16@22|");

    // The register above moves on while the field still shows 215.
    const auto& second = tracker.Update(2, AtTag({215, 256}));
    ASSERT_EQ(second.size(), 4u);
    EXPECT_TRUE(second[0].matches);
    EXPECT_FALSE(second[0].stoppedAtPass);
    EXPECT_FALSE(second[2].matches);
    EXPECT_EQ(second[2].value, "256");
    EXPECT_EQ(second[2].stoppedAtPass, 2);

    // Still off at pass 3: it keeps the pass it stopped at; back at pass 4: unmarked.
    EXPECT_EQ(tracker.Update(3, AtTag({215, 300}))[2].stoppedAtPass, 2);
    const auto& fourth = tracker.Update(4, AtTag({215, 215}));
    EXPECT_TRUE(fourth[2].matches);
    EXPECT_FALSE(fourth[2].stoppedAtPass);
}

// CorrectedTag applies the best candidate's type and register and keeps the tag's name. Searching
// again from the corrected tag must give a first candidate with no changes. CandidateValue must
// give the candidate's text when read from the original tag.
TEST(ValueSearch, TheCorrectedTagReadsTheFieldValue) {
    const ScadaTag tag = Tag("Float32");
    const WordWindow window = AtTag({0x0000, 0x41AC}, 22);
    const ValueSearch search = SearchExpectedValue(tag, window, Expect("21.5"));
    ASSERT_FALSE(search.candidates.empty());
    const ScadaTag corrected = CorrectedTag(tag, search.candidates.front());
    EXPECT_EQ(corrected.type, "Float32MLE");
    EXPECT_EQ(corrected.identity.address, "22");
    EXPECT_EQ(corrected.identity.name, tag.identity.name);
    // Searching again from the corrected tag finds it unchanged.
    const ValueSearch again = SearchExpectedValue(corrected, window, Expect("21.5"));
    ASSERT_FALSE(again.candidates.empty());
    EXPECT_TRUE(again.candidates.front().changes.empty());
    EXPECT_EQ(CandidateValue(tag, search.candidates.front(), window), "21.5");
}

}  // namespace
}  // namespace zorvan
