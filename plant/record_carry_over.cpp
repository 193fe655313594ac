// Laying a conversion over the earlier record of its device, so that a re-import keeps the SCADA's settings.
#include "record_carry_over.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>

#include "json/json_text.h"
#include "scada/scada_types.h"

namespace zorvan {
namespace {

using NodeId = JsonTree::NodeId;

// Device members whose value comes from the built record. If the built record lacks one, it is
// dropped rather than kept from the earlier record, and a differing value is never reported as a
// kept setting. "tags" is matched before this list in DeviceCarryOver::Write.
constexpr std::array<std::string_view, 4> kDeviceOwnMembers{"id", "name", "type", "tags"};
// Members of a device's "property" whose value comes from the built record, with the same
// drop-when-absent rule as the device members.
constexpr std::array<std::string_view, 2> kPropertyOwnMembers{"slaveid", "address"};
// Tag members taken from the built tag. An earlier value of these never survives, even when the
// built tag lacks the member.
constexpr std::array<std::string_view, 4> kTagOwnMembers{"id", "name", "address", "memaddress"};

/// The tag settings a report names first, in this order.
constexpr std::array<std::string_view, 6> kTagSettingsFirst{"logging", "scale",    "decimals",
                                                            "divisor", "deadband", "description"};

// Linear search; every list it is given holds at most six names.
template <std::size_t N>
bool IsOneOf(std::string_view name, const std::array<std::string_view, N>& names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// True only for a non-empty run of ASCII digits: "502" is true; "" and "50a" are false.
bool IsDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

/// Whether member `member` of `earlier` holds a value that `built`'s object
/// `object` does not: built has no such member, or another value.
bool Differs(const JsonTree& earlier, NodeId member, const JsonTree& built, NodeId object) {
    // A missing `object` means built holds nothing, so every earlier member differs. Equality
    // needs the same kind and the same JsonText rendering, so 1 and "1" differ.
    const NodeId same = object == JsonTree::kNone ? JsonTree::kNone : built.FindMember(object, earlier.Name(member));
    return same == JsonTree::kNone || built.Kind(same) != earlier.Kind(member) ||
           JsonText(built, same) != JsonText(earlier, member);
}

/// Copies member `member` of `source` into `object` of `target` under its own name.
void CopyMember(const JsonTree& source, NodeId member, JsonTree& target, NodeId object) {
    CopyNode(source, member, target, target.PlaceMember(object, source.Name(member)));
}

/// Copies the member `name` of `source`'s `object` into `target`'s `to`, if there is one.
void CopyMemberNamed(const JsonTree& source, NodeId object, std::string_view name, JsonTree& target, NodeId to) {
    // When `source` lacks the member, nothing is written, so the member is absent from the output.
    const NodeId member = source.FindMember(object, name);
    if (member != JsonTree::kNone) CopyMember(source, member, target, to);
}

/// Copies the members of `built`'s `object` that `earlier`'s `over` lacks, in their order.
void CopyMembersOnlyBuiltHas(const JsonTree& built, NodeId object, const JsonTree& earlier, NodeId over,
                             JsonTree& target, NodeId to) {
    // Appends in built's order after whatever the caller has already placed, so members new to the
    // conversion trail the earlier ones.
    for (NodeId member = built.FirstChild(object); member != JsonTree::kNone; member = built.NextSibling(member)) {
        if (earlier.FindMember(over, built.Name(member)) == JsonTree::kNone) CopyMember(built, member, target, to);
    }
}

// Keeps the first-seen order and drops repeats, so one label appears once per list, even when two
// fields map to it.
void AddLabel(std::vector<std::string>& labels, std::string label) {
    if (std::find(labels.begin(), labels.end(), label) == labels.end()) labels.push_back(std::move(label));
}

/// The tag records of an earlier device by their "id", whether its "tags" is an object or an array.
std::unordered_map<std::string, NodeId> EarlierTagsById(const JsonTree& earlier) {
    std::unordered_map<std::string, NodeId> byId;
    const NodeId tags = earlier.FindMember(earlier.Root(), "tags");
    if (tags == JsonTree::kNone) return byId;
    // Entries that are not objects, or that lack a string "id", cannot be matched and are skipped.
    // For a repeated id, emplace keeps the first record.
    for (NodeId tag = earlier.FirstChild(tags); tag != JsonTree::kNone; tag = earlier.NextSibling(tag)) {
        if (earlier.Kind(tag) != JsonKind::Object) continue;
        if (auto id = StringMemberValue(earlier, tag, "id")) byId.emplace(std::move(*id), tag);
    }
    return byId;
}

/// Lays one tag of the conversion over the earlier tag with its id.
class TagCarryOver {
public:
    // Holds references to both trees, which must outlive this object.
    TagCarryOver(const JsonTree& built, NodeId tag, const JsonTree& earlier, NodeId over)
        : built_(built), tag_(tag), earlier_(earlier), over_(over) {}

    /// Writes the tag into `to` and notes in `said` what it kept.
    void Write(JsonTree& target, NodeId to, CarriedSettings& said) {
        target.SetObject(to);
        // The name used in reports: the built tag's "name", else its "id", else an empty string.
        const std::string name = StringMemberValue(built_, tag_, "name")
                                     .value_or(StringMemberValue(built_, tag_, "id").value_or(std::string()));
        std::optional<ChangedType> changed;
        std::vector<std::string> settings;
        // Walks the earlier tag's members so the output keeps their order, with each value taken
        // from the appropriate side.
        for (NodeId member = earlier_.FirstChild(over_); member != JsonTree::kNone;
             member = earlier_.NextSibling(member)) {
            const std::string_view field = earlier_.Name(member);
            if (IsOneOf(field, kTagOwnMembers)) {
                CopyMemberNamed(built_, tag_, field, target, to);
            } else if (field == "type") {
                changed = WriteType(member, name, target, to, said);
            } else {
                // Keeps the SCADA's value. It is reported as a setting only when the built tag
                // lacks the member or holds another value; e.g. an earlier "daq" with no built
                // "daq" adds "logging".
                CopyMember(earlier_, member, target, to);
                if (Differs(earlier_, member, built_, tag_)) AddLabel(settings, SettingLabel(field));
            }
        }
        CopyMembersOnlyBuiltHas(built_, tag_, earlier_, over_, target, to);
        // A changed type carries the labels of everything this tag kept, so the report can say
        // what came over onto the new type.
        if (changed) {
            changed->settings = settings;
            said.typesChanged.push_back(std::move(*changed));
        }
        // A tag that keeps nothing adds to no count.
        if (settings.empty()) return;
        ++said.tagsWithSettings;
        // The counts accumulate across every tag written with this `said`. A label seen first is
        // appended with 0 and then incremented, so five tags keeping "daq" give {"logging", 5}.
        for (const std::string& label : settings) {
            auto counted = std::find_if(said.tagSettings.begin(), said.tagSettings.end(),
                                        [&](const SettingCount& count) { return count.label == label; });
            if (counted == said.tagSettings.end())
                counted = said.tagSettings.insert(said.tagSettings.end(), {label, 0});
            ++counted->tags;
        }
    }

private:
    /// Writes the type: the earlier one when it differs only in order,
    /// else the conversion's. Returns the change of type to report, if any.
    std::optional<ChangedType> WriteType(NodeId earlierType, const std::string& name, JsonTree& target, NodeId to,
                                         CarriedSettings& said) {
        // If either side lacks a string "type", the built type is written (or nothing, if it is
        // absent) and no change is reported.
        const auto exported = StringMemberValue(built_, tag_, "type");
        const auto before = StringMemberValue(earlier_, over_, "type");
        // E.g. earlier "Float32MLE" against built "Float32": when SameValueOtherOrder accepts the
        // pair, the earlier text stays and is listed in typesKept.
        if (exported && before && SameValueOtherOrder(*before, *exported)) {
            CopyMember(earlier_, earlierType, target, to);
            said.typesKept.push_back({name, *before, *exported});
            return std::nullopt;
        }
        CopyMemberNamed(built_, tag_, "type", target, to);
        // A change is reported only when both sides are strings and differ. Equal strings fall
        // here too and are written from built with nothing reported.
        if (exported && before && *exported != *before) return ChangedType{name, *before, *exported, {}};
        return std::nullopt;
    }

    const JsonTree& built_;
    NodeId tag_;
    const JsonTree& earlier_;
    NodeId over_;
};

/// Lays the conversion's device record over the earlier one.
class DeviceCarryOver {
public:
    // The earlier tag index is built once here, and every WriteTags call on this object looks tags
    // up in it.
    DeviceCarryOver(const JsonTree& built, const JsonTree& earlier, CarriedSettings& said)
        : built_(built), earlier_(earlier), said_(said), earlierTags_(EarlierTagsById(earlier)) {}

    std::unique_ptr<JsonTree> Write() {
        auto out = std::make_unique<JsonTree>();
        const NodeId root = out->Root();
        const NodeId builtRoot = built_.Root();
        // The first pass walks the earlier root, so the output keeps the earlier member order with
        // each value resolved in place.
        for (NodeId member = earlier_.FirstChild(earlier_.Root()); member != JsonTree::kNone;
             member = earlier_.NextSibling(member)) {
            const std::string_view field = earlier_.Name(member);
            const NodeId builtMember = built_.FindMember(builtRoot, field);
            // When built has no "tags", the earlier tags are dropped entirely rather than kept.
            if (field == "tags") {
                if (builtMember != JsonTree::kNone) WriteTags(builtMember, *out, out->PlaceMember(root, field));
            } else if (IsOneOf(field, kDeviceOwnMembers)) {
                if (builtMember != JsonTree::kNone) CopyMember(built_, builtMember, *out, root);
            } else if (field == "property" && builtMember != JsonTree::kNone) {
                // An earlier "property" that is no object holds nothing of the SCADA's to keep.
                if (earlier_.Kind(member) == JsonKind::Object) {
                    WriteProperty(member, builtMember, *out, out->PlaceMember(root, field));
                } else {
                    // A non-object earlier "property" is replaced whole by the built one, and
                    // nothing is reported.
                    CopyMember(built_, builtMember, *out, root);
                }
            } else {
                // Covers every other member, and also "property" when built has none; then the
                // earlier property stays whole and is reported under the label "property".
                CopyMember(earlier_, member, *out, root);
                if (Differs(earlier_, member, built_, builtRoot)) AddLabel(said_.device, SettingLabel(field));
            }
        }
        // The second pass appends the members only built has, in built's order.
        for (NodeId member = built_.FirstChild(builtRoot); member != JsonTree::kNone;
             member = built_.NextSibling(member)) {
            if (earlier_.FindMember(earlier_.Root(), built_.Name(member)) != JsonTree::kNone) continue;
            if (built_.Name(member) == "tags") {
                // With no earlier "tags", the index is empty, so each tag is copied exactly as
                // built.
                WriteTags(member, *out, out->PlaceMember(root, "tags"));
            } else {
                CopyMember(built_, member, *out, root);
            }
        }
        return out;
    }

private:
    void WriteProperty(NodeId earlier, NodeId built, JsonTree& target, NodeId to) {
        target.SetObject(to);
        for (NodeId member = earlier_.FirstChild(earlier); member != JsonTree::kNone;
             member = earlier_.NextSibling(member)) {
            const std::string_view field = earlier_.Name(member);
            // "address" is tested first because whether it is kept depends on KeepsEarlierAddress,
            // not on ownership alone.
            if (field == "address") {
                WriteAddress(member, built, target, to);
            } else if (IsOneOf(field, kPropertyOwnMembers)) {
                CopyMemberNamed(built_, built, field, target, to);
            } else {
                CopyMember(earlier_, member, target, to);
                if (Differs(earlier_, member, built_, built)) AddLabel(said_.device, SettingLabel(field));
            }
        }
        // Property members new to the conversion follow the earlier ones.
        CopyMembersOnlyBuiltHas(built_, built, earlier_, earlier, target, to);
    }

    void WriteAddress(NodeId earlier, NodeId builtProperty, JsonTree& target, NodeId to) {
        const auto typed = StringMemberValue(built_, builtProperty, "address");
        const bool keep =
            typed && earlier_.Kind(earlier) == JsonKind::String && KeepsEarlierAddress(*typed, earlier_.Value(earlier));
        // When the earlier address is not kept, built's "address" is written if present, of any
        // kind; otherwise the member is dropped.
        if (!keep) return CopyMemberNamed(built_, builtProperty, "address", target, to);
        CopyMember(earlier_, earlier, target, to);
        if (earlier_.Value(earlier) != *typed) AddLabel(said_.device, "port");
    }

    // The output "tags" takes built's member names and built's order. Earlier tags that built
    // lacks are simply never written.
    void WriteTags(NodeId builtTags, JsonTree& target, NodeId to) {
        target.SetObject(to);
        for (NodeId tag = built_.FirstChild(builtTags); tag != JsonTree::kNone; tag = built_.NextSibling(tag)) {
            const NodeId copy = target.PlaceMember(to, built_.Name(tag));
            const auto id = StringMemberValue(built_, tag, "id");
            // A built tag without a string "id" cannot match, so it is treated as new.
            const auto earlier = id ? earlierTags_.find(*id) : earlierTags_.end();
            if (earlier == earlierTags_.end()) {
                CopyNode(built_, tag, target, copy);
            } else {
                TagCarryOver(built_, tag, earlier_, earlier->second).Write(target, copy, said_);
            }
        }
        // The settings a report names first lead, in their order; the rest follow as met.
        std::stable_sort(said_.tagSettings.begin(), said_.tagSettings.end(),
                         [](const SettingCount& a, const SettingCount& b) { return Rank(a.label) < Rank(b.label); });
    }

    // The position in kTagSettingsFirst, or 6 for any other label. E.g. "scale" ranks 1 and "FC16"
    // ranks 6, so the stable sort keeps the other labels in the order they were met.
    static std::size_t Rank(std::string_view label) {
        return static_cast<std::size_t>(std::find(kTagSettingsFirst.begin(), kTagSettingsFirst.end(), label) -
                                        kTagSettingsFirst.begin());
    }

    const JsonTree& built_;
    const JsonTree& earlier_;
    CarriedSettings& said_;
    std::unordered_map<std::string, NodeId> earlierTags_;
};

}  // namespace

// Maps the raw member names to the words a report uses; any unlisted name is returned unchanged.
std::string SettingLabel(std::string_view name) {
    if (name == "daq") return "logging";
    if (name == "format") return "decimals";
    if (name == "forceFC16") return "FC16";
    return std::string(name);
}

// E.g. typed "plc" and earlier "plc:502" is true. "plc:" is false because at least one digit must
// follow, "plc2:502" is false because the character after the prefix must be ':', and an empty
// typed address matches only an empty earlier one.
bool KeepsEarlierAddress(std::string_view typed, std::string_view earlier) {
    if (earlier == typed) return true;
    return !typed.empty() && earlier.size() > typed.size() + 1 && earlier.substr(0, typed.size()) == typed &&
           earlier[typed.size()] == ':' && IsDigits(earlier.substr(typed.size() + 1));
}

// `said` is only appended to, never cleared, so one CarriedSettings passed over several calls
// accumulates across them.
std::unique_ptr<JsonTree> CarryOver(const JsonTree& built, const JsonTree& earlier, CarriedSettings& said) {
    return DeviceCarryOver(built, earlier, said).Write();
}

}  // namespace zorvan
