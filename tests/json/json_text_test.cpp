// Tests the JSON text that is written: string escapes, members, indents and empty objects.
#include <gtest/gtest.h>

#include "json/json_text.h"

namespace zorvan {
namespace {

// Each case pairs the raw input bytes with the whole quoted JSON text that AppendJsonString must
// append, quotes included.
struct EscapeCase {
    std::string text;
    const char* expected;
};

class JsonStringCases : public ::testing::TestWithParam<EscapeCase> {};

// out starts empty, so the comparison covers the complete appended text, opening and closing
// quotes included.
TEST_P(JsonStringCases, EscapesQuotesBackslashesAndControlBytes) {
    std::string out;
    AppendJsonString(out, GetParam().text);
    EXPECT_EQ(out, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, JsonStringCases,
    ::testing::Values(EscapeCase{"", "\"\""}, EscapeCase{"plain / text", "\"plain / text\""},
                      EscapeCase{"a\"b\\c", "\"a\\\"b\\\\c\""}, EscapeCase{"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
                      EscapeCase{"\x01\x0B\x1B\x1F", "\"\\u0001\\u000B\\u001B\\u001F\""},
                      EscapeCase{std::string("a\0b", 3), "\"a\\u0000b\""},
                      EscapeCase{"\x7F caf\xC3\xA9 \xF0\x9F\x98\x80", "\"\x7F caf\xC3\xA9 \xF0\x9F\x98\x80\""}));

// Members appear in the order they were first placed, and each nesting level adds one tab. The
// last member of an object has no comma after it. A member that is placed but never set writes as
// "{ }".
TEST(JsonText, WritesMembersOnePerLineIndentedByTabs) {
    JsonTree tree;
    tree.SetString(tree.Place(tree.Root(), {"a"}), "x");
    tree.Place(tree.Root(), {"empty"});
    // SetNumberText keeps the given text and writes it without quotes, as the expected 1 shows.
    tree.SetNumberText(tree.Place(tree.Root(), {"nested", "n"}), "1");
    tree.SetNull(tree.Place(tree.Root(), {"nested", "z"}));
    tree.SetBoolean(tree.Place(tree.Root(), {"b"}), false);
    const std::string expected =
        "{\n"
        "\t\"a\": \"x\",\n"
        "\t\"empty\": { },\n"
        "\t\"nested\": {\n"
        "\t\t\"n\": 1,\n"
        "\t\t\"z\": null\n"
        "\t},\n"
        "\t\"b\": false\n"
        "}";
    EXPECT_EQ(JsonText(tree, tree.Root()), expected);
    // JsonTextSize must equal the length of the written text exactly, so the two functions have to
    // agree on every byte.
    EXPECT_EQ(JsonTextSize(tree, tree.Root()), expected.size());
}

TEST(JsonText, EmptyRootIsASpaceBetweenBraces) {
    JsonTree tree;
    // The empty root uses the same "{ }" form as an empty member: three bytes with no line break.
    EXPECT_EQ(JsonText(tree, tree.Root()), "{ }");
    EXPECT_EQ(JsonTextSize(tree, tree.Root()), 3u);
}

TEST(JsonText, EscapesMemberNamesLikeValues) {
    JsonTree tree;
    // The name holds a quote and a tab, and the value is a single NUL byte given by its length, so
    // names go through the same escaping as string values.
    tree.SetString(tree.Place(tree.Root(), {"q\"\t"}), std::string_view("\0", 1));
    const std::string expected = "{\n\t\"q\\\"\\t\": \"\\u0000\"\n}";
    EXPECT_EQ(JsonText(tree, tree.Root()), expected);
    EXPECT_EQ(JsonTextSize(tree, tree.Root()), expected.size());
}

}  // namespace
}  // namespace zorvan
