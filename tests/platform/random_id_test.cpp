// Tests the short identifiers drawn from random GUIDs.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "conversion/short_id.h"

namespace zorvan {
namespace {

// The id is the GUID's first eight bytes in lower-case hex: four bytes, a hyphen, then four more.
// The last eight bytes do not appear.
TEST(ShortIdFromGuid, JoinsTheFirstThreeGroupsInLowerCase) {
    const Guid guid{0x1F, 0x3A, 0x9C, 0x2E, 0x77, 0xB0, 0x4E, 0x1D, 0xAB, 0xCD, 0, 1, 2, 3, 4, 5};
    EXPECT_EQ(ShortIdFromGuid(guid), "1f3a9c2e-77b04e1d");
}

TEST(MakeShortId, DrawsFreshVersionFourIdentifiers) {
    // Requires the thirteenth hex digit to be 4, the version digit of a version-4 GUID. All 20000
    // draws must also be distinct.
    const std::regex shape("[0-9a-f]{8}-[0-9a-f]{4}4[0-9a-f]{3}");
    std::set<std::string> seen;
    for (int i = 0; i < 20000; ++i) {
        const std::string id = MakeShortId();
        ASSERT_TRUE(std::regex_match(id, shape)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 20000u);
}

}  // namespace
}  // namespace zorvan
