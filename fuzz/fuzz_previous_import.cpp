// libFuzzer target: the input bytes are an earlier device-import file, read as
// --reuse-ids reads it and then uses it to give a small built device its ids.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

#include "json/json_tree.h"
#include "plant/id_reuse.h"
#include "plant/previous_import.h"
#include "plant/reuse_report.h"
#include "tests/support/recording_report.h"

namespace {

/// A device as a conversion builds it: a name, an id and three tags, two of
/// which share a name.
std::unique_ptr<zorvan::JsonTree> BuiltDevice() {
    auto tree = std::make_unique<zorvan::JsonTree>();
    const auto root = tree->Root();
    tree->SetString(tree->PlaceMember(root, "id"), "d_ffffffff-ffff0000");
    tree->SetString(tree->PlaceMember(root, "name"), "ZORVAN");
    const auto tags = tree->PlaceMember(root, "tags");
    const char* const rows[][3] = {{"Run", "1", "000000"}, {"Level", "10", "400000"}, {"Level", "11", "300000"}};
    int next = 1;
    for (const auto& row : rows) {
        const std::string id = "t_ffffffff-ffff000" + std::to_string(next++);
        const auto tag = tree->PlaceMember(tags, id);
        tree->SetString(tree->PlaceMember(tag, "id"), id);
        tree->SetString(tree->PlaceMember(tag, "name"), row[0]);
        tree->SetString(tree->PlaceMember(tag, "address"), row[1]);
        tree->SetString(tree->PlaceMember(tag, "memaddress"), row[2]);
    }
    return tree;
}

/// Every id the rebuilt device holds must be its own: the device's and each tag's.
void RequireDistinctIds(const zorvan::JsonTree& tree) {
    std::unordered_set<std::string> seen;
    const auto root = tree.Root();
    const auto id = zorvan::StringMemberValue(tree, root, "id");
    if (!id || !seen.insert(*id).second) std::abort();
    const auto tags = tree.FindMember(root, "tags");
    if (tags == zorvan::JsonTree::kNone) std::abort();
    std::size_t count = 0;
    for (auto tag = tree.FirstChild(tags); tag != zorvan::JsonTree::kNone; tag = tree.NextSibling(tag), ++count) {
        const auto tagId = zorvan::StringMemberValue(tree, tag, "id");
        if (!tagId || *tagId != tree.Name(tag) || !seen.insert(*tagId).second) std::abort();
    }
    if (count != 3) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zorvan::PreviousImport previous;
    try {
        previous = zorvan::ParsePreviousImport({reinterpret_cast<const char*>(data), size});
    } catch (const zorvan::PreviousImportError&) {
        return 0;
    }
    if (previous.records.size() != previous.devices.size()) std::abort();
    for (const auto& device : previous.devices) {
        if (device.id.empty()) std::abort();
        for (const auto& tag : device.tags) {
            if (tag.id.empty()) std::abort();
        }
    }
    zorvan::testing::ScriptedIds fresh;
    zorvan::IdReuse reuse(std::move(previous), 1, fresh);
    RequireDistinctIds(*reuse.Apply(BuiltDevice()));
    return 0;
}
