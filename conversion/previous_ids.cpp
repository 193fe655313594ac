/*
 * Reads an earlier device-import file into device and tag records and lets devices built later
 * take over the ids those records held. ParsePreviousImport and ReadPreviousImport turn the JSON
 * into PreviousDevice values and throw PreviousImportError on any shape they do not accept. An
 * IdReuse made from those records is then given each built device through Apply. Apply matches the
 * device to a previous one by name, matches its tags in two passes through TagMatcher, and
 * rebuilds the tree with the chosen ids. handedOut_ lasts across all Apply calls, so no id is
 * handed out twice in a run, and each call adds one ReuseCount.
 */
#include "previous_ids.h"

#include <simdjson.h>

#include <system_error>
#include <unordered_map>

#include "file_system.h"
#include "json_text.h"

namespace zorvan {
namespace {

using simdjson::dom::element;

// A leading UTF-8 byte order mark is removed before parsing, so files saved with one still read.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Every parse failure message starts with this prefix, e.g. "the earlier import is not an array of
// device records: device [2] has no "id" text".
[[noreturn]] void Fail(const std::string& why) { throw PreviousImportError("the earlier import " + why); }

/// A record of the array that is not what a device or tag record must be.
[[noreturn]] void FailRecord(const std::string& why) { Fail("is not an array of device records: " + why); }

/// A field as text: a string's value, or an integer's digits; nullopt otherwise.
std::optional<std::string> FieldText(simdjson::dom::object record, std::string_view name) {
    element value;
    // A missing field gives nullopt. Integers are turned into digits, so a previous "address": 10
    // gives the text "10" and matches a built string "10". Floating-point numbers, booleans, null,
    // objects and arrays give nullopt.
    if (record[name].get(value)) return std::nullopt;
    std::string_view text;
    if (!value.get_string().get(text)) return std::string(text);
    std::int64_t signedNumber = 0;
    if (!value.get_int64().get(signedNumber)) return std::to_string(signedNumber);
    std::uint64_t unsignedNumber = 0;
    // This branch is reached only for integers above the int64 range.
    if (!value.get_uint64().get(unsignedNumber)) return std::to_string(unsignedNumber);
    return std::nullopt;
}

std::string RequiredId(simdjson::dom::object record, const std::string& what) {
    std::string_view id;
    // A missing id, a non-string id or an empty one all fail, so every record that is read has an
    // id.
    if (record["id"].get_string().get(id) || id.empty()) FailRecord(what + " has no \"id\" text");
    return std::string(id);
}

simdjson::dom::object RecordObject(element value, const std::string& what) {
    simdjson::dom::object record;
    if (value.get_object().get(record)) FailRecord(what + " is not an object");
    return record;
}

PreviousTag ReadTag(element value, const std::string& what) {
    const auto record = RecordObject(value, what);
    return {RequiredId(record, what),
            {FieldText(record, "name"), FieldText(record, "address"), FieldText(record, "memaddress")}};
}

std::vector<PreviousTag> ReadTags(simdjson::dom::object device, const std::string& what) {
    std::vector<PreviousTag> tags;
    element value;
    // Without "tags" the device has no tags, which is allowed. An object is read in member order;
    // its keys appear only in error messages, and each tag's id comes from its own "id" field.
    if (device["tags"].get(value)) return tags;
    simdjson::dom::object byKey;
    simdjson::dom::array inOrder;
    if (!value.get_object().get(byKey)) {
        for (auto field : byKey) tags.push_back(ReadTag(field.value, what + " tag " + JsonString(field.key)));
    } else if (!value.get_array().get(inOrder)) {
        std::size_t position = 0;
        for (element tag : inOrder) tags.push_back(ReadTag(tag, what + " tag [" + std::to_string(position++) + "]"));
    } else {
        FailRecord(what + " has \"tags\" that are neither an object nor an array");
    }
    return tags;
}

/// The identity of a tag as one text, for looking it up.
std::string IdentityKey(const TagIdentity& identity) {
    // Each present part is written as its length, ':' and its text, and an absent part as '-'.
    // Name "Run", address "1" and no memaddress give "3:Run1:1-". The lengths keep "ab"+"c"
    // ("2:ab1:c") apart from "a"+"bc" ("1:a2:bc"), and '-' keeps an absent part apart from an
    // empty one ("0:").
    std::string key;
    for (const auto* part : {&identity.name, &identity.address, &identity.memaddress}) {
        if (*part) {
            key += std::to_string((*part)->size()) + ':' + **part;
        } else {
            key += '-';
        }
    }
    return key;
}

std::optional<std::string> StringMember(const JsonTree& tree, JsonTree::NodeId object, std::string_view name) {
    const JsonTree::NodeId member = tree.FindMember(object, name);
    // Only string members count. A number-valued "address" in the built tree reads as absent.
    if (member == JsonTree::kNone || tree.Kind(member) != JsonKind::String) return std::nullopt;
    return std::string(tree.Value(member));
}

/// Copies the value of `from` in `source` onto `to` in `target`.
void CopyValue(const JsonTree& source, JsonTree::NodeId from, JsonTree& target, JsonTree::NodeId to) {
    switch (source.Kind(from)) {
        case JsonKind::String: return target.SetString(to, source.Value(from));
        case JsonKind::Number: return target.SetNumberText(to, source.Value(from));
        // A boolean's value text is compared with "true"; any other text is written as false.
        case JsonKind::Boolean: return target.SetBoolean(to, source.Value(from) == "true");
        case JsonKind::Null: return target.SetNull(to);
        case JsonKind::Object:
        case JsonKind::Array:  // a device tree is built by placing members and holds no arrays
            for (auto child = source.FirstChild(from); child != JsonTree::kNone; child = source.NextSibling(child)) {
                CopyValue(source, child, target, target.PlaceMember(to, source.Name(child)));
            }
    }
}

/// Picks, for each tag of a device, the previous tag whose id it takes.
class TagMatcher {
public:
    // Previous tags without a name are never indexed, so neither pass can match them. The index
    // vectors keep tag order, so among equal identities the earliest unclaimed tag wins.
    explicit TagMatcher(const PreviousDevice& device) : device_(device), claimed_(device.tags.size(), false) {
        for (std::size_t i = 0; i < device.tags.size(); ++i) {
            const TagIdentity& identity = device.tags[i].identity;
            if (!identity.name) continue;
            byIdentity_[IdentityKey(identity)].push_back(i);
            byName_[*identity.name].push_back(i);
        }
    }

