// Tests the import file's default name and the system clock it is stamped by.
#include <gtest/gtest.h>

#include "conversion/output_path.h"

namespace zorvan {
namespace {

// An export path, the minute to stamp and the full output path expected.
struct PathCase {
    const char* exportPath;
    LocalMinute now;
    const char* expected;
};

class DefaultOutputPathCases : public ::testing::TestWithParam<PathCase> {};

TEST_P(DefaultOutputPathCases, KeepsTheFolderAndStampsTheMinute) {
    EXPECT_EQ(DefaultOutputPath(GetParam().exportPath, GetParam().now), GetParam().expected);
}

// The name is devicescada, then year, month, day, hour and minute zero-padded to twelve digits,
// then .JSON. The folder kept is everything up to the last "/", "\" or ":". So "a/b\\c:d/e.json"
// keeps "a/b\\c:d/" and "D:rio8.json" keeps "D:", while an export without a folder, or an empty
// one, gives the bare name.
INSTANTIATE_TEST_SUITE_P(
    Table, DefaultOutputPathCases,
    ::testing::Values(
        PathCase{"C:\\Exports\\rio8-export.json", {2024, 6, 15, 14, 30}, "C:\\Exports\\devicescada202406151430.JSON"},
        PathCase{"/home/eng/rio8.json", {2025, 1, 2, 3, 4}, "/home/eng/devicescada202501020304.JSON"},
        PathCase{"rio8.json", {2024, 12, 31, 23, 59}, "devicescada202412312359.JSON"},
        PathCase{"", {2024, 6, 15, 0, 0}, "devicescada202406150000.JSON"},
        PathCase{"D:rio8.json", {2024, 6, 15, 9, 5}, "D:devicescada202406150905.JSON"},
        PathCase{"a/b\\c:d/e.json", {2024, 6, 15, 9, 5}, "a/b\\c:d/devicescada202406150905.JSON"},
        PathCase{"/exports/", {2024, 6, 15, 9, 5}, "/exports/devicescada202406150905.JSON"}));

// This reads the real clock, so only ranges can be checked, and the year is expected to be at
// least 2024.
TEST(SystemClock, TellsAPlausibleMinute) {
    const LocalMinute now = SystemClock().Now();
    EXPECT_GE(now.year, 2024);
    EXPECT_TRUE(now.month >= 1 && now.month <= 12);
    EXPECT_TRUE(now.hour >= 0 && now.hour <= 23);
    EXPECT_TRUE(now.minute >= 0 && now.minute <= 59);
}

}  // namespace
}  // namespace zorvan
