// Tests building the ordered JSON tree by path.
#include <gtest/gtest.h>

#include "json/json_text.h"
#include "json/json_tree.h"

namespace zorvan {
namespace {

// Walks the child list from FirstChild through NextSibling until kNone, so the names come back in
// the order the tree keeps them.
std::vector<std::string> MemberNames(const JsonTree& tree, JsonTree::NodeId object) {
    std::vector<std::string> names;
    for (auto child = tree.FirstChild(object); child != JsonTree::kNone; child = tree.NextSibling(child)) {
        names.emplace_back(tree.Name(child));
    }
    return names;
}

// The third call passes through the existing "property" object instead of adding a second one. Its
// new leaf "port" is never set, so it stays an empty object.
TEST(PlaceByPath, CreatesMissingNamesAsEmptyObjectsInOrder) {
    JsonTree tree;
    tree.Place(tree.Root(), {"property", "address"});
    tree.Place(tree.Root(), {"enabled"});
    tree.Place(tree.Root(), {"property", "port"});
    EXPECT_EQ(MemberNames(tree, tree.Root()), (std::vector<std::string>{"property", "enabled"}));
    const auto property = tree.FindMember(tree.Root(), "property");
    EXPECT_EQ(MemberNames(tree, property), (std::vector<std::string>{"address", "port"}));
    EXPECT_EQ(tree.Kind(tree.FindMember(property, "port")), JsonKind::Object);
}

// The third call finds "type" already present, so the member keeps its first position before
// "address" and only its value changes.
TEST(PlaceByPath, SettingAnExistingFieldOverwritesItInPlace) {
    JsonTree tree;
    tree.SetString(tree.Place(tree.Root(), {"type"}), "UInt32");
    tree.SetString(tree.Place(tree.Root(), {"address"}), "21");
    tree.SetString(tree.Place(tree.Root(), {"type"}), "Float32");
    EXPECT_EQ(MemberNames(tree, tree.Root()), (std::vector<std::string>{"type", "address"}));
    EXPECT_EQ(tree.Value(tree.FindMember(tree.Root(), "type")), "Float32");
}

// Place on a name that already exists returns that member. Setting a string on it then turns the
// empty object into a string, so no "{ }" is left in the text.
TEST(PlaceByPath, AValueReplacesAnObjectThatWasPlacedEarlier) {
    JsonTree tree;
    tree.Place(tree.Root(), {"address"});
    tree.SetString(tree.Place(tree.Root(), {"address"}), "1");
    EXPECT_EQ(JsonText(tree, tree.Root()), "{\n\t\"address\": \"1\"\n}");
}

// Every seventh name (0, 7, … 4998) is placed again and set to "y". Each of these must update the
// existing member rather than append one, so the count stays at 5000 and the order stays that of
// first insertion.
TEST(PlaceByPath, FindsEachOfManySiblingsByName) {
    JsonTree tree;
    constexpr int kCount = 5000;
    for (int i = 0; i < kCount; ++i)
        tree.SetString(tree.Place(tree.Root(), {"tags", "t_" + std::to_string(i), "id"}), "x");
    for (int i = 0; i < kCount; i += 7)
        tree.SetString(tree.Place(tree.Root(), {"tags", "t_" + std::to_string(i), "id"}), "y");
    const auto tags = tree.FindMember(tree.Root(), "tags");
    const auto names = MemberNames(tree, tags);
    ASSERT_EQ(names.size(), static_cast<std::size_t>(kCount));
    for (int i = 0; i < kCount; ++i) {
        ASSERT_EQ(names[i], "t_" + std::to_string(i));
        const auto id = tree.FindMember(tree.FindMember(tags, names[i]), "id");
        ASSERT_EQ(tree.Value(id), i % 7 == 0 ? "y" : "x");
    }
    // A name that was never placed gives kNone.
    EXPECT_EQ(tree.FindMember(tags, "t_missing"), JsonTree::kNone);
}

}  // namespace
}  // namespace zorvan
