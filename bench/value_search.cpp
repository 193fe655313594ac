// Times the "it should read ..." search on the words read around a tag:
// every type, order, neighbouring register and divisor decoded as the SCADA
// decodes them. Prints one Markdown table: each case's median and slowest
// search over many runs, against the 100 ms in which a search is to answer.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "scada/value_search.h"

namespace {

using zorvan::ScadaTag;
using zorvan::WordWindow;

// One timed search: the label of its table row, the tag searched for, the words read around it,
// and the text of the value the search is asked to find.
struct Case {
    const char* what;
    ScadaTag tag;
    WordWindow window;
    std::string expected;
};

// Every case shares the name "FlowRate", address "21" and id "t_1"; only the type and memaddress
// differ. The memaddress defaults to "400000", the holding-register one.
ScadaTag Tag(const char* type, const char* memaddress = "400000") {
    ScadaTag tag;
    tag.id = "t_1";
    tag.identity = {"FlowRate", "21", memaddress};
    tag.type = type;
    return tag;
}

}  // namespace

int main() {
    using zorvan::RegisterKind;
    ScadaTag scaled = Tag("UInt16");
    // Options on the UInt16 tag for the case whose label says nothing matches. It searches the
    // words 1 to 7 for 99.5.
    scaled.options.divisor = "10";
    scaled.options.format = "2";
    // Each window starts at 19 and holds the words read around the tag's address 21, in the
    // register kind its memaddress names.
    const Case cases[] = {
        {"Float32, low word first, one register above",
         Tag("Float32"),
         {RegisterKind::HoldingRegister, 19, {0x7E7E, 0x7E7E, 0x7E7E, 0x0000, 0x41AC, 0x7E7E, 0x7E7E}},
         "21.5"},
        {"UInt16 with options, nothing matches",
         scaled,
         {RegisterKind::HoldingRegister, 19, {1, 2, 3, 4, 5, 6, 7}},
         "99.5"},
        {"Bool on a register, every bit",
         Tag("Bool"),
         {RegisterKind::HoldingRegister, 19, {0xFFFF, 0x0000, 0x0008, 0x0000, 0xFFFF, 0, 0}},
         "1"},
        {"Bool on a coil", Tag("Bool", "000000"), {RegisterKind::Coil, 19, {0, 1, 0, 1, 0}}, "on"},
    };
    constexpr int kRuns = 2000;
    std::printf("| Search | Candidates | Median (µs) | Slowest (µs) | Target (ms) | Met |\n");
    std::printf("|---|---:|---:|---:|---:|---|\n");
    bool allMet = true;
    for (const Case& c : cases) {
        // A case whose expected text cannot be read, with "." as the decimal separator, ends the
        // run with exit code 2 before anything is timed.
        const auto expected = zorvan::ReadExpectedValue(c.expected, ".");
        if (!expected) return 2;
        std::vector<double> micros;
        std::size_t candidates = 0;
        // Only the search call lies between the two clock readings. The candidate count kept is
        // the last run's.
        for (int run = 0; run < kRuns; ++run) {
            const auto start = std::chrono::steady_clock::now();
            const auto search = zorvan::SearchExpectedValue(c.tag, c.window, *expected);
            const auto end = std::chrono::steady_clock::now();
            candidates = search.candidates.size();
            micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        }
        // After sorting, the middle element is the median and the last is the slowest. With 2000
        // runs the median is micros[1000], the upper of the two middle runs.
        std::sort(micros.begin(), micros.end());
        const double slowest = micros.back();
        // The target is 100 ms, which is 100000 µs. Only the slowest run decides whether a case
        // met it, never the median.
        const bool met = slowest < 100000;
        allMet = allMet && met;
        std::printf("| %s | %zu | %.0f | %.0f | 100 | %s |\n", c.what, candidates, micros[micros.size() / 2], slowest,
                    met ? "yes" : "no");
    }
    std::printf("\n%d searches each; the slowest includes the machine's own pauses.\n", kRuns);
    return allMet ? 0 : 1;
}
