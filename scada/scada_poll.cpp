// The SCADA driver's requests for a device's tags: groups of 100, or tokenized runs.
#include "scada_poll.h"

#include <algorithm>
#include <tuple>
#include <utility>
#include <variant>

#include "scada_reading.h"

namespace zorvan {
namespace {

/// The memaddress order of the kinds: 000000, 100000, 300000, 400000.
int KindOrder(RegisterKind kind) {
    // The enum values are function codes, where HoldingRegister is 3 and InputRegister is 4. This
    // switch instead orders input registers (300000) before holding registers (400000).
    switch (kind) {
        case RegisterKind::Coil: return 0;
        case RegisterKind::DiscreteInput: return 1;
        case RegisterKind::InputRegister: return 2;
        case RegisterKind::HoldingRegister: return 3;
    }
    // Reached only for a value outside the four enumerators.
    return 4;
}

/// `tags` in order of kind, first address and last address, ties in file order.
std::vector<PolledTag> InAddressOrder(std::vector<PolledTag> tags) {
    // std::stable_sort keeps tags with equal keys in file order, and the tuple compares kind
    // first, then first address, then last address. For example, an Int16 and a Float32 both at
    // 400010 end at 10 and 11, so the Int16 comes first.
    std::stable_sort(tags.begin(), tags.end(), [](const PolledTag& a, const PolledTag& b) {
        const auto key = [](const PolledTag& t) {
            return std::make_tuple(KindOrder(t.span.kind), t.span.first, t.span.Last());
        };
        return key(a) < key(b);
    });
    return tags;
}

// A new request covers exactly the tag's span, shows that tag, leaves nothing unshown and has
// shownUpTo 0.
ScadaRequest Opened(const PolledTag& tag) { return {tag.span, {tag.tag}, {}, 0}; }

// Only the end can move, because tags arrive in first-address order. The max keeps a longer
// earlier tag's end: a request 10–13 from an Int64 stays 10–13 when an Int16 at 11 joins.
void Extend(ScadaRequest& request, const PolledTag& tag) {
    const std::uint32_t last = std::max(request.span.Last(), tag.span.Last());
    request.span.count = last - request.span.first + 1;
}

std::vector<ScadaRequest> ByGroup(const std::vector<PolledTag>& ordered) {
    std::vector<ScadaRequest> requests;
    for (const PolledTag& tag : ordered) {
        if (!requests.empty()) {
            ScadaRequest& open = requests.back();
            // Gaps are ignored here. Tags at 5 and 90 become one request 5–90 (count 86), while a
            // tag at 101 opens a new one even when it follows on directly. A Float64 at 99
            // stretches its request to 102 and is still shown.
            if (open.span.kind == tag.span.kind && ScadaGroupOf(open.span.first) == ScadaGroupOf(tag.span.first)) {
                Extend(open, tag);
                open.shown.push_back(tag.tag);
                continue;
            }
        }
        requests.push_back(Opened(tag));
    }
    return requests;
}

std::vector<ScadaRequest> ByRun(const std::vector<PolledTag>& ordered) {
    std::vector<ScadaRequest> requests;
    std::uint32_t previousLast = 0;  // the last address of the tag just before, in address order
    for (const PolledTag& tag : ordered) {
        if (!requests.empty()) {
            ScadaRequest& open = requests.back();
            // The test uses the last address of the tag just before, not the request's end. After
            // an Int64 at 10 (to 13) and an Int16 at 11, a tag at 14 opens a new run, because 14 >
            // 11 + 1.
            if (open.span.kind == tag.span.kind && tag.span.first <= previousLast + 1) {
                Extend(open, tag);
                const std::uint32_t group = ScadaGroupOf(open.span.first);
                if (ScadaGroupOf(tag.span.first) == group) {
                    open.shown.push_back(tag.tag);
                } else {
                    open.unshown.push_back(tag.tag);
                    // The end of the first tag's group: for a run starting in group 0, shownUpTo
                    // is 100, so a tag at 101 in that run is unshown.
                    open.shownUpTo = (group + 1) * kScadaGroupSize;
                }
                previousLast = tag.span.Last();
                continue;
            }
        }
        requests.push_back(Opened(tag));
        previousLast = tag.span.Last();
    }
    return requests;
}

}  // namespace

std::vector<ScadaRequest> PlanScadaPoll(const std::vector<PolledTag>& tags, PollMode mode) {
    const std::vector<PolledTag> ordered = InAddressOrder(tags);
    return mode == PollMode::Default ? ByGroup(ordered) : ByRun(ordered);
}

bool FitsOneRequest(const RegisterSpan& span) {
    // Coils and discrete inputs are limited to 2000 bits, the register kinds to 125 registers.
    return span.count <= (HoldsBits(span.kind) ? kMaxBitsPerRequest : kMaxRegistersPerRequest);
}

std::string RequestLabel(const RegisterSpan& span) {
    if (span.count == 1) return RegisterLabel(span.kind, span.first);
    // An en dash joins the two labels.
    return RegisterLabel(span.kind, span.first) + "\u2013" + RegisterLabel(span.kind, span.Last());
}

// An empty plan gives 0 requests and longest 0.
PollSize SizeOfPoll(const std::vector<ScadaRequest>& requests) {
    PollSize size;
    size.requests = requests.size();
    for (const auto& request : requests) {
        // Strictly greater, so on a tie the first request of that count decides longestInBits.
        if (request.span.count > size.longest) {
            size.longest = request.span.count;
            size.longestInBits = HoldsBits(request.span.kind);
        }
    }
    return size;
}

std::vector<PolledTag> PolledTagsOf(const ScadaDevice& device) {
    const std::vector<std::size_t> owners = TypeOwners(device.tags);
    std::vector<PolledTag> polled;
    for (std::size_t i = 0; i < device.tags.size(); ++i) {
        const ScadaTag& tag = device.tags[i];
        // A tag that is not the first at its register is resolved with its owner's type. Tags that
        // resolve to no span are dropped, and the index i still refers to device.tags.
        const auto resolved = owners[i] == i ? Resolve(tag) : Resolve(ReadWithTypeOf(tag, device.tags[owners[i]]));
        if (const auto* span = std::get_if<RegisterSpan>(&resolved)) polled.push_back({i, *span});
    }
    return polled;
}

std::string PollSizeLine(const PollSize& size) {
    std::string line = "the SCADA reads this device in " + std::to_string(size.requests) +
                       (size.requests == 1 ? " request" : " requests") + " per poll";
    // With no requests the line ends at "per poll". One request reads ", of N", more read ", the
    // longest N", and a count of 1 takes the singular unit.
    if (size.requests == 0) return line;
    const bool one = size.longest == 1;
    line += size.requests == 1 ? ", of " : ", the longest ";
    line += std::to_string(size.longest) +
            (size.longestInBits ? (one ? " bit" : " bits") : (one ? " register" : " registers"));
    return line;
}

}  // namespace zorvan
