// Grouping tags into as few Modbus read requests as the protocol's limits allow.
#include "request_plan.h"

#include <algorithm>
#include <numeric>

namespace zorvan {
namespace {

// The largest count one request of this kind may cover: kMaxBitsPerRequest when HoldsBits says the
// kind holds bits, kMaxRegistersPerRequest otherwise.
std::uint32_t MaxCount(RegisterKind kind) { return HoldsBits(kind) ? kMaxBitsPerRequest : kMaxRegistersPerRequest; }

}  // namespace

std::vector<PlannedRequest> PlanRequests(const std::vector<TagSpan>& spans) {
    // Indexes are sorted instead of the spans, so that each request's tags can name the caller's
    // own positions in `spans`.
    std::vector<std::size_t> order(spans.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Stable, so spans of the same kind and start keep their input order within their request.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (spans[a].kind != spans[b].kind) return spans[a].kind < spans[b].kind;
        return spans[a].start < spans[b].start;
    });

    std::vector<PlannedRequest> requests;
    // Held in 32 bits because start + count may reach 65536, one past the last 16-bit address.
    std::uint32_t end = 0;  // one past the last address of the open request
    for (std::size_t index : order) {
        const TagSpan& span = spans[index];
        const std::uint32_t spanEnd = span.start + span.count;
        if (!requests.empty()) {
            PlannedRequest& open = requests.back();
            // The larger end, so a span lying inside the open request never shrinks it.
            const std::uint32_t joinedEnd = std::max(end, spanEnd);
            // Example: open request at 10 with count 2 (end 12) and a span at 18 with count 4: 18
            // <= 12 + 8, joinedEnd is 22, and 22 - 10 = 12 stays within the limit, so the request
            // grows to count 12; a span at 21 would open a new request.
            if (open.kind == span.kind && span.start <= end + kMaxGap &&
                joinedEnd - open.start <= MaxCount(span.kind)) {
                end = joinedEnd;
                open.count = static_cast<std::uint16_t>(end - open.start);
                open.tags.push_back(index);
                continue;
            }
        }
        // A span that cannot join opens the next request, which later spans of the same kind may
        // then extend.
        requests.push_back(
            {span.kind, static_cast<std::uint16_t>(span.start), static_cast<std::uint16_t>(span.count), {index}});
        end = spanEnd;
    }
    return requests;
}

}  // namespace zorvan
