// Tests writing and reading numbers with the regional separators.
#include <gtest/gtest.h>

#include "conversion/number_text.h"

namespace zorvan {
namespace {

// Written as decimal separator first, then thousands, as the read cases below also use them.
const Separators kPoint{".", ","};
const Separators kSpain{",", "."};

// One value with its expected text in each notation.
struct TextCase {
    double value;
    const char* point;
    const char* spain;
};

class NumberTextCases : public ::testing::TestWithParam<TextCase> {};

// Across the table, no thousands separator is ever written, and -0 prints as 0. Values are rounded
// to fifteen significant digits, so 999999999999999.9 becomes 1E15 and 0.1 + 0.2 becomes 0.3.
// Exponent form, with an uppercase E and no plus sign or padding, begins at magnitude 1E15 and
// below 1E-5: 1e-6 prints as 1E-6, while 0.00001 stays in fixed notation.
TEST_P(NumberTextCases, WritesFifteenSignificantDigitsInTheRegionsNotation) {
    const TextCase& c = GetParam();
    EXPECT_EQ(NumberText(c.value, kPoint), c.point);
    EXPECT_EQ(NumberText(c.value, kSpain), c.spain);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NumberTextCases,
    ::testing::Values(TextCase{1000, "1000", "1000"}, TextCase{40002, "40002", "40002"}, TextCase{0, "0", "0"},
                      TextCase{-0.0, "0", "0"}, TextCase{-1, "-1", "-1"}, TextCase{0.5, "0.5", "0,5"},
                      TextCase{8.5, "8.5", "8,5"}, TextCase{1e15, "1E15", "1E15"}, TextCase{1e-6, "1E-6", "1E-6"},
                      TextCase{0.00001, "0.00001", "0,00001"}, TextCase{-0.000012345, "-0.000012345", "-0,000012345"},
                      TextCase{999999999999999, "999999999999999", "999999999999999"},
                      TextCase{999999999999999.9, "1E15", "1E15"}, TextCase{0.1 + 0.2, "0.3", "0,3"},
                      TextCase{1.0 / 3, "0.333333333333333", "0,333333333333333"},
                      TextCase{2.0 / 3, "0.666666666666667", "0,666666666666667"},
                      TextCase{123456789012345678.0, "1.23456789012346E17", "1,23456789012346E17"},
                      TextCase{1000000000000005.0, "1.00000000000001E15", "1,00000000000001E15"},  // a tie rounds up
                      TextCase{-2.5e-300, "-2.5E-300", "-2,5E-300"},
                      TextCase{1.7976931348623157e308, "1.79769313486232E308", "1,79769313486232E308"},
                      TextCase{123.456, "123.456", "123,456"}));

// An empty expected value means the text must be rejected.
struct ReadCase {
    const char* text;
    Separators separators;
    std::optional<double> expected;
};

class ReadNumberCases : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadNumberCases, ReadsOnlyWhatTheRegionalSettingsAllow) {
    // The presence check comes first as an ASSERT, so *c.expected is never read when it is empty.
    const ReadCase& c = GetParam();
    const auto read = ReadNumber(c.text, c.separators);
    ASSERT_EQ(read.has_value(), c.expected.has_value()) << "\"" << c.text << "\"";
    if (read) {
        EXPECT_DOUBLE_EQ(*read, *c.expected);
    }
}

// The table shows what reading accepts. Surrounding whitespace, a leading plus sign, a bare
// leading or trailing decimal separator, and underflow to 0 are all accepted. Overflow (1e400),
// hexadecimal, Inf, NaN, currency signs and any thousands separator in the text are rejected.
// Separators may be several bytes long, and the decimal and thousands strings may even be the
// same.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadNumberCases,
    ::testing::Values(ReadCase{"7", kPoint, 7}, ReadCase{"-1", kPoint, -1}, ReadCase{"+4", kPoint, 4},
                      ReadCase{"1e3", kPoint, 1000}, ReadCase{"1E+3", kPoint, 1000}, ReadCase{"2.5e-1", kPoint, 0.25},
                      ReadCase{"7.5", kPoint, 7.5}, ReadCase{" \t7\r\n", kPoint, 7}, ReadCase{".5", kPoint, 0.5},
                      ReadCase{"5.", kPoint, 5}, ReadCase{"1e-400", kPoint, 0}, ReadCase{"1,5", kPoint, std::nullopt},
                      ReadCase{"40,001", kPoint, std::nullopt}, ReadCase{"", kPoint, std::nullopt},
                      ReadCase{"   ", kPoint, std::nullopt}, ReadCase{"1 2", kPoint, std::nullopt},
                      ReadCase{"0x10", kPoint, std::nullopt}, ReadCase{"$10", kPoint, std::nullopt},
                      ReadCase{"n/a", kPoint, std::nullopt}, ReadCase{"1.2.3", kPoint, std::nullopt},
                      ReadCase{"-", kPoint, std::nullopt}, ReadCase{".", kPoint, std::nullopt},
                      ReadCase{"1e", kPoint, std::nullopt}, ReadCase{"e5", kPoint, std::nullopt},
                      ReadCase{"Inf", kPoint, std::nullopt}, ReadCase{"NaN", kPoint, std::nullopt},
                      ReadCase{"1e400", kPoint, std::nullopt}, ReadCase{"1,5", kSpain, 1.5},
                      ReadCase{"7,5", kSpain, 7.5}, ReadCase{"-1,25E-7", kSpain, -1.25e-7},
                      ReadCase{"7.5", kSpain, std::nullopt}, ReadCase{"1.000", kSpain, std::nullopt},
                      ReadCase{"1,5,0", kSpain, std::nullopt}, ReadCase{"2.5", Separators{".", "."}, 2.5},
                      ReadCase{"3\xC2\xB7"
                               "5",
                               Separators{"\xC2\xB7", "\xE2\x80\xAF"}, 3.5},
                      ReadCase{"1\xE2\x80\xAF"
                               "000",
                               Separators{",", "\xE2\x80\xAF"}, std::nullopt}));

// Exactly 255 bytes is accepted. The second text is 256 bytes of an ordinary number and is still
// rejected on length alone.
TEST(ReadNumber, RejectsTextsLongerThan255Bytes) {
    EXPECT_TRUE(ReadNumber(std::string(255, '1'), kPoint).has_value());
    EXPECT_FALSE(ReadNumber(std::string(254, '0') + "12", kPoint).has_value());
}

}  // namespace
}  // namespace zorvan
