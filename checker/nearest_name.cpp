// The "did you mean" hint: the known name nearest to one mistyped.
#include "nearest_name.h"

#include <algorithm>
#include <string>

#include "platform/text_basics.h"

namespace zorvan {
namespace {

/// Letters and digits only, letters lower-cased.
std::string Folded(std::string_view text) {
    std::string folded;
    for (char c : text) {
        if (IsAsciiLetter(c) || (c >= '0' && c <= '9')) folded += ToLowerAscii(c);
    }
    return folded;
}

/// The number of typing mistakes between `a` and `b`: a letter missing, one
/// too many, a wrong one, or two neighbours swapped ("unit" for "uint"), each
/// one mistake (the optimal string alignment distance).
std::size_t TypingDistance(std::string_view a, std::string_view b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

/// Whether `candidate` is near enough to `text` to be what was meant: a few
/// mistakes for its length (one per three letters, at least one), or the
/// one the start of the other ("float" for "float32", "boolean" for "bool").
bool Near(const std::string& text, const std::string& candidate, std::size_t distance) {
    if (text.empty() || candidate.empty()) return false;
    if (distance <= std::max<std::size_t>(1, text.size() / 3)) return true;
    return candidate.starts_with(text) || text.starts_with(candidate);
}

}  // namespace

std::string_view NearestName(std::string_view text, const std::vector<std::string_view>& candidates) {
    const std::string folded = Folded(text);
    std::string_view nearest;
    std::size_t best = 0;
    for (std::string_view candidate : candidates) {
        const std::string other = Folded(candidate);
        const std::size_t distance = TypingDistance(folded, other);
        if (!Near(folded, other, distance)) continue;
        if (nearest.empty() || distance < best) {
            nearest = candidate;
            best = distance;
        }
    }
    return nearest;
}

}  // namespace zorvan
