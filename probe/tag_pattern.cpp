// Shell-style patterns that pick the tags a probe reads (--tags).
#include "tag_pattern.h"

#include <optional>

namespace zorvan {
namespace {

/// Whether `byte` is in the set that starts at `pattern[0] == '['`; the
/// length of the set's text goes to `length`. nullopt when the set has no "]".
std::optional<bool> InSet(std::string_view pattern, char byte, std::size_t& length) {
    std::size_t i = 1;
    const bool negated = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
    if (negated) ++i;
    bool found = false;
    bool first = true;
    for (; i < pattern.size(); ++i) {
        if (pattern[i] == ']' && !first) {
            length = i + 1;
            return found != negated;
        }
        first = false;
        if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
            found = found || (pattern[i] <= byte && byte <= pattern[i + 2]);
            i += 2;
        } else {
            found = found || pattern[i] == byte;
        }
    }
    return std::nullopt;
}

}  // namespace

bool MatchesPattern(std::string_view name, std::string_view pattern) {
    // Iterative matching with one saved "*" position: linear in most cases,
    // and never exponential however many stars the pattern holds.
    std::size_t n = 0;
    std::size_t p = 0;
    std::size_t starPattern = std::string_view::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        bool advanced = false;
        if (p < pattern.size()) {
            const char c = pattern[p];
            std::size_t length = 1;
            if (c == '*') {
                starPattern = p++;
                starName = n;
                continue;
            }
            bool matches = false;
            if (c == '?') {
                matches = true;
            } else if (c == '[') {
                const auto inSet = InSet(pattern.substr(p), name[n], length);
                matches = inSet ? *inSet : name[n] == '[';
                if (!inSet) length = 1;
            } else if (c == '\\' && p + 1 < pattern.size()) {
                matches = pattern[p + 1] == name[n];
                length = 2;
            } else {
                matches = c == name[n];
            }
            if (matches) {
                p += length;
                ++n;
                advanced = true;
            }
        }
        if (!advanced) {
            if (starPattern == std::string_view::npos) return false;
            p = starPattern + 1;
            n = ++starName;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace zorvan
