// An ordered JSON tree built by path, small enough for millions of nodes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zorvan {

enum class JsonKind : std::uint8_t { Object, Array, Boolean, Null, Number, String };

/// An ordered JSON tree built by path. Members keep the order in which they
/// were created. Scalars hold their value as text: a string's raw bytes, or a
/// number, boolean or null as it is written. Nodes and texts live in flat
/// arrays so that a tree of millions of nodes stays small.
class JsonTree {
public:
    using NodeId = std::uint32_t;
    static constexpr NodeId kNone = 0xFFFFFFFFu;

    /// Creates a tree whose root is an empty object.
    JsonTree();
    ~JsonTree();
    JsonTree(const JsonTree&) = delete;
    JsonTree& operator=(const JsonTree&) = delete;

    NodeId Root() const { return 0; }

    /// Makes room for `nodes` more nodes and `textBytes` more bytes of names
    /// and values, so that a large tree grows without copying itself.
    void Reserve(std::size_t nodes, std::size_t textBytes);

    /// Follows `names` from `from`, member by member: takes the first member
    /// with exactly that name, or appends it as a new empty object. Returns
    /// the node the last name reaches.
    NodeId Place(NodeId from, std::initializer_list<std::string_view> names);
    NodeId PlaceMember(NodeId object, std::string_view name);

    /// Gives `node` a scalar value in place; it stops being a container and
    /// loses its members.
    void SetString(NodeId node, std::string_view text);
    void SetNumberText(NodeId node, std::string_view text);
    void SetBoolean(NodeId node, bool value);
    void SetNull(NodeId node);

    /// Makes `node` an empty object or an empty array in place.
    void SetObject(NodeId node);
    void SetArray(NodeId node);

    /// Appends an element to the array `array` and returns it; it stays an
    /// empty object until it is given a value.
    NodeId AppendElement(NodeId array);

    JsonKind Kind(NodeId node) const { return nodes_[node].kind; }
    std::string_view Name(NodeId node) const { return Text(nodes_[node].name); }
    std::string_view Value(NodeId node) const { return Text(nodes_[node].value); }
    NodeId FirstChild(NodeId node) const { return nodes_[node].firstChild; }
    NodeId NextSibling(NodeId node) const { return nodes_[node].nextSibling; }
    std::size_t NodeCount() const { return nodes_.size(); }

    /// The first member of `object` named `name`, or kNone.
    NodeId FindMember(NodeId object, std::string_view name) const;

private:
    struct TextRef {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };
    struct Node {
        TextRef name;
        TextRef value;
        NodeId firstChild = kNone;
        NodeId lastChild = kNone;
        NodeId nextSibling = kNone;
        std::uint32_t childCount = 0;
        JsonKind kind = JsonKind::Object;
    };
    class MemberIndex;

    std::string_view Text(TextRef ref) const { return {texts_.data() + ref.offset, ref.length}; }
    TextRef Store(std::string_view text);
    void SetScalar(NodeId node, JsonKind kind, std::string_view text);
    NodeId AppendMember(NodeId object, std::string_view name);
    void BuildIndex(NodeId object);
    NodeId ScanMembers(NodeId object, std::string_view name) const;

    std::vector<Node> nodes_;
    std::string texts_;
    // Objects with many members (the "tags" object) get a hash index so that
    // placing a member costs the same however many siblings it has.
    std::unordered_map<NodeId, std::unique_ptr<MemberIndex>> indexes_;
};

/// The value of the first member of `object` named `name` when that member
/// is a string; nullopt when there is no such member or it is not a string.
std::optional<std::string> StringMemberValue(const JsonTree& tree, JsonTree::NodeId object, std::string_view name);

/// Gives `to` of `target` the value of `from` of `source`: its scalar text,
/// or its members and elements in their order, at any depth.
void CopyNode(const JsonTree& source, JsonTree::NodeId from, JsonTree& target, JsonTree::NodeId to);

}  // namespace zorvan
