// Tests which numbers are blanked as too large for the parser to hold.
#include "json/large_numbers.h"

#include <gtest/gtest.h>

#include <string>

namespace zorvan {
namespace {

// The test joins before, number and after into one text, and the name labels the instance through
// the lambda at the end of the table.
struct NumberCase {
    const char* name;
    std::string before;
    std::string number;  ///< the token looked at
    std::string after;
    bool rewritten;  ///< whether the token becomes "0" and blanks
};

class LargeNumbers : public ::testing::TestWithParam<NumberCase> {};

// The expected text keeps its length: the token becomes "0" followed by one space per remaining
// character, so a 20-character token turns into "0" and 19 spaces. Everything after the token
// keeps its offset. The return value counts the tokens rewritten, which is 1 or 0 here.
TEST_P(LargeNumbers, OnlyWellFormedNumbersTooLargeToHoldBecomeZero) {
    const NumberCase& c = GetParam();
    std::string text = c.before + c.number + c.after;
    const std::string expected = c.rewritten ? c.before + "0" + std::string(c.number.size() - 1, ' ') + c.after : text;
    EXPECT_EQ(BlankNumbersTooLargeToHold(text.data(), text.size()), c.rewritten ? 1u : 0u);
    EXPECT_EQ(text, expected);
}

constexpr bool kRewritten = true;
constexpr bool kKept = false;

// 18446744073709551615 (2^64−1) and −9223372036854775808 (−2^63) are kept, and one step beyond
// either is rewritten. A long fraction without an exponent is kept, while a value past the double
// range is rewritten, with or without a fraction. An exponent that underflows is kept. Digits
// inside strings are ignored, and an escaped quote neither ends nor starts a string. Malformed
// tokens are kept as they are: a leading zero, a trailing point, a letter touching either side, or
// a number before a colon.
INSTANTIATE_TEST_SUITE_P(
    Table, LargeNumbers,
    ::testing::Values(
        NumberCase{"Beyond64Bits", "{\"a\": ", "18446744073709551616", "}", kRewritten},
        NumberCase{"NegativeBeyond64Bits", "[", "-9223372036854775809", "]", kRewritten},
        NumberCase{"BeyondTheDoubleRange", "[", "1.8e308", ",1]", kRewritten},
        NumberCase{"ExponentBeyondTheDoubleRange", "[ ", "-1E+400", " ]", kRewritten},
        NumberCase{"WithFractionBeyondTheDoubleRange", "[", "123456789012345678901234567890.5e300", "]", kRewritten},
        NumberCase{"AloneInTheText", "", "123456789012345678901234567890", "", kRewritten},
        NumberCase{"AfterAStringWithAnEscapedQuote", "[\"a\\\" 1\",", "99999999999999999999", "]", kRewritten},
        NumberCase{"LargestUnsignedFits", "[", "18446744073709551615", "]", kKept},
        NumberCase{"SmallestSignedFits", "[", "-9223372036854775808", "]", kKept},
        NumberCase{"LongFractionFits", "[", "123456789012345678901234567890.5", "]", kKept},
        NumberCase{"TinyExponentFits", "[", "1e-400", "]", kKept},
        NumberCase{"InAString", "[\"", "18446744073709551616", "\"]", kKept},
        NumberCase{"InAStringAfterAnEscapedQuote", "[\"\\\" ", "18446744073709551616", "\"]", kKept},
        NumberCase{"LeadingZero", "[", "018446744073709551616", "]", kKept},
        NumberCase{"NoDigitAfterThePoint", "[", "18446744073709551616.", "]", kKept},
        NumberCase{"GluedToALetter", "[", "18446744073709551616", "x]", kKept},
        NumberCase{"AfterALetter", "[x", "18446744073709551616", "]", kKept},
        NumberCase{"BeforeAColon", "{", "18446744073709551616", ": 1}", kKept}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zorvan
