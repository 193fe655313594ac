// Grouping tags into read requests.
#include <gtest/gtest.h>

#include "probe/request_plan.h"

namespace zorvan {

// gtest finds this overload by argument-dependent lookup. A failed comparison of PlannedRequest
// vectors then prints each request's kind as its enum number, its start, its count and the indices
// of the tags it serves, instead of raw bytes.
void PrintTo(const PlannedRequest& request, std::ostream* out) {
    *out << "{kind " << static_cast<int>(request.kind) << ", start " << request.start << ", count " << request.count
         << ", tags";
    for (std::size_t tag : request.tags) *out << ' ' << tag;
    *out << '}';
}

namespace {

using Kind = RegisterKind;

// One table row: the name shown when the row fails, the tags' spans in file order, and the
// requests expected for them.
struct Plan {
    const char* name;
    std::vector<TagSpan> spans;
    /// Each request as kind, start, count and the tags it serves.
    std::vector<PlannedRequest> requests;
};

const Kind H = Kind::HoldingRegister;
const Kind I = Kind::InputRegister;
const Kind C = Kind::Coil;
const Kind D = Kind::DiscreteInput;

// Tag indices inside a request follow start order, not file order: in the second row tag 1 starts
// at 10, tag 2 at 12 and tag 0 at 13. In the gap rows, registers 1–8 lie unread between the tags
// and are read across, while registers 1–9 split them. The kinds row expects coils, discrete
// inputs, holding registers and input registers, in that order.
const Plan kPlans[] = {
    {"adjacent tags share a request", {{H, 10, 2}, {H, 12, 1}, {H, 13, 4}}, {{H, 10, 7, {0, 1, 2}}}},
    {"file order does not matter", {{H, 13, 4}, {H, 10, 2}, {H, 12, 1}}, {{H, 10, 7, {1, 2, 0}}}},
    {"a gap of eight is read across", {{H, 0, 1}, {H, 9, 1}}, {{H, 0, 10, {0, 1}}}},
    {"a gap of nine splits", {{H, 0, 1}, {H, 10, 1}}, {{H, 0, 1, {0}}, {H, 10, 1, {1}}}},
    {"overlapping tags share a request", {{H, 5, 4}, {H, 6, 2}}, {{H, 5, 4, {0, 1}}}},
    {"125 registers fit in one request", {{H, 0, 60}, {H, 60, 60}, {H, 120, 5}}, {{H, 0, 125, {0, 1, 2}}}},
    {"a tag that would make 126 starts the next",
     {{H, 0, 60}, {H, 60, 60}, {H, 124, 2}},
     {{H, 0, 120, {0, 1}}, {H, 124, 2, {2}}}},
    {"2000 bits fit in one request", {{C, 0, 1000}, {C, 1005, 995}}, {{C, 0, 2000, {0, 1}}}},
    {"2001 bits do not", {{C, 0, 1000}, {C, 1005, 996}}, {{C, 0, 1000, {0}}, {C, 1005, 996, {1}}}},
    {"kinds never share a request",
     {{I, 0, 1}, {H, 1, 1}, {C, 2, 1}, {D, 3, 1}},
     {{C, 2, 1, {2}}, {D, 3, 1, {3}}, {H, 1, 1, {1}}, {I, 0, 1, {0}}}},
    {"the last register", {{I, 65532, 4}}, {{I, 65532, 4, {0}}}},
    {"nothing to read", {}, {}},
};

TEST(PlanRequests, MergesCloseTagsWithinTheProtocolLimits) {
    for (const auto& plan : kPlans) {
        EXPECT_EQ(PlanRequests(plan.spans), plan.requests) << plan.name;
    }
}

TEST(PlanRequests, ManyTagsMakeRequestsByBlockNotByTag) {
    std::vector<TagSpan> spans;
    for (std::uint32_t i = 0; i < 1000; ++i) spans.push_back({H, i * 2, 2});  // 2000 registers in a row
    const auto requests = PlanRequests(spans);
    // Each request holds 124 rather than 125 registers because a 63rd two-register tag would make
    // 126. The 1000 tags minus 16 × 62 leave 8 tags, which is 16 registers.
    EXPECT_EQ(requests.size(), 17u);  // 16 requests of 124 registers (62 tags) and one of 16
    std::size_t served = 0;
    for (const auto& request : requests) {
        EXPECT_LE(request.count, kMaxRegistersPerRequest);
        served += request.tags.size();
    }
    // The tag counts of all requests add up to the number of spans, so no tag is dropped.
    EXPECT_EQ(served, spans.size());
}

}  // namespace
}  // namespace zorvan
