// Shell-style patterns that pick the tags a probe reads (--tags).
#pragma once

#include <string_view>

namespace zorvan {

/// Whether `name` matches the shell-style `pattern`, byte for byte and
/// case-sensitively: "*" stands for any run of bytes, "?" for one byte,
/// "[abc]", "[a-z]" and "[!a]" for one byte of (or not of) a set; "\"
/// takes the next byte as it is. A "[" without its "]" is a plain byte.
bool MatchesPattern(std::string_view name, std::string_view pattern);

}  // namespace zorvan
