// The SCADA's tag model: which registers a tag reads, why it reads none,
// and how the registers are named, one rule for the checker and the probe.
#include <gtest/gtest.h>

#include "scada/scada_tag.h"
#include "scada/scada_types.h"

namespace zorvan {
namespace {

// Any of type, memaddress and address may be left unset. The tag is always named "T" with id
// "t_1", and it has no options.
ScadaTag Tag(std::optional<std::string> type, std::optional<std::string> memaddress,
             std::optional<std::string> address) {
    return {"t_1", {"T", std::move(address), std::move(memaddress)}, std::move(type), {}};
}

// Each row pairs a tag with the span it resolves to or with the problem it reports. Worked: a
// Float32 at 65536 would need 65536 and 65537, so it is past the last register. "0010" reads as
// 10. A zero, 65537, a fraction, a comma, a leading space and a missing address all count as a bad
// address.
TEST(Resolve, GivesTheRegistersTheScadaReadsOrTheFirstProblem) {
    using P = TagProblem;
    const struct {
        ScadaTag tag;
        std::optional<RegisterSpan> span;  ///< none: unreadable, for `problem`
        TagProblem problem;
    } kCases[] = {
        {Tag("Bool", "000000", "1"), RegisterSpan{RegisterKind::Coil, 1, 1}, {}},
        {Tag("Bool", "100000", "65536"), RegisterSpan{RegisterKind::DiscreteInput, 65536, 1}, {}},
        {Tag("Bool", "400000", "7"), RegisterSpan{RegisterKind::HoldingRegister, 7, 1}, {}},
        {Tag("Float32MLE", "300000", "21"), RegisterSpan{RegisterKind::InputRegister, 21, 2}, {}},
        {Tag("Int64LE", "400000", "65533"), RegisterSpan{RegisterKind::HoldingRegister, 65533, 4}, {}},
        {Tag("UInt16", "400000", "0010"), RegisterSpan{RegisterKind::HoldingRegister, 10, 1}, {}},
        {Tag("UInt16", std::nullopt, "10"), std::nullopt, P::NoMemaddress},
        {Tag("UInt16", "500000", "10"), std::nullopt, P::UnknownMemaddress},
        {Tag(std::nullopt, "400000", "10"), std::nullopt, P::UnknownType},
        {Tag("Int32_Le", "400000", "10"), std::nullopt, P::UnknownType},
        {Tag("UInt16", "000000", "1"), std::nullopt, P::BitNeedsBool},
        {Tag("Float32", "100000", "1"), std::nullopt, P::BitNeedsBool},
        {Tag("UInt16", "400000", "0"), std::nullopt, P::BadAddress},
        {Tag("UInt16", "400000", "65537"), std::nullopt, P::BadAddress},
        {Tag("UInt16", "400000", "8.5"), std::nullopt, P::BadAddress},
        {Tag("UInt16", "400000", "8,5"), std::nullopt, P::BadAddress},
        {Tag("UInt16", "400000", " 8"), std::nullopt, P::BadAddress},
        {Tag("UInt16", "400000", std::nullopt), std::nullopt, P::BadAddress},
        {Tag("Float32", "400000", "65536"), std::nullopt, P::PastLastRegister},
        {Tag("Float64", "300000", "65534"), std::nullopt, P::PastLastRegister},
    };
    for (const auto& c : kCases) {
        const auto resolved = Resolve(c.tag);
        // Unset texts print as "-", so a failing row can still be told apart from the others.
        const std::string label = c.tag.type.value_or("-") + " " + c.tag.identity.memaddress.value_or("-") + " " +
                                  c.tag.identity.address.value_or("-");
        if (c.span) {
            ASSERT_TRUE(std::holds_alternative<RegisterSpan>(resolved)) << label;
            EXPECT_EQ(std::get<RegisterSpan>(resolved), *c.span) << label;
        } else {
            ASSERT_TRUE(std::holds_alternative<UnreadableTag>(resolved)) << label;
            EXPECT_EQ(std::get<UnreadableTag>(resolved).problem, c.problem) << label;
        }
    }
    // The registers a value would need past the last one are known, for the checker's finding.
    const auto past = std::get<UnreadableTag>(Resolve(Tag("Float64", "300000", "65534")));
    EXPECT_EQ(past.span, (RegisterSpan{RegisterKind::InputRegister, 65534, 4}));
}

// Only plain decimal digits are whole; leading zeros are allowed. 1 to 65536 is a register. Zero,
// any negative including "-0", and numbers too large even for 32 bits are out of range, with
// number 0. A sign, an exponent, hex or a fraction is not whole.
TEST(ReadRegisterAddress, TellsWholeNumbersInRangeFromTheRest) {
    using Form = RegisterAddress::Form;
    const struct {
        const char* text;
        Form form;
        std::uint32_t number;
    } kCases[] = {
        {"1", Form::Register, 1},
        {"65536", Form::Register, 65536},
        {"007", Form::Register, 7},
        {"0", Form::OutOfRange, 0},
        {"-1", Form::OutOfRange, 0},
        {"65537", Form::OutOfRange, 0},
        {"99999999999999999999", Form::OutOfRange, 0},
        {"-0", Form::OutOfRange, 0},
        {"", Form::NotWhole, 0},
        {"-", Form::NotWhole, 0},
        {"1.5", Form::NotWhole, 0},
        {"1E3", Form::NotWhole, 0},
        {"+5", Form::NotWhole, 0},
        {"0x10", Form::NotWhole, 0},
    };
    for (const auto& c : kCases) {
        const RegisterAddress address = ReadRegisterAddress(c.text);
        EXPECT_EQ(address.form, c.form) << c.text;
        EXPECT_EQ(address.number, c.number) << c.text;
    }
}

// A label is the kind's digit followed by the address in at least five digits: coil 0, discrete
// input 1, input 3, holding 4. So 65536 gives "165536" and 1 gives "000001". A one-register span
// shows one label; a longer span shows its first and last labels.
TEST(RegisterLabel, NumbersRegistersAsTheScadaDoes) {
    EXPECT_EQ(RegisterLabel(RegisterKind::Coil, 1), "000001");
    EXPECT_EQ(RegisterLabel(RegisterKind::DiscreteInput, 65536), "165536");
    EXPECT_EQ(RegisterLabel(RegisterKind::InputRegister, 21), "300021");
    EXPECT_EQ(RegisterLabel(RegisterKind::HoldingRegister, 65536), "465536");
    EXPECT_EQ(SpanLabel({RegisterKind::HoldingRegister, 10, 2}), "400010 to 400011");
    EXPECT_EQ(SpanLabel({RegisterKind::Coil, 4, 1}), "000004");
    // A tag whose register is not readable shows its texts as they stand.
    EXPECT_EQ(TagRegisterLabel(Tag("UInt16", "400000", "10")), "400010");
    EXPECT_EQ(TagRegisterLabel(Tag("UInt16", std::nullopt, "10")), "(no memaddress)+10");
    EXPECT_EQ(TagRegisterLabel(Tag("UInt16", "400000", std::nullopt)), "400000+(no address)");
    EXPECT_EQ(TagRegisterLabel(Tag("UInt16", "500000", "0")), "500000+0");
}

}  // namespace
}  // namespace zorvan

