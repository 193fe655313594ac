// Shell-style patterns that pick the tags a probe reads.
#include <gtest/gtest.h>

#include "probe/tag_pattern.h"

namespace zorvan {
namespace {

// Matching is case-sensitive and covers the whole name. `?` takes exactly one character and
// `[!...]` negates a set. A `]` first in a set is literal, an unclosed `[` is literal, and a
// backslash makes `*` literal.
TEST(MatchesPattern, ReadsShellStylePatterns) {
    const struct {
        const char* pattern;
        const char* name;
        bool matches;
    } kCases[] = {
        {"Level", "Level", true},      {"Level", "level", false},
        {"Level", "Level2", false},    {"*", "", true},
        {"Pump*", "Pump1#Run", true},  {"*Run", "Pump1#Run", true},
        {"P*1*n", "Pump1#Run", true},  {"P*2*n", "Pump1#Run", false},
        {"Tank?", "Tank1", true},      {"Tank?", "Tank", false},
        {"Tank[12]", "Tank2", true},   {"Tank[12]", "Tank3", false},
        {"Tank[0-9]", "Tank7", true},  {"Tank[!0-9]", "Tank7", false},
        {"Tank[!0-9]", "TankA", true}, {"a[]]b", "a]b", true},
        {"a[b", "a[b", true},          {"\\*", "*", true},
        {"\\*", "x", false},           {"*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
    };
    // MatchesPattern takes the name first and the pattern second. The last case has many stars and
    // must still come out false.
    for (const auto& c : kCases) EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.matches) << c.pattern << " " << c.name;
}

}  // namespace
}  // namespace zorvan
