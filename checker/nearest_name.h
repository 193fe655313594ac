// The "did you mean" hint: the known name nearest to one mistyped.
#pragma once

#include <string_view>
#include <vector>

namespace zorvan {

/// The candidate closest to `text` for a "did you mean" hint: both are
/// compared with ASCII letters lower-cased and everything but letters and
/// digits left out ("Int32_Le" matches "Int32LE"), by the typing mistakes
/// between them (a swapped pair of letters is one: "unit16" is "UInt16");
/// ties go to the earlier candidate. Only a candidate within one mistake per
/// three letters (at least one), or that begins the other or is begun by it,
/// counts: empty when none does, and for an empty `text`.
std::string_view NearestName(std::string_view text, const std::vector<std::string_view>& candidates);

}  // namespace zorvan
