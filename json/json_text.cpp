// Writing a JSON tree and strings as text, byte for byte as the import file holds them.
#include "json_text.h"

namespace zorvan {
namespace {

constexpr char kUpperHex[] = "0123456789ABCDEF";

/// The escape of byte `c`, or an empty view when it is written as it is.
std::string_view ShortEscape(unsigned char c) {
    switch (c) {
        case '"': return "\\\"";
        case '\\': return "\\\\";
        case 8: return "\\b";
        case 9: return "\\t";
        case 10: return "\\n";
        case 12: return "\\f";
        case 13: return "\\r";
        default: return {};
    }
}

// Bytes from 127 up are not escaped, so UTF-8 sequences are written unchanged.
bool NeedsEscape(unsigned char c) { return c < 32 || c == '"' || c == '\\'; }

std::size_t JsonStringSize(std::string_view text) {
    std::size_t size = 2;
    for (unsigned char c : text) {
        if (!NeedsEscape(c)) {
            ++size;
        } else {
            const auto escape = ShortEscape(c);
            size += escape.empty() ? 6 : escape.size();
        }
    }
    return size;
}

/// Writes a node and its members; `depth` is the number of TABs before it.
class TextWriter {
public:
    TextWriter(const JsonTree& tree, std::string& out) : tree_(tree), out_(out) {}

    // The depth is written as TABs first, and `named` is true only for an object's members.
    // Numbers, booleans and null reach the default case and are written as their stored text.
    void Write(JsonTree::NodeId node, std::size_t depth, bool named) {
        out_.append(depth, '\t');
        if (named) {
            AppendJsonString(out_, tree_.Name(node));
            out_ += ": ";
        }
        switch (tree_.Kind(node)) {
            case JsonKind::Object: return WriteContainer(node, depth, '{', '}');
            case JsonKind::Array: return WriteContainer(node, depth, '[', ']');
            case JsonKind::String: return AppendJsonString(out_, tree_.Value(node));
            default: out_ += tree_.Value(node);
        }
    }

private:
    void WriteContainer(JsonTree::NodeId node, std::size_t depth, char open, char close) {
        out_ += open;
        JsonTree::NodeId child = tree_.FirstChild(node);
        // An empty container is written as the open bracket, one space and the close bracket.
        // Otherwise each child goes on its own line one TAB deeper, with a comma after every child
        // but the last, and the close bracket is indented back to this node's depth.
        if (child == JsonTree::kNone) {
            out_ += ' ';
        } else {
            const bool named = tree_.Kind(node) == JsonKind::Object;
            out_ += '\n';
            for (; child != JsonTree::kNone; child = tree_.NextSibling(child)) {
                Write(child, depth + 1, named);
                if (tree_.NextSibling(child) != JsonTree::kNone) out_ += ',';
                out_ += '\n';
            }
            out_.append(depth, '\t');
        }
        out_ += close;
    }

    const JsonTree& tree_;
    std::string& out_;
};

// Mirrors Write and WriteContainer step by step, so that JsonText can reserve the exact size. An
// object at depth 0 holding "a": 1 counts 2 brackets + 1 LF + 0 indent, then 1 TAB + 3 for "a" + 2
// for ": " + 1 digit + 1 LF, 11 in all.
std::size_t NodeTextSize(const JsonTree& tree, JsonTree::NodeId node, std::size_t depth, bool named) {
    std::size_t size = depth + (named ? JsonStringSize(tree.Name(node)) + 2 : 0);
    switch (tree.Kind(node)) {
        case JsonKind::Object:
        case JsonKind::Array: {
            size += 2;
            JsonTree::NodeId child = tree.FirstChild(node);
            if (child == JsonTree::kNone) return size + 1;
            const bool namedChildren = tree.Kind(node) == JsonKind::Object;
            size += 1 + depth;  // LF after the opening bracket, indent before the closing one
            for (; child != JsonTree::kNone; child = tree.NextSibling(child)) {
                size += NodeTextSize(tree, child, depth + 1, namedChildren) + 1;
                if (tree.NextSibling(child) != JsonTree::kNone) ++size;
            }
            return size;
        }
        case JsonKind::String: return size + JsonStringSize(tree.Value(node));
        default: return size + tree.Value(node).size();
    }
}

}  // namespace

// Plain bytes are copied in runs: plainStart marks the first byte after the last escape, and the
// run before each escaped byte is appended ahead of its escape.
void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    std::size_t plainStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!NeedsEscape(c)) continue;
        out.append(text.substr(plainStart, i - plainStart));
        const auto escape = ShortEscape(c);
        if (!escape.empty()) {
            out += escape;
        } else {
            out += "\\u00";
            out += kUpperHex[c >> 4];
            out += kUpperHex[c & 0x0F];
        }
        plainStart = i + 1;
    }
    out.append(text.substr(plainStart));
    out += '"';
}

std::string JsonString(std::string_view text) {
    std::string out;
    AppendJsonString(out, text);
    return out;
}

void AppendJsonText(std::string& out, const JsonTree& tree, JsonTree::NodeId node) {
    // The node is written at depth 0 and without its name, even when it is a member.
    TextWriter(tree, out).Write(node, 0, false);
}

std::string JsonText(const JsonTree& tree, JsonTree::NodeId node) {
    std::string out;
    out.reserve(JsonTextSize(tree, node));
    AppendJsonText(out, tree, node);
    return out;
}

std::size_t JsonTextSize(const JsonTree& tree, JsonTree::NodeId node) { return NodeTextSize(tree, node, 0, false); }

}  // namespace zorvan