    /// The id of an unclaimed previous tag with the same identity, claimed
    /// now, or nullopt. `free` tells whether an id may still be handed out.
    template <typename Free>
    std::optional<std::string> ClaimSame(const TagIdentity& identity, const Free& free) {
        if (!identity.name) return std::nullopt;
        const auto found = byIdentity_.find(IdentityKey(identity));
        if (found == byIdentity_.end()) return std::nullopt;
        // A candidate whose id another device or tag already took is skipped, and the next tag
        // with the same identity is tried.
        for (std::size_t i : found->second) {
            if (!claimed_[i] && free(device_.tags[i].id)) return Claim(i);
        }
        return std::nullopt;
    }

    /// The id of the only previous tag named like `identity`, if unclaimed.
    template <typename Free>
    std::optional<std::string> ClaimOnlyNamed(const TagIdentity& identity, const Free& free) {
        if (!identity.name) return std::nullopt;
        const auto found = byName_.find(*identity.name);
        // A name shared by two or more previous tags gives no match here, whatever their
        // addresses. A lone previous "Level" at address 10 passes its id to a built "Level" at 12.
        if (found == byName_.end() || found->second.size() != 1) return std::nullopt;
        const std::size_t i = found->second.front();
        if (claimed_[i] || !free(device_.tags[i].id)) return std::nullopt;
        return Claim(i);
    }

private:
    std::string Claim(std::size_t i) {
        claimed_[i] = true;
        return device_.tags[i].id;
    }

