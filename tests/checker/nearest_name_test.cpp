// Tests the "did you mean" hint's choice of the nearest name.
#include <gtest/gtest.h>

#include "checker/nearest_name.h"

namespace zorvan {
namespace {

// One table row: the text that was typed, and the candidate that NearestName is expected to pick
// for it.
struct NearestCase {
    const char* text;
    const char* nearest;
    friend void PrintTo(const NearestCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }
};

class Nearest : public ::testing::TestWithParam<NearestCase> {};

// Every row is checked against the same six candidates. "COIL!" reaching "coil" and "Int32_Le"
// reaching "Int32LE" show that case and punctuation are folded away before any edits are counted.
TEST_P(Nearest, FoldsCaseAndPunctuationThenCountsEdits) {
    const std::vector<std::string_view> candidates{"Int32", "Int32LE", "UInt32", "Float32", "Float64", "coil"};
    EXPECT_EQ(NearestName(GetParam().text, candidates), GetParam().nearest);
}

// "Float" is two edits from both Float32 and Float64, so the earlier candidate wins. "" reaches
// "coil" because four insertions beat the five needed for "Int32".
INSTANTIATE_TEST_SUITE_P(Names, Nearest,
                         ::testing::Values(NearestCase{"Int32_Le", "Int32LE"}, NearestCase{"int32", "Int32"},
                                           NearestCase{"Uint32", "UInt32"}, NearestCase{"Flaot64", "Float64"},
                                           NearestCase{"Float", "Float32"},  // a tie goes to the earlier candidate
                                           NearestCase{"COIL!", "coil"}, NearestCase{"", "coil"}));

TEST(Nearest, NoCandidatesGiveNothing) { EXPECT_EQ(NearestName("x", {}), ""); }

}  // namespace
}  // namespace zorvan
