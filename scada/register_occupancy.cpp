// The registers the tags so far read, to tell when a tag reads part of another's.
#include "register_occupancy.h"

namespace zorvan {

std::vector<RegisterOccupancy::Occupant> RegisterOccupancy::OverlapsOf(const RegisterSpan& span,
                                                                       const std::string& place) {
    auto& starts = byKind_[static_cast<std::size_t>(span.kind)];
    std::vector<Occupant> overlaps;
    const std::uint32_t lowest = span.first > kWidestTag ? span.first - kWidestTag + 1 : 0;
    for (auto it = starts.lower_bound(lowest); it != starts.end() && it->first <= span.Last(); ++it) {
        if (it->first != span.first && it->second.span.Last() >= span.first) overlaps.push_back(it->second);
    }
    // One span per start, the widest, keeps the look-up short however many tags share a start.
    const auto [at, added] = starts.try_emplace(span.first, Occupant{span, place});
    if (!added && at->second.span.Last() < span.Last()) at->second = {span, place};
    return overlaps;
}

}  // namespace zorvan
