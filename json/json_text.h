// Writing a JSON tree and strings as text, byte for byte as the import file holds them.
#pragma once

#include <string>
#include <string_view>

#include "json_tree.h"

namespace zorvan {

/// Appends `text` as a JSON string: quotes, \" \\ \b \t \n \f \r, \u00XX
/// (upper-case hex) for the other bytes below 32 (zero included); every
/// other byte as it is.
void AppendJsonString(std::string& out, std::string_view text);

/// `text` written as a JSON string, as AppendJsonString writes it.
std::string JsonString(std::string_view text);

/// The text form of `node` written with an empty indent: members one per
/// line, indented by TABs, separated by "," LF; empty containers as { } and [ ].
std::string JsonText(const JsonTree& tree, JsonTree::NodeId node);

/// Appends the text form of `node` to `out`.
void AppendJsonText(std::string& out, const JsonTree& tree, JsonTree::NodeId node);

/// The exact number of bytes AppendJsonText adds for `node`.
std::size_t JsonTextSize(const JsonTree& tree, JsonTree::NodeId node);

}  // namespace zorvan
