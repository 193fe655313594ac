// The "did you mean" hint: the known name nearest to one mistyped.
#pragma once

#include <string_view>
#include <vector>

namespace zorvan {

/// The candidate closest to `text` for a "did you mean" hint: both are
/// compared with ASCII letters lower-cased and everything but letters and
/// digits left out ("Int32_Le" matches "Int32LE"), by edit distance; ties go
/// to the earlier candidate. Empty when there are no candidates.
std::string_view NearestName(std::string_view text, const std::vector<std::string_view>& candidates);

}  // namespace zorvan
