// An ordered JSON tree built by path, small enough for millions of nodes.
#include "json_tree.h"

#include <functional>
#include <limits>
#include <stdexcept>

#include "platform/large_buffer.h"

namespace zorvan {

/// Open-addressing hash set of member nodes, keyed by their names in the
/// tree. Each slot keeps part of its name's hash, so that probing rarely has
/// to look at a node, and growing never hashes a name again.
class JsonTree::MemberIndex {
public:
    // The slot count starts at 64 and only ever doubles, so it stays a power of two and Mask() is
    // one less than it.
    explicit MemberIndex(const JsonTree& tree) : tree_(tree), slots_(64) {}

    static std::size_t Hash(std::string_view name) { return std::hash<std::string_view>{}(name); }

    // Uses linear probing from the hash's low bits. The loop always ends because Insert keeps at
    // least half the slots empty. The stored 32-bit tag is compared before the name, so most
    // mismatches never read the tree's texts.
    NodeId Find(std::string_view name, std::size_t hash) const {
        const auto tag = static_cast<std::uint32_t>(hash);
        for (std::size_t i = hash & Mask();; i = (i + 1) & Mask()) {
            const Slot& slot = slots_[i];
            if (slot.node == kNone || (slot.hash == tag && tree_.Name(slot.node) == name)) return slot.node;
        }
    }

    void Insert(NodeId member, std::size_t hash) {
        // Keeps the table at most half full: with 64 slots, the 33rd insert ((32 + 1) * 2 = 66 >
        // 64) first grows it to 128. Insert does not check whether the name is already present, so
        // callers call Find first.
        if ((count_ + 1) * 2 > slots_.size()) Grow();
        Put({member, static_cast<std::uint32_t>(hash)}, hash);
        ++count_;
    }

private:
    struct Slot {
        NodeId node = kNone;
        std::uint32_t hash = 0;
    };

    std::size_t Mask() const { return slots_.size() - 1; }

    // Takes the first empty slot on the probe path. Slots are never emptied, so no probe chain is
    // ever broken.
    void Put(Slot entry, std::size_t hash) {
        std::size_t i = hash & Mask();
        while (slots_[i].node != kNone) i = (i + 1) & Mask();
        slots_[i] = entry;
    }

    void Grow() {
        // The table is a power of two no larger than 2^32, so the low 32 bits kept in a slot place it.
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        for (const Slot& entry : old) {
            if (entry.node != kNone) Put(entry, entry.hash);
        }
    }