namespace zorvan {
namespace {

// SameValueOtherOrder must hold for two different names in one family. It must never hold for a
// name with itself, nor for any name that is not exactly in the list.
TEST(SameValueOtherOrder, HoldsWithinEachFamilyOfOrdersAndNowhereElse) {
    // The SCADA's types of one value and size, in their byte and word orders.
    const std::vector<std::vector<std::string_view>> families{
        {"Bool"},
        {"Int16", "Int16LE"},
        {"UInt16", "UInt16LE"},
        {"Int32", "Int32LE", "Int32MLE"},
        {"UInt32", "UInt32LE", "UInt32MLE"},
        {"Float32", "Float32LE", "Float32MLE"},
        {"Float64", "Float64LE", "Float64MLE"},
        {"Int64", "Int64LE"},
    };
    // Gives a type's family index. A type that is in no family records a failure and returns
    // families.size(), an index past every real family.
    const auto familyOf = [&](std::string_view type) {
        for (std::size_t i = 0; i < families.size(); ++i) {
            for (std::string_view member : families[i]) {
                if (member == type) return i;
            }
        }
        ADD_FAILURE() << type << " is in no family";
        return families.size();
    };
    for (std::string_view a : ScadaModbusTypes()) {
        for (std::string_view b : ScadaModbusTypes()) {
            EXPECT_EQ(SameValueOtherOrder(a, b), a != b && familyOf(a) == familyOf(b)) << a << " and " << b;
        }
    }
    // A change of case or spacing, empty names, and an unknown name paired with itself are all
    // refused.
    for (auto [a, b] : std::vector<std::pair<std::string_view, std::string_view>>{
             {"Float32", "float32"}, {"Float32", "Float 32"}, {"", ""}, {"Float32", ""}, {"X", "X"}}) {
        EXPECT_FALSE(SameValueOtherOrder(a, b)) << a << " and " << b;
    }
}

}  // namespace
}  // namespace zorvan