    const PreviousDevice& device_;
    std::vector<bool> claimed_;
    std::unordered_map<std::string, std::vector<std::size_t>> byIdentity_;
    std::unordered_map<std::string, std::vector<std::size_t>> byName_;
};

}  // namespace

std::vector<PreviousDevice> ParsePreviousImport(std::string_view bytes) {
    if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
    simdjson::dom::parser parser;
    element root;
    if (auto error = parser.parse(simdjson::padded_string(bytes)).get(root)) {
        Fail(std::string("is not valid JSON: ") + simdjson::error_message(error));
    }
    simdjson::dom::array records;
    if (root.get_array().get(records)) Fail("is not an array of device records");
    std::vector<PreviousDevice> devices;
    for (element value : records) {
        // devices.size() equals the position of the current record, because each earlier record
        // was pushed before this one was read.
        const std::string what = "device [" + std::to_string(devices.size()) + "]";
        const auto record = RecordObject(value, what);
        PreviousDevice device;
        device.id = RequiredId(record, what);
        std::string_view name;
        // A missing or non-string name leaves the device unnamed; unlike "id", it does not fail.
        if (!record["name"].get_string().get(name)) device.name = std::string(name);
        device.tags = ReadTags(record, what);
        devices.push_back(std::move(device));
    }
    return devices;
}

std::vector<PreviousDevice> ReadPreviousImport(const std::string& path) {
    std::string bytes;
    try {
        bytes = ReadRegularFile(path);
    } catch (const std::system_error& e) {
        // Read failures become PreviousImportError, so callers catch one type for unreadable and
        // malformed files alike.
        throw PreviousImportError("cannot read the earlier import \"" + path + "\": " + e.code().message());
    }
    return ParsePreviousImport(bytes);
}

IdReuse::IdReuse(std::vector<PreviousDevice> previous, std::size_t devicesInRun, IdSource& fresh)
    : previous_(std::move(previous)), devicesInRun_(devicesInRun), fresh_(fresh), deviceClaimed_(previous_.size()) {
    for (const auto& device : previous_) {
        previousIds_.insert(device.id);
        for (const auto& tag : device.tags) previousIds_.insert(tag.id);
    }
}

const PreviousDevice* IdReuse::MatchDevice(std::string_view name) {
    auto claim = [&](std::size_t i) -> const PreviousDevice* {
        // A device whose id is already handed out cannot be claimed, even when the name matches.
        if (deviceClaimed_[i] || handedOut_.contains(previous_[i].id)) return nullptr;
        deviceClaimed_[i] = true;
        return &previous_[i];
    };
    for (std::size_t i = 0; i < previous_.size(); ++i) {
        if (previous_[i].name == name) {
            if (const auto* device = claim(i)) return device;
        }
    }
    // If no name matches, a single previous device still passes its id to the single device of the
    // run, whatever its name.
    if (previous_.size() == 1 && devicesInRun_ == 1) return claim(0);
    return nullptr;
}

std::string IdReuse::Unclaimed(std::string id, std::string_view prefix) {
    while (previousIds_.contains(id) || handedOut_.contains(id)) id = std::string(prefix) + fresh_.NextShortId();
    handedOut_.insert(id);
    return id;
}

std::unique_ptr<JsonTree> IdReuse::Apply(std::unique_ptr<JsonTree> built) {
    const JsonTree& tree = *built;
    const JsonTree::NodeId root = tree.Root();
    ReuseCount count;
    count.deviceName = StringMember(tree, root, "name").value_or("");

    const PreviousDevice* previous = MatchDevice(count.deviceName);
    std::string deviceId;
    if (previous != nullptr) {
        deviceId = previous->id;
        // Recorded so that a later Unclaimed or tag claim cannot hand out this id again.
        handedOut_.insert(deviceId);
        count.deviceReused = true;
    } else {
        deviceId = Unclaimed(StringMember(tree, root, "id").value_or(""), "d_");
    }

    std::vector<JsonTree::NodeId> tags;
    std::vector<TagIdentity> identities;
    const JsonTree::NodeId tagsNode = tree.FindMember(root, "tags");
    if (tagsNode != JsonTree::kNone) {
        for (auto tag = tree.FirstChild(tagsNode); tag != JsonTree::kNone; tag = tree.NextSibling(tag)) {
            tags.push_back(tag);
            identities.push_back({StringMember(tree, tag, "name"), StringMember(tree, tag, "address"),
                                  StringMember(tree, tag, "memaddress")});
        }
    }

    std::vector<std::optional<std::string>> ids(tags.size());
    if (previous != nullptr) {
        TagMatcher matcher(*previous);
        const auto free = [this](const std::string& id) { return !handedOut_.contains(id); };
        const auto claimAll = [&](auto claim) {
            for (std::size_t i = 0; i < tags.size(); ++i) {
                if (ids[i]) continue;
                ids[i] = claim(identities[i]);
                // Each id is marked at once, so a later tag in the same pass, or in a later Apply,
                // cannot receive it.
                if (ids[i]) handedOut_.insert(*ids[i]);
            }
        };
        // Exact matches first, so that a tag that kept its name, address and
        // register is not robbed by a renamed or moved one.
        claimAll([&](const TagIdentity& identity) { return matcher.ClaimSame(identity, free); });
        // The name-only pass sees only tags that the exact pass left without an id.
        claimAll([&](const TagIdentity& identity) { return matcher.ClaimOnlyNamed(identity, free); });
    }
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (ids[i]) {
            ++count.tagsReused;
        } else {
            // An unmatched tag proposes its key in the built tree as its id.
            ids[i] = Unclaimed(std::string(tree.Name(tags[i])), "t_");
            ++count.tagsNew;
        }
    }

