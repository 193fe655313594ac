/*
 * JsonTree keeps every node in one vector addressed by NodeId, with node 0 created at
 * construction, and all names and scalar texts in one string addressed by 32-bit offset and
 * length. An object's members form a list through firstChild and nextSibling, and lastChild lets
 * members be appended without walking the list. Once an object holds more than kIndexThreshold
 * members, a MemberIndex hash set is built for it in indexes_; AppendMember keeps it current and
 * SetScalar drops it. PlaceMember finds a member or appends it, turning a scalar into an empty
 * object first.
 */
#include "json_tree.h"

#include <functional>
#include <limits>
#include <stdexcept>

namespace zorvan {

/// Open-addressing hash set of member nodes, keyed by their names in the tree.
class JsonTree::MemberIndex {
public:
    // Starts with 64 empty slots; the size only ever doubles, so it stays a power of two and Mask
    // can replace a modulo.
    explicit MemberIndex(const JsonTree& tree) : tree_(tree), slots_(64, kNone) {}

    NodeId Find(std::string_view name) const {
        // Linear probing ends at the matching member or the first empty slot; the load limit in
        // Insert guarantees an empty slot exists.
        for (std::size_t i = Hash(name) & Mask();; i = (i + 1) & Mask()) {
            const NodeId candidate = slots_[i];
            if (candidate == kNone || tree_.Name(candidate) == name) return candidate;
        }
    }

    void Insert(NodeId member) {
        // Grows before an insert would fill more than half the slots: at 64 slots and 32 members,
        // (32 + 1) * 2 = 66 > 64, so the table becomes 128.
        if ((count_ + 1) * 2 > slots_.size()) Grow();
        Put(member);
        ++count_;
    }

private:
    static std::size_t Hash(std::string_view name) { return std::hash<std::string_view>{}(name); }
    std::size_t Mask() const { return slots_.size() - 1; }

    void Put(NodeId member) {
        std::size_t i = Hash(tree_.Name(member)) & Mask();
        while (slots_[i] != kNone) i = (i + 1) & Mask();
        slots_[i] = member;
    }

    void Grow() {
        std::vector<NodeId> old(slots_.size() * 2, kNone);
        // After the swap slots_ is the doubled empty table and old holds the previous slots for
        // rehashing.
        old.swap(slots_);
        for (NodeId member : old) {
            if (member != kNone) Put(member);
        }
    }

    // Names are read back through the tree, so the index stores only node ids; the tree owns each
    // index.
    const JsonTree& tree_;
    std::vector<NodeId> slots_;
    std::size_t count_ = 0;
};

namespace {
// Below this many members a linear scan is faster than hashing.
constexpr std::uint32_t kIndexThreshold = 16;
}  // namespace

JsonTree::JsonTree() { nodes_.emplace_back(); }

JsonTree::~JsonTree() = default;

void JsonTree::Reserve(std::size_t nodes, std::size_t textBytes) {
    // Adds to the current sizes, so the capacity covers this many more nodes and text bytes.
    nodes_.reserve(nodes_.size() + nodes);
    texts_.reserve(texts_.size() + textBytes);
}

JsonTree::TextRef JsonTree::Store(std::string_view text) {
    // Offsets and lengths are 32-bit, so the check runs before appending and the total text stays
    // within that range.
    if (texts_.size() + text.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("the device tree exceeds 4 GiB of text");
    }
    const TextRef ref{static_cast<std::uint32_t>(texts_.size()), static_cast<std::uint32_t>(text.size())};
    texts_.append(text);
    return ref;
}

JsonTree::NodeId JsonTree::ScanMembers(NodeId object, std::string_view name) const {
    // Scans in insertion order and returns the first member with the name.
    for (NodeId child = nodes_[object].firstChild; child != kNone; child = nodes_[child].nextSibling) {
        if (Name(child) == name) return child;
    }
    return kNone;
}

JsonTree::NodeId JsonTree::FindMember(NodeId object, std::string_view name) const {
    // Only objects have members; any other node returns kNone.
    if (nodes_[object].kind != JsonKind::Object) return kNone;
    const auto index = indexes_.find(object);
    return index == indexes_.end() ? ScanMembers(object, name) : index->second->Find(name);
}

JsonTree::NodeId JsonTree::AppendMember(NodeId object, std::string_view name) {
    // kNone is reserved to mean no node, so every real id must stay below it.
    if (nodes_.size() >= kNone) throw std::length_error("the device tree has too many nodes");
    const auto id = static_cast<NodeId>(nodes_.size());
    Node member;
    member.name = Store(name);
    nodes_.push_back(member);
    // The parent reference is taken only after push_back, which can move the nodes.
    Node& parent = nodes_[object];
    if (parent.lastChild == kNone) {
        parent.firstChild = id;
    } else {
        nodes_[parent.lastChild].nextSibling = id;
    }
    parent.lastChild = id;
    ++parent.childCount;

    auto index = indexes_.find(object);
    if (index != indexes_.end()) {
        index->second->Insert(id);
    } else if (parent.childCount > kIndexThreshold) {
        auto built = std::make_unique<MemberIndex>(*this);
        for (NodeId child = nodes_[object].firstChild; child != kNone; child = nodes_[child].nextSibling) {
            built->Insert(child);
        }
        indexes_.emplace(object, std::move(built));
    }
    return id;
}

JsonTree::NodeId JsonTree::PlaceMember(NodeId object, std::string_view name) {
    if (nodes_[object].kind != JsonKind::Object) {
        // A scalar on the way becomes an object again, as placing expects.
        SetScalar(object, JsonKind::Object, {});
    }
    const NodeId found = FindMember(object, name);
    return found != kNone ? found : AppendMember(object, name);
}

JsonTree::NodeId JsonTree::Place(NodeId from, std::initializer_list<std::string_view> names) {
    NodeId node = from;
    // Each name is found or created under the previous node, so Place(root, {"a", "b"}) yields
    // root.a.b, creating what is missing.
    for (std::string_view name : names) node = PlaceMember(node, name);
    return node;
}

void JsonTree::SetScalar(NodeId node, JsonKind kind, std::string_view text) {
    Node& n = nodes_[node];
    n.kind = kind;
    // Empty text stores nothing and leaves an empty reference.
    n.value = text.empty() ? TextRef{} : Store(text);
    // The former members stay in the arrays but are no longer reachable.
    n.firstChild = n.lastChild = kNone;
    n.childCount = 0;
    // The object's members are gone, so its index would be stale.
    indexes_.erase(node);
}

void JsonTree::SetString(NodeId node, std::string_view text) { SetScalar(node, JsonKind::String, text); }
void JsonTree::SetNumberText(NodeId node, std::string_view text) { SetScalar(node, JsonKind::Number, text); }
// Booleans and null are stored as their literal JSON text.
void JsonTree::SetBoolean(NodeId node, bool value) { SetScalar(node, JsonKind::Boolean, value ? "true" : "false"); }
void JsonTree::SetNull(NodeId node) { SetScalar(node, JsonKind::Null, "null"); }

}  // namespace zorvan

