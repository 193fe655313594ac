// Tests how a file's text becomes the memo's lines.
#include <gtest/gtest.h>

#include "app/memo_text.h"

namespace zorvan {
namespace {

// One row of the table: the bytes a file holds and the text the memo must show for them.
struct MemoCase {
    std::string file;
    std::string memo;
};

class MemoTextCases : public ::testing::TestWithParam<MemoCase> {};

// The whole test is one comparison: MemoText applied to the file's bytes must give exactly the
// expected memo text.
TEST_P(MemoTextCases, SplitsAtEveryKindOfLineBreak) { EXPECT_EQ(MemoText(GetParam().file), GetParam().memo); }

// The two byte strings built with an explicit length keep their embedded NUL bytes, where the
// one-argument std::string constructor would stop at the first NUL.
INSTANTIATE_TEST_SUITE_P(Table, MemoTextCases,
                         ::testing::Values(MemoCase{"", ""},
                                           MemoCase{"[\r\n{\n\t\"a\": 1\n}\r\n]\r\n", "[\n{\n\t\"a\": 1\n}\n]"},
                                           MemoCase{"a\rb\nc\r\nd", "a\nb\nc\nd"}, MemoCase{"a\n\n", "a\n"},
                                           MemoCase{"\xEF\xBB\xBFx\r\n", "x"},
                                           MemoCase{std::string("\xFF\xFE"
                                                                "a\0\r\0\n\0\xE9\0=\xD8\0\xDE",
                                                                14),
                                                    "a\n\xC3\xA9\xF0\x9F\x98\x80"},
                                           MemoCase{std::string("\xFE\xFF\0h\0i", 6), "hi"}));

}  // namespace
}  // namespace zorvan