    auto rebuilt = std::make_unique<JsonTree>();
    // Root members are copied in their original order; only "id" and the tags member are
    // rewritten.
    for (auto member = tree.FirstChild(root); member != JsonTree::kNone; member = tree.NextSibling(member)) {
        const JsonTree::NodeId to = rebuilt->PlaceMember(rebuilt->Root(), tree.Name(member));
        if (member == tagsNode) {
            for (std::size_t i = 0; i < tags.size(); ++i) {
                // Each tag is re-keyed by its chosen id, and its "id" field is written with that
                // same id below, so key and field agree.
                const JsonTree::NodeId tag = rebuilt->PlaceMember(to, *ids[i]);
                for (auto field = tree.FirstChild(tags[i]); field != JsonTree::kNone; field = tree.NextSibling(field)) {
                    const JsonTree::NodeId target = rebuilt->PlaceMember(tag, tree.Name(field));
                    if (tree.Name(field) == "id") {
                        rebuilt->SetString(target, *ids[i]);
                    } else {
                        CopyValue(tree, field, *rebuilt, target);
                    }
                }
            }
        } else if (tree.Name(member) == "id") {
            // A built device without an "id" member gets none here, and deviceId is only recorded
            // in handedOut_.
            rebuilt->SetString(to, deviceId);
        } else {
            CopyValue(tree, member, *rebuilt, to);
        }
    }
    // One ReuseCount per Apply call, in call order.
    counts_.push_back(std::move(count));
    return rebuilt;
}

std::string ReuseCountLine(const ReuseCount& count) {
    // The result looks like: device "ZORVAN": id reused, tag ids: 2 reused, 1 new. The name is
    // written as a JSON string.
    std::string line = "device ";
    AppendJsonString(line, count.deviceName);
    line += count.deviceReused ? ": id reused" : ": id new";
    line += ", tag ids: " + std::to_string(count.tagsReused) + " reused, " + std::to_string(count.tagsNew) + " new";
    return line;
}

}  // namespace zorvan
