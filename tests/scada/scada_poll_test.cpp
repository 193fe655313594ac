// The SCADA driver's requests for a device's tags, in both of its modes.
#include <gtest/gtest.h>

#include "scada/import_reader.h"
#include "scada/scada_poll.h"

namespace zorvan {
namespace {

constexpr auto kHolding = RegisterKind::HoldingRegister;

// Builds a polled tag with index `tag` that reads `count` holding registers from `first`. The
// count defaults to one register, the size of a 16-bit type.
PolledTag Holding(std::size_t tag, std::uint32_t first, std::uint32_t count = 1) {
    return {tag, {kHolding, first, count}};
}

// Each case gives tags, a mode and the exact list of requests expected. Worked default case: tag 1
// at 1 and tag 0 at 100 to 101 share the first request, which runs from 1 for 101 registers so
// that it reaches 101. Tags 2 and 3, at 101 and 200, fall in the next request, which starts at 101
// for 100 registers.
TEST(ScadaPoll, PlansTheDriversRequestsInEachMode) {
    const struct {
        const char* name;
        std::vector<PolledTag> tags;
        PollMode mode;
        std::vector<ScadaRequest> requests;
    } kCases[] = {
        {"default: one request per hundred, across the gaps, a Float32 at 100 reaching 101",
         {Holding(0, 100, 2), Holding(1, 1), Holding(2, 101), Holding(3, 200)},
         PollMode::Default,
         {{{kHolding, 1, 101}, {1, 0}, {}, 0}, {{kHolding, 101, 100}, {2, 3}, {}, 0}}},
        {"default: kinds in memaddress order, each grouped alone",
         {Holding(0, 5), {1, {RegisterKind::InputRegister, 5, 1}}, {2, {RegisterKind::Coil, 5, 1}}},
         PollMode::Default,
         {{{RegisterKind::Coil, 5, 1}, {2}, {}, 0},
          {{RegisterKind::InputRegister, 5, 1}, {1}, {}, 0},
          {{kHolding, 5, 1}, {0}, {}, 0}}},
        {"tokenized: a gap of one register starts a run; touching tags share one",
         {Holding(0, 1, 2), Holding(1, 3), Holding(2, 5)},
         PollMode::Tokenized,
         {{{kHolding, 1, 3}, {0, 1}, {}, 0}, {{kHolding, 5, 1}, {2}, {}, 0}}},
        {"tokenized: a run across a hundred shows only its first hundred",
         {Holding(0, 99), Holding(1, 100, 2), Holding(2, 102), Holding(3, 103)},
         PollMode::Tokenized,
         {{{kHolding, 99, 5}, {0, 1}, {2, 3}, 100}}},
        {"tokenized: two tags at one register, and the tag just before decides the run",
         {Holding(0, 10, 4), Holding(1, 10, 4), Holding(2, 11), Holding(3, 13)},
         PollMode::Tokenized,
         {{{kHolding, 10, 4}, {0, 1, 2}, {}, 0}, {{kHolding, 13, 1}, {3}, {}, 0}}},
    };
    // Whole request vectors are compared, so the order of the requests and of the tag indexes
    // inside each one matters. The case name labels a failure.
    for (const auto& c : kCases) EXPECT_EQ(PlanScadaPoll(c.tags, c.mode), c.requests) << c.name;
}

// A thousand one-register tags at 1 to 1000 fall into ten requests. The extra four-register tag at
// 100 stretches the first request to 103 registers, and that makes it the longest.
TEST(ScadaPoll, SaysHowManyRequestsAPollTakesAndTheLongest) {
    std::vector<PolledTag> tags;
    for (std::uint32_t i = 0; i < 1000; ++i) tags.push_back(Holding(i, i + 1));
    tags.push_back(Holding(1000, 100, 4));  // a Float64 at 100: group 0 reaches 103
    EXPECT_EQ(PollSizeLine(SizeOfPoll(PlanScadaPoll(tags, PollMode::Default))),
              "the SCADA reads this device in 10 requests per poll, the longest 103 registers");
    // With a single coil, the line uses the singular "request" and counts a bit, not registers.
    EXPECT_EQ(PollSizeLine(SizeOfPoll(PlanScadaPoll({{0, {RegisterKind::Coil, 7, 1}}}, PollMode::Default))),
              "the SCADA reads this device in 1 request per poll, of 1 bit");
}

// Only an "options" value of true under "property" selects Tokenized. A false value, an empty
// property and a missing property all give Default.
TEST(ScadaPoll, TakesTheTokenizedSwitchFromTheFile) {
    const auto devices = ParseImportFile(
        R"([{"id": "d_1", "property": {"options": true}}, {"id": "d_2", "property": {"options": false}},)"
        R"( {"id": "d_3", "property": {}}, {"id": "d_4"}])");
    ASSERT_EQ(devices.size(), 4u);
    EXPECT_EQ(PollModeOf(devices[0]), PollMode::Tokenized);
    for (std::size_t d = 1; d < 4; ++d) EXPECT_EQ(PollModeOf(devices[d]), PollMode::Default) << d;
}

}  // namespace
}  // namespace zorvan
