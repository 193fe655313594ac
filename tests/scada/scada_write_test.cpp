// What the SCADA itself sends for values the bench never lets through: a
// text, a Bool of 2 or "true", a fraction cut or rounded, a Float32 too
// large; and how a typed number is read.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "scada/scada_write.h"

namespace zorvan {
namespace {

// The address defaults to "21", so the tag is at 400021 on holding registers or 000021 on coils.
ScadaTag Tag(std::string type, std::string memaddress, std::string address = "21") {
    ScadaTag tag;
    tag.id = "t_1";
    tag.identity = {"Out", std::move(address), std::move(memaddress)};
    tag.type = std::move(type);
    return tag;
}

// An empty label means ScadaWrite must refuse. Otherwise WriteRequestLabel of the request must
// match exactly. Worked: "123" as Int16 is 0x007B. 1.9 cuts to 1 and -1.5 cuts to -1, which is
// 0xFFFF. 65535.9 is refused even though cutting would give 65535. Int64 rounds half upward, so
// 2.5 gives 3 and -2.5 gives -2. 1e39 as Float32 is sent as 7F80 0000, and a text that is no
// number as 7FC0 0000. A coil gets FF00 only for true, "1" or 1.
TEST(ScadaWrite, SendsWhatItsOwnRulesMakeOfAnyValue) {
    struct Case {
        const char* what;
        ScadaTag tag;
        ScadaWriteValue value;
        std::string label;  ///< WriteRequestLabel, or empty: nothing is sent
    };
    const std::vector<Case> cases = {
        {"a text of a number", Tag("Int16", "400000"), std::string("123"), "FC6 to 400021: 007B"},
        {"a text that is no number writes 0", Tag("UInt16", "400000"), std::string("12abc"), "FC6 to 400021: 0000"},
        {"a fraction cut toward zero", Tag("Int16", "400000"), 1.9, "FC6 to 400021: 0001"},
        {"below zero too", Tag("Int16", "400000"), -1.5, "FC6 to 400021: FFFF"},
        {"out of range sends nothing", Tag("UInt16", "400000"), 65535.9, ""},
        {"Int64 half up", Tag("Int64", "400000"), 2.5,
         "FC16 to 400021\xE2\x80\x93"
         "400024: 0000 0000 0000 0003"},
        {"Int64 half up below zero", Tag("Int64", "400000"), -2.5,
         "FC16 to 400021\xE2\x80\x93"
         "400024: FFFF FFFF FFFF FFFE"},
        {"Float32 too large", Tag("Float32", "400000"), 1e39,
         "FC16 to 400021\xE2\x80\x93"
         "400022: 7F80 0000"},
        {"Float32 of a text", Tag("Float32", "400000"), std::string("abc"),
         "FC16 to 400021\xE2\x80\x93"
         "400022: 7FC0 0000"},
        {"Bool true", Tag("Bool", "000000", "3"), true, "FC5 to 000003: FF00"},
        {"Bool \"1\"", Tag("Bool", "000000", "3"), std::string("1"), "FC5 to 000003: FF00"},
        {"Bool \"true\" is false", Tag("Bool", "000000", "3"), std::string("true"), "FC5 to 000003: 0000"},
        {"Bool 2 is false", Tag("Bool", "000000", "3"), 2.0, "FC5 to 000003: 0000"},
        {"Bool -1 is false", Tag("Bool", "000000", "3"), -1.0, "FC5 to 000003: 0000"},
        {"Bool on a register", Tag("Bool", "400000"), 1.0, "FC6 to 400021: 0001"},
        {"an input register", Tag("Int16", "300000"), 1.0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto sent = ScadaWrite(c.tag, false, c.value);
        if (c.label.empty()) {
            EXPECT_TRUE(std::holds_alternative<WriteRefused>(sent));
        } else {
            // On an unexpected refusal, its reason is printed to explain the failure.
            ASSERT_TRUE(std::holds_alternative<ScadaWriteRequest>(sent)) << std::get<WriteRefused>(sent).reason;
            EXPECT_EQ(WriteRequestLabel(std::get<ScadaWriteRequest>(sent)), c.label);
        }
    }
    // With the second argument set, a Bool on a holding register is refused with BoolForceFC16
    // instead of being sent as FC6.
    const auto forced = ScadaWrite(Tag("Bool", "400000"), true, 1.0);
    ASSERT_TRUE(std::holds_alternative<WriteRefused>(forced));
    EXPECT_EQ(std::get<WriteRefused>(forced).refusal, WriteRefusal::BoolForceFC16);
}

// Spaces around the text and a leading dot are accepted, and so is a signed infinity. Units, hex,
// inner spaces, a second dot, an exponent without digits and "NaN" give no number.
TEST(ScadaWrite, ATextIsANumberOnlyWhenWholeOfItIsOne) {
    EXPECT_EQ(WholeNumberText("123"), 123);
    EXPECT_EQ(WholeNumberText(" -1.5e3 "), -1500);
    EXPECT_EQ(WholeNumberText(".5"), 0.5);
    EXPECT_EQ(WholeNumberText("-Infinity"), -HUGE_VAL);
    for (const char* text : {"", " ", ".", "12 V", "0x10", "1e", "1.2.3", "NaN", "- 1"}) {
        EXPECT_FALSE(WholeNumberText(text)) << text;
    }
}

// 12.3 has no exact Float32. The preview therefore shows the nearest one, 4144 CCCD, with a note.
// 0.5 is exact, so it gets no note.
TEST(ScadaWrite, TheBenchPreviewShowsTheNearestFloat32) {
    const auto plan = PlanBenchWrite(Tag("Float32", "400000"), false, "12.3");
    ASSERT_TRUE(std::holds_alternative<BenchWrite>(plan));
    const BenchWrite& write = std::get<BenchWrite>(plan);
    EXPECT_EQ(WriteRequestLabel(write.request),
              "FC16 to 400021\xE2\x80\x93"
              "400022: 4144 CCCD");
    EXPECT_EQ(write.shows, "12.300000190734863");
    EXPECT_EQ(write.note, "the SCADA writes the nearest Float32, 12.300000190734863");
    EXPECT_FALSE(std::get<BenchWrite>(PlanBenchWrite(Tag("Float32", "400000"), false, "0.5")).note);
}

}  // namespace
}  // namespace zorvan
