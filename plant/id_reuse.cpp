// Keeping the ids of an earlier import, so that the SCADA's screens stay bound after a re-import.
#include "id_reuse.h"

#include <unordered_map>

#include "previous_import.h"

namespace zorvan {
namespace {

/// The identity of a tag as one text, for looking it up.
std::string IdentityKey(const TagIdentity& identity) {
    // Each part is prefixed with its length, so name "ab" with address "c" gives "2:ab1:c-", which
    // differs from name "a" with address "bc". A missing part, written as "-", differs from an
    // empty one, written as "0:".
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

/// Picks, for each tag of a device, the previous tag whose id it takes.
class TagMatcher {
public:
    // There is one claimed flag per previous tag. Tags without a name are not indexed, so no new
    // tag can ever take their ids.
    explicit TagMatcher(const ScadaDevice& device) : device_(device), claimed_(device.tags.size(), false) {
        for (std::size_t i = 0; i < device.tags.size(); ++i) {
            const TagIdentity& identity = device.tags[i].identity;
            if (!identity.name) continue;
            // Both indexes list tag positions in the previous file's order, which makes ClaimSame
            // prefer the earliest match.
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
        // The first previous tag that is still unclaimed and whose id has not been given out wins.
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
        // A name held by two or more previous tags, claimed ones included, is ambiguous and
        // matches nothing.
        if (found == byName_.end() || found->second.size() != 1) return std::nullopt;
        const std::size_t i = found->second.front();
        if (claimed_[i] || !free(device_.tags[i].id)) return std::nullopt;
        return Claim(i);
    }

private:
    // Claiming marks the tag so that later lookups in either index skip it.
    std::string Claim(std::size_t i) {
        claimed_[i] = true;
        return device_.tags[i].id;
    }

    // device_ refers to an element of IdReuse::previous_, which outlives the matcher because the
    // matcher is local to ClaimPreviousTagIds.
    const ScadaDevice& device_;
    std::vector<bool> claimed_;
    std::unordered_map<std::string, std::vector<std::size_t>> byIdentity_;
    std::unordered_map<std::string, std::vector<std::size_t>> byName_;
};

/// The tags of a built device tree, in order: their nodes, the ids they
/// were built with and what identifies each across conversions.
struct BuiltTags {
    // parent stays kNone when the root has no "tags" member, and then the three lists stay empty.
    JsonTree::NodeId parent = JsonTree::kNone;  ///< the "tags" object, if any
    std::vector<JsonTree::NodeId> nodes;
    std::vector<std::string> ids;
    std::vector<TagIdentity> identities;
};

BuiltTags CollectTags(const JsonTree& tree) {
    BuiltTags tags;
    tags.parent = tree.FindMember(tree.Root(), "tags");
    if (tags.parent == JsonTree::kNone) return tags;
    for (auto tag = tree.FirstChild(tags.parent); tag != JsonTree::kNone; tag = tree.NextSibling(tag)) {
        tags.nodes.push_back(tag);
        // Each tag's member key is taken as the id it was built with.
        tags.ids.emplace_back(tree.Name(tag));
        tags.identities.push_back({StringMemberValue(tree, tag, "name"), StringMemberValue(tree, tag, "address"),
                                   StringMemberValue(tree, tag, "memaddress")});
    }
    return tags;
}

/// Copies tag `from` of `source` into `to`, with `id` as its "id".
void CopyTagWithId(const JsonTree& source, JsonTree::NodeId from, JsonTree& target, JsonTree::NodeId to,
                   const std::string& id) {
    // Fields are copied in their order. Only an existing "id" field is overwritten; a tag without
    // one gets none.
    for (auto field = source.FirstChild(from); field != JsonTree::kNone; field = source.NextSibling(field)) {
        const JsonTree::NodeId copy = target.PlaceMember(to, source.Name(field));
        if (source.Name(field) == "id") {
            target.SetString(copy, id);
        } else {
            CopyNode(source, field, target, copy);
        }
    }
}

/// A copy of the device tree with `deviceId` as the device's "id" and each
/// tag keyed and identified by its entry of `tagIds`; member order is kept.
std::unique_ptr<JsonTree> RebuiltWithIds(const JsonTree& tree, const BuiltTags& tags, const std::string& deviceId,
                                         const std::vector<std::string>& tagIds) {
    auto rebuilt = std::make_unique<JsonTree>();
    const JsonTree::NodeId root = tree.Root();
    for (auto member = tree.FirstChild(root); member != JsonTree::kNone; member = tree.NextSibling(member)) {
        const JsonTree::NodeId to = rebuilt->PlaceMember(rebuilt->Root(), tree.Name(member));
        if (member == tags.parent) {
            for (std::size_t i = 0; i < tags.nodes.size(); ++i) {
                // The tag's member key and its "id" field both become the chosen id.
                CopyTagWithId(tree, tags.nodes[i], *rebuilt, rebuilt->PlaceMember(to, tagIds[i]), tagIds[i]);
            }
        } else if (tree.Name(member) == "id") {
            rebuilt->SetString(to, deviceId);
        } else {
            CopyNode(tree, member, *rebuilt, to);
        }
    }
    return rebuilt;
}

}  // namespace

// Members are initialised in declaration order, and deviceClaimed_ is sized from previous_, which
// is declared before it.
IdReuse::IdReuse(PreviousImport previous, std::size_t devicesInRun, IdSource& fresh)
    : previous_(std::move(previous.devices)),
      records_(std::move(previous.records)),
      devicesInRun_(devicesInRun),
      fresh_(fresh),
      deviceClaimed_(previous_.size()) {
    // Every earlier device and tag id is reserved, so a fresh id never lands on an id that is kept
    // for matching.
    for (const auto& device : previous_) {
        previousIds_.insert(device.id);
        for (const auto& tag : device.tags) previousIds_.insert(tag.id);
    }
}

const ScadaDevice* IdReuse::MatchDevice(std::string_view name) {
    auto claim = [&](std::size_t i) -> const ScadaDevice* {
        // A previous device whose id was already given out in this run, for example as another
        // device's kept id, cannot be claimed.
        if (deviceClaimed_[i] || handedOut_.contains(previous_[i].id)) return nullptr;
        deviceClaimed_[i] = true;
        return &previous_[i];
    };
    for (std::size_t i = 0; i < previous_.size(); ++i) {
        if (previous_[i].name == name) {
            if (const auto* device = claim(i)) return device;
        }
    }
    // This fallback runs only when no name matched. A lone device renamed between runs still keeps
    // its id.
    if (previous_.size() == 1 && devicesInRun_ == 1) return claim(0);
    return nullptr;
}

std::string IdReuse::Unclaimed(std::string id, std::string_view prefix) {
    while (previousIds_.contains(id) || handedOut_.contains(id)) id = std::string(prefix) + fresh_.NextShortId();
    handedOut_.insert(id);
    return id;
}

std::string IdReuse::DeviceId(const JsonTree& tree, const ScadaDevice* previous, ReuseCount& count) {
    // A device without an "id" member is treated as having an empty id, which then goes through
    // Unclaimed like any other.
    if (previous == nullptr) return Unclaimed(StringMemberValue(tree, tree.Root(), "id").value_or(""), "d_");
    // The device's id is recorded before its tags are given ids, so no tag can take it.
    handedOut_.insert(previous->id);
    count.deviceReused = true;
    return previous->id;
}

std::vector<std::optional<std::string>> IdReuse::ClaimPreviousTagIds(const ScadaDevice& previous,
                                                                     const std::vector<TagIdentity>& identities) {
    std::vector<std::optional<std::string>> ids(identities.size());
    TagMatcher matcher(previous);
    // The check uses handedOut_ only: previous ids are reserved for exactly this reuse, so
    // previousIds_ must not block them.
    const auto free = [this](const std::string& id) { return !handedOut_.contains(id); };
    const auto claimAll = [&](auto claim) {
        for (std::size_t i = 0; i < identities.size(); ++i) {
            if (ids[i]) continue;
            ids[i] = claim(identities[i]);
            // The id is recorded at once, so a later tag in the same pass cannot take it.
            if (ids[i]) handedOut_.insert(*ids[i]);
        }
    };
    // Exact matches first, so that a tag that kept its name, address and
    // register is not robbed by a renamed or moved one.
    claimAll([&](const TagIdentity& identity) { return matcher.ClaimSame(identity, free); });
    // This second pass sees only the tags that exact matching left without an id.
    claimAll([&](const TagIdentity& identity) { return matcher.ClaimOnlyNamed(identity, free); });
    return ids;
}

std::vector<std::string> IdReuse::WithFreshIds(std::vector<std::optional<std::string>> claimed,
                                               const std::vector<std::string>& builtIds, ReuseCount& count) {
    std::vector<std::string> ids;
    ids.reserve(claimed.size());
    for (std::size_t i = 0; i < claimed.size(); ++i) {
        if (claimed[i]) {
            ids.push_back(std::move(*claimed[i]));
            ++count.tagsReused;
        } else {
            // A tag that claimed nothing keeps its built id unless that id is reserved or taken.
            ids.push_back(Unclaimed(builtIds[i], "t_"));
            ++count.tagsNew;
        }
    }
    return ids;
}

void IdReuse::NoteGoneTags(const ScadaDevice& previous, ReuseCount& count) const {
    for (const auto& tag : previous.tags) {
        // This runs after WithFreshIds, so a previous tag whose id went to any new tag, whatever
        // the reason, is not counted as gone.
        if (!handedOut_.contains(tag.id)) count.tagsGone.push_back({tag.id, tag.identity.name});
    }
}

std::unique_ptr<JsonTree> IdReuse::Apply(std::unique_ptr<JsonTree> built) {
    const JsonTree& tree = *built;
    ReuseCount count;
    count.deviceName = StringMemberValue(tree, tree.Root(), "name").value_or("");
    // The steps must run in this order: the device is matched and its id fixed before its tags,
    // and the gone tags are noted only after every tag has an id.
    const ScadaDevice* previous = MatchDevice(count.deviceName);
    const std::string deviceId = DeviceId(tree, previous, count);

    const BuiltTags tags = CollectTags(tree);
    auto claimed = previous != nullptr ? ClaimPreviousTagIds(*previous, tags.identities)
                                       : std::vector<std::optional<std::string>>(tags.nodes.size());
    const std::vector<std::string> tagIds = WithFreshIds(std::move(claimed), tags.ids, count);
    if (previous != nullptr) NoteGoneTags(*previous, count);
    auto rebuilt = RebuiltWithIds(tree, tags, deviceId, tagIds);
    if (previous != nullptr) {
        // The matched device's position in previous_ indexes records_. The bounds check and the
        // null check let a device without a stored record pass without CarryOver.
        const auto place = static_cast<std::size_t>(previous - previous_.data());
        if (place < records_.size() && records_[place]) rebuilt = CarryOver(*rebuilt, *records_[place], count.settings);
    }
    // Each Apply call adds exactly one entry, which keeps Counts in step with the devices passed
    // through.
    counts_.push_back(std::move(count));
    return rebuilt;
}

std::vector<GoneTag> IdReuse::DevicesNotInRun() const {
    std::vector<GoneTag> devices;
    for (std::size_t i = 0; i < previous_.size(); ++i) {
        // Devices are listed in the earlier file's order, whether they went unmatched by name or
        // their ids were taken first.
        if (!deviceClaimed_[i]) devices.push_back({previous_[i].id, previous_[i].name});
    }
    return devices;
}

std::unique_ptr<IdReuse> IdReuseFromFile(const std::string& previousPath, std::size_t devicesInRun, IdSource& fresh) {
    // Any PreviousImportError from reading the file reaches the caller before an IdReuse exists.
    return std::make_unique<IdReuse>(ReadPreviousImport(previousPath), devicesInRun, fresh);
}

}  // namespace zorvan