    const JsonTree& tree_;
    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

namespace {
// Below this many members a linear scan is faster than hashing.
constexpr std::uint32_t kIndexThreshold = 16;
}  // namespace

// Node 0 is the root, and a default Node is an object with no members.
JsonTree::JsonTree() { nodes_.emplace_back(); }

JsonTree::~JsonTree() = default;

void JsonTree::Reserve(std::size_t nodes, std::size_t textBytes) {
    nodes_.reserve(nodes_.size() + nodes);
    texts_.reserve(texts_.size() + textBytes);
    AdviseLargeBuffer(nodes_.data(), nodes_.capacity() * sizeof(Node));
    AdviseLargeBuffer(texts_.data(), texts_.capacity());
}

JsonTree::TextRef JsonTree::Store(std::string_view text) {
    // Offsets and lengths are 32-bit, so the texts together may hold at most 2^32 - 1 bytes. The
    // check comes before appending, so a throw leaves texts_ unchanged. Texts are only ever added:
    // a replaced value leaves its old bytes behind.
    if (texts_.size() + text.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("the device tree exceeds 4 GiB of text");
    }
    const TextRef ref{static_cast<std::uint32_t>(texts_.size()), static_cast<std::uint32_t>(text.size())};
    texts_.append(text);
    return ref;
}

JsonTree::NodeId JsonTree::ScanMembers(NodeId object, std::string_view name) const {
    for (NodeId child = nodes_[object].firstChild; child != kNone; child = nodes_[child].nextSibling) {
        if (Name(child) == name) return child;
    }
    return kNone;
}

JsonTree::NodeId JsonTree::FindMember(NodeId object, std::string_view name) const {
    if (nodes_[object].kind != JsonKind::Object) return kNone;
    const auto index = indexes_.find(object);
    return index == indexes_.end() ? ScanMembers(object, name) : index->second->Find(name, MemberIndex::Hash(name));
}

JsonTree::NodeId JsonTree::AppendMember(NodeId object, std::string_view name) {
    // kNone is the largest NodeId, so every real id must stay below it.
    if (nodes_.size() >= kNone) throw std::length_error("the device tree has too many nodes");
    const auto id = static_cast<NodeId>(nodes_.size());
    Node member;
    member.name = Store(name);
    nodes_.push_back(member);
    // The parent is looked up only after push_back, which may move the nodes. Keeping lastChild
    // lets a member be appended without walking its siblings.
    Node& parent = nodes_[object];
    if (parent.lastChild == kNone) {
        parent.firstChild = id;
    } else {
        nodes_[parent.lastChild].nextSibling = id;
    }
    parent.lastChild = id;
    ++parent.childCount;
    return id;
}

void JsonTree::BuildIndex(NodeId object) {
    auto built = std::make_unique<MemberIndex>(*this);
    for (NodeId child = nodes_[object].firstChild; child != kNone; child = nodes_[child].nextSibling) {
        built->Insert(child, MemberIndex::Hash(Name(child)));
    }
    indexes_.emplace(object, std::move(built));
}

JsonTree::NodeId JsonTree::PlaceMember(NodeId object, std::string_view name) {
    // Any non-object, an array included, is turned into an empty object, and its former members
    // are dropped.
    if (nodes_[object].kind != JsonKind::Object) {
        // A scalar on the way becomes an object again, as placing expects.
        SetScalar(object, JsonKind::Object, {});
    }
    const auto index = indexes_.find(object);
    if (index == indexes_.end()) {
        const NodeId found = ScanMembers(object, name);
        if (found != kNone) return found;
        const NodeId added = AppendMember(object, name);
        // The index is built when the 17th member is added; from then on the indexed branch below
        // keeps it current.
        if (nodes_[object].childCount > kIndexThreshold) BuildIndex(object);
        return added;
    }
    const std::size_t hash = MemberIndex::Hash(name);
    const NodeId found = index->second->Find(name, hash);
    if (found != kNone) return found;
    const NodeId added = AppendMember(object, name);
    // The new member goes into the index as well; otherwise later lookups would miss it and append
    // a duplicate.
    index->second->Insert(added, hash);
    return added;
}

JsonTree::NodeId JsonTree::Place(NodeId from, std::initializer_list<std::string_view> names) {
    NodeId node = from;
    for (std::string_view name : names) node = PlaceMember(node, name);
    return node;
}

void JsonTree::SetScalar(NodeId node, JsonKind kind, std::string_view text) {
    Node& n = nodes_[node];
    n.kind = kind;
    // An empty text stores no bytes, and the default TextRef reads back as an empty view.
    n.value = text.empty() ? TextRef{} : Store(text);
    // The former members stay in the arrays but are no longer reachable.
    n.firstChild = n.lastChild = kNone;
    n.childCount = 0;
    // The dropped members must leave the index too, or FindMember and PlaceMember would still find
    // them.
    indexes_.erase(node);
}

void JsonTree::SetString(NodeId node, std::string_view text) { SetScalar(node, JsonKind::String, text); }
void JsonTree::SetNumberText(NodeId node, std::string_view text) { SetScalar(node, JsonKind::Number, text); }
// Booleans and null keep their JSON literal as text, which JsonText writes as it is and CopyNode
// compares with "true".
void JsonTree::SetBoolean(NodeId node, bool value) { SetScalar(node, JsonKind::Boolean, value ? "true" : "false"); }
void JsonTree::SetNull(NodeId node) { SetScalar(node, JsonKind::Null, "null"); }
void JsonTree::SetObject(NodeId node) { SetScalar(node, JsonKind::Object, {}); }
void JsonTree::SetArray(NodeId node) { SetScalar(node, JsonKind::Array, {}); }

JsonTree::NodeId JsonTree::AppendElement(NodeId array) {
    if (nodes_[array].kind != JsonKind::Array) SetArray(array);
    // Elements have an empty name and start as empty objects.
    return AppendMember(array, {});
}

std::optional<std::string> StringMemberValue(const JsonTree& tree, JsonTree::NodeId object, std::string_view name) {
    const JsonTree::NodeId member = tree.FindMember(object, name);
    if (member == JsonTree::kNone || tree.Kind(member) != JsonKind::String) return std::nullopt;
    // Returns a copy, since later stores may reallocate texts_ and leave a view dangling.
    return std::string(tree.Value(member));
}

void CopyNode(const JsonTree& source, JsonTree::NodeId from, JsonTree& target, JsonTree::NodeId to) {
    // The target node is reset first, so whatever it held is replaced rather than merged. Members
    // are placed by name, so a name repeated in the source ends up as one member holding the last
    // copied value.
    switch (source.Kind(from)) {
        case JsonKind::String: return target.SetString(to, source.Value(from));
        case JsonKind::Number: return target.SetNumberText(to, source.Value(from));
        case JsonKind::Boolean: return target.SetBoolean(to, source.Value(from) == "true");
        case JsonKind::Null: return target.SetNull(to);
        case JsonKind::Object:
            target.SetObject(to);
            for (auto child = source.FirstChild(from); child != JsonTree::kNone; child = source.NextSibling(child)) {
                CopyNode(source, child, target, target.PlaceMember(to, source.Name(child)));
            }
            return;
        case JsonKind::Array:
            target.SetArray(to);
            for (auto child = source.FirstChild(from); child != JsonTree::kNone; child = source.NextSibling(child)) {
                CopyNode(source, child, target, target.AppendElement(to));
            }
            return;
    }
}

}  // namespace zorvan
