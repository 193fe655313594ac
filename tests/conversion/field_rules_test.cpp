// Tests how each recognised member of a variable sets its tag record's field, or fails.
#include <gtest/gtest.h>

#include "conversion/field_rules.h"

namespace zorvan {
namespace {

// Separators used by most cases; the first string acts as the decimal mark, as the Spanish test
// shows, where "7,5" is read and written back as "8,5".
const Separators kPoint{".", ","};

/// A tag record after applying one rule, with its fields as name/value pairs.
struct AppliedTag {
    JsonTree tree;
    JsonTree::NodeId tag = tree.Place(tree.Root(), {"tags", "t_x"});

    // Returns "<unset>" for an absent member, so cases can tell "no field placed" apart from a
    // field set to the empty string.
    std::string Field(std::string_view name) const {
        const auto node = tree.FindMember(tag, name);
        return node == JsonTree::kNone ? "<unset>" : std::string(tree.Value(node));
    }
    bool HasField(std::string_view name) const { return tree.FindMember(tag, name) != JsonTree::kNone; }
};

// Builds a string-kind value; any FieldValue member not set here keeps its default, so
// isNonEmptyArray stays at its default.
FieldValue StringValue(std::string_view text) {
    FieldValue value;
    value.text = text;
    value.isString = true;
    value.kindName = "string";
    return value;
}

// Builds an array value whose first element is the given text; isString is left at its default, so
// rules that need a string see no string here.
FieldValue ConverterList(std::string_view first) {
    FieldValue value;
    value.kindName = "array";
    value.isNonEmptyArray = true;
    value.firstElementText = first;
    return value;
}

struct RuleCase {
    RecognisedKey key;
    FieldValue value;
    const char* field;
    // The case's field is only read when expected is not null.
    const char* expected;  // nullptr: the rule fails
};

class FieldRuleCases : public ::testing::TestWithParam<RuleCase> {};

TEST_P(FieldRuleCases, SetsTheFieldOrFails) {
    const RuleCase& c = GetParam();
    // A fresh tag per case, so no field leaks between parameters.
    AppliedTag applied;
    if (c.expected == nullptr) {
        // Failing cases check only the throw; what the tree holds afterwards is covered by the
        // separate tests below.
        EXPECT_THROW(ApplyFieldRule(applied.tree, applied.tag, c.key, c.value, kPoint), MappingFailure);
        return;
    }
    ApplyFieldRule(applied.tree, applied.tag, c.key, c.value, kPoint);
    EXPECT_EQ(applied.Field(c.field), c.expected);
}

// Expects the type text lower-cased, with a capital at the start and after each delimiter, e.g.
// "int32_le" gives "Int32_Le"; an empty or default value still sets type to "".
INSTANTIATE_TEST_SUITE_P(
    DataTypes, FieldRuleCases,
    ::testing::Values(RuleCase{RecognisedKey::DataType, StringValue("uint16"), "type", "UInt16"},
                      RuleCase{RecognisedKey::DataType, StringValue("UINT32"), "type", "UInt32"},
                      RuleCase{RecognisedKey::DataType, StringValue("FLOAT32"), "type", "Float32"},
                      RuleCase{RecognisedKey::DataType, StringValue("BOOLEAN"), "type", "Boolean"},
                      RuleCase{RecognisedKey::DataType, StringValue("int32_le"), "type", "Int32_Le"},
                      RuleCase{RecognisedKey::DataType, StringValue("float 32"), "type", "Float 32"},
                      RuleCase{RecognisedKey::DataType, StringValue("ui8"), "type", "UI8"},
                      RuleCase{RecognisedKey::DataType, StringValue("u"), "type", "U"},
                      RuleCase{RecognisedKey::DataType, StringValue("c\xC3\xA1mara"), "type", "C\xC3\xA1Mara"},
                      RuleCase{RecognisedKey::DataType, StringValue(""), "type", ""},
                      RuleCase{RecognisedKey::DataType, FieldValue{}, "type", ""}));

// Expected results follow one pattern: take the text after the first comma, or the whole text if
// there is none, drop its last character, then capitalise, e.g. "cast(a,b,c)" gives "b,c)", then
// "b,c", then "B,C". Only an array whose first element starts with lower-case "cast(" sets a type,
// and an empty result throws.
INSTANTIATE_TEST_SUITE_P(
    ValueConverters, FieldRuleCases,
    ::testing::Values(RuleCase{RecognisedKey::ValueConverters, ConverterList("cast(value,float32)"), "type", "Float32"},
                      RuleCase{RecognisedKey::ValueConverters, ConverterList("cast(value,uint32)"), "type", "UInt32"},
                      RuleCase{RecognisedKey::ValueConverters, ConverterList("cast(value, uint16)"), "type", " Uint16"},
                      RuleCase{RecognisedKey::ValueConverters, ConverterList("cast(a,b,c)"), "type", "B,C"},
                      RuleCase{RecognisedKey::ValueConverters, ConverterList("cast(float32)"), "type", "Cast(Float32"},
                      RuleCase{RecognisedKey::ValueConverters, ConverterList("cast("), "type", "Cast"},
                      RuleCase{RecognisedKey::ValueConverters, ConverterList("cast(x,)"), "type", nullptr},
                      RuleCase{RecognisedKey::ValueConverters, ConverterList("cast(,"), "type", nullptr},
                      RuleCase{RecognisedKey::ValueConverters, ConverterList("CAST(value,int16)"), "type", "<unset>"},
                      RuleCase{RecognisedKey::ValueConverters, ConverterList("scale(0.1)"), "type", "<unset>"},
                      RuleCase{RecognisedKey::ValueConverters, ConverterList(""), "type", "<unset>"},
                      RuleCase{RecognisedKey::ValueConverters, StringValue("cast(value,int16)"), "type", "<unset>"}));

// Variable keeps what follows the first '#', or the whole name when there is none. ModbusAddress
// reads a number and adds one, so "1e3" gives 1001 and "7.5" gives 8.5; unreadable or absent text
// throws. Register types match exact lower-case spellings only.
INSTANTIATE_TEST_SUITE_P(
    OtherRules, FieldRuleCases,
    ::testing::Values(RuleCase{RecognisedKey::Variable, StringValue("Pump1#Running"), "name", "Running"},
                      RuleCase{RecognisedKey::Variable, StringValue("a#b#c"), "name", "b#c"},
                      RuleCase{RecognisedKey::Variable, StringValue("#x"), "name", "x"},
                      RuleCase{RecognisedKey::Variable, StringValue("abc#"), "name", ""},
                      RuleCase{RecognisedKey::Variable, StringValue("TankLevel"), "name", "TankLevel"},
                      RuleCase{RecognisedKey::Variable, FieldValue{}, "name", ""},
                      RuleCase{RecognisedKey::ModbusAddress, StringValue("0"), "address", "1"},
                      RuleCase{RecognisedKey::ModbusAddress, StringValue("-1"), "address", "0"},
                      RuleCase{RecognisedKey::ModbusAddress, StringValue("9"), "address", "10"},
                      RuleCase{RecognisedKey::ModbusAddress, StringValue("1e3"), "address", "1001"},
                      RuleCase{RecognisedKey::ModbusAddress, StringValue("7.5"), "address", "8.5"},
                      RuleCase{RecognisedKey::ModbusAddress, StringValue("n/a"), "address", nullptr},
                      RuleCase{RecognisedKey::ModbusAddress, StringValue(""), "address", nullptr},
                      RuleCase{RecognisedKey::ModbusAddress, FieldValue{}, "address", nullptr},
                      RuleCase{RecognisedKey::ModbusRegType, StringValue("coil"), "memaddress", "000000"},
                      RuleCase{RecognisedKey::ModbusRegType, StringValue("discrete_imput"), "memaddress", "100000"},
                      RuleCase{RecognisedKey::ModbusRegType, StringValue("imput_register"), "memaddress", "300000"},
                      RuleCase{RecognisedKey::ModbusRegType, StringValue("holding_register"), "memaddress", "400000"},
                      RuleCase{RecognisedKey::ModbusRegType, StringValue("Coil"), "memaddress", "<unset>"},
                      RuleCase{RecognisedKey::ModbusRegType, StringValue("input_register"), "memaddress", "<unset>"},
                      RuleCase{RecognisedKey::ModbusRegType, StringValue(""), "memaddress", "<unset>"}));

// The address object is created before the number is read, so a failed reading still leaves an
// empty object behind.
TEST(ModbusAddressRule, LeavesAnEmptyAddressObjectWhenTheReadingFails) {
    AppliedTag applied;
    EXPECT_THROW(ApplyFieldRule(applied.tree, applied.tag, RecognisedKey::ModbusAddress, StringValue("n/a"), kPoint),
                 MappingFailure);
    const auto address = applied.tree.FindMember(applied.tag, "address");
    ASSERT_NE(address, JsonTree::kNone);
    EXPECT_EQ(applied.tree.Kind(address), JsonKind::Object);
    EXPECT_EQ(applied.tree.FirstChild(address), JsonTree::kNone);
}

// Unlike ModbusAddress, the converter rule throws before placing the type field.
TEST(ValueConvertersRule, AnEmptyTypePlacesNoField) {
    AppliedTag applied;
    EXPECT_THROW(
        ApplyFieldRule(applied.tree, applied.tag, RecognisedKey::ValueConverters, ConverterList("cast(x,)"), kPoint),
        MappingFailure);
    EXPECT_FALSE(applied.HasField("type"));
}

// The same tag takes both calls; with a comma as the decimal mark, point-decimal text no longer
// reads as a number.
TEST(ModbusAddressRule, FollowsTheSpanishSeparators) {
    const Separators spain{",", "."};
    AppliedTag applied;
    ApplyFieldRule(applied.tree, applied.tag, RecognisedKey::ModbusAddress, StringValue("7,5"), spain);
    EXPECT_EQ(applied.Field("address"), "8,5");
    EXPECT_THROW(ApplyFieldRule(applied.tree, applied.tag, RecognisedKey::ModbusAddress, StringValue("7.5"), spain),
                 MappingFailure);
}

struct UpperCase {
    const char* text;
    const char* expected;
};

class UpperFirstCharCases : public ::testing::TestWithParam<UpperCase> {};

// Expectations show every other letter lower-cased; only a listed delimiter, not a digit, '@' or
// '~', makes the next letter a capital.
TEST_P(UpperFirstCharCases, UpperCasesAfterEveryDelimiterByte) {
    EXPECT_EQ(UpperFirstChar(GetParam().text), GetParam().expected);
}

// "1abc" stays as it is because a leading digit is not a delimiter, and "--a" shows repeated
// delimiters still capitalise the following letter.
INSTANTIATE_TEST_SUITE_P(Table, UpperFirstCharCases,
                         ::testing::Values(UpperCase{"hELLO wORLD", "Hello World"},
                                           UpperCase{"a|b!c\"d#e$f%g&h/i(j)k=l{m}n[o]p?q'r+s*t-u_v.w,x;y:z<a>b",
                                                     "A|B!C\"D#E$F%G&H/I(J)K=L{M}N[O]P?Q'R+S*T-U_V.W,X;Y:Z<A>B"},
                                           UpperCase{"x\xC2\xB0y\xC2\xBFz\xC2\xA1w", "X\xC2\xB0Y\xC2\xBFZ\xC2\xA1W"},
                                           UpperCase{"\xC3\xA1"
                                                     "bc",
                                                     "\xC3\xA1"
                                                     "Bc"},  // the trail byte A1 of á is a delimiter
                                           UpperCase{"1abc", "1abc"}, UpperCase{"x@y~z", "X@y~z"},
                                           UpperCase{"end-", "End-"}, UpperCase{"--a", "--A"}, UpperCase{"", ""}));

// Matching is exact: case, a trailing space or an unknown name all yield an empty optional, and so
// does the empty string.
TEST(RecogniseKey, ComparesNamesExactly) {
    EXPECT_EQ(RecogniseKey("variable"), RecognisedKey::Variable);
    EXPECT_EQ(RecogniseKey("valueConverters"), RecognisedKey::ValueConverters);
    for (const char* other : {"Variable", "datatype", "ModbusAddress", "modbusAddress ", "description", ""}) {
        EXPECT_FALSE(RecogniseKey(other).has_value()) << other;
    }
}

}  // namespace
}  // namespace zorvan
