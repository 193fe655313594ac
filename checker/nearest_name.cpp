// The "did you mean" hint: the known name nearest to one mistyped.
#include "nearest_name.h"

#include <algorithm>
#include <numeric>
#include <string>

#include "platform/text_basics.h"

namespace zorvan {
namespace {

/// Letters and digits only, letters lower-cased.
std::string Folded(std::string_view text) {
    // For example, "Int32_Le" becomes "int32le".
    std::string folded;
    for (char c : text) {
        if (IsAsciiLetter(c) || (c >= '0' && c <= '9')) folded += ToLowerAscii(c);
    }
    return folded;
}

/// Levenshtein distance with one row of the table.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    // row[j] holds the distance from the first i characters of a to the first j of b; it starts as
    // 0..|b|, the distances from an empty a.
    std::vector<std::size_t> row(b.size() + 1);
    std::iota(row.begin(), row.end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // diagonal keeps the previous row's value at j-1 before it is overwritten.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            const std::size_t replace = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
            // Takes the cheapest of deletion, insertion and substitution; "kitten" against
            // "sitting" ends at 3.
            row[j] = std::min({above + 1, row[j - 1] + 1, replace});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

std::string_view NearestName(std::string_view text, const std::vector<std::string_view>& candidates) {
    const std::string folded = Folded(text);
    std::string_view nearest;
    std::size_t best = 0;
    for (std::string_view candidate : candidates) {
        const std::size_t distance = EditDistance(folded, Folded(candidate));
        // The strict < keeps the earlier candidate on a tie; the returned view points into the
        // candidate, not into the folded copy.
        if (nearest.empty() || distance < best) {
            nearest = candidate;
            best = distance;
        }
    }
    return nearest;
}

}  // namespace zorvan
