// The divisor, scale and format the SCADA applies to a tag's value after reading it.
#include "tag_options.h"

#include <cmath>

#include "json/json_text.h"
#include "scada_value.h"

namespace zorvan {
namespace {

// A missing or empty divisor returns before anything is recorded, so neither list changes.
// LeadingNumber reads the number the text begins with, so a divisor that only starts with a number
// still divides.
void ApplyDivisor(OptionsOutcome& outcome, const std::optional<std::string>& divisor) {
    if (!divisor || divisor->empty()) return;
    const std::optional<double> number = LeadingNumber(*divisor);
    // Zero would divide to an infinity and NaN would poison the value, so both land in unapplied
    // and the value stays as read.
    if (!number || *number == 0 || std::isnan(*number)) {
        outcome.unapplied.push_back("divisor " + JsonString(*divisor) + " ignored, as it is no non-zero number");
        return;
    }
    outcome.value /= *number;
    // Dividing by 1 changes nothing, so it divides silently; "10" turns 215 into 21.5 and records
    // "divisor 10".
    if (*number != 1) outcome.applied.push_back("divisor " + *divisor);
}

/// Why the linear bounds of `scale` cannot be used; empty when they can.
std::string LinearScaleProblem(const TagScale& scale) {
    // Pairs each bound with its name so the message names the first bad one, checked in the order
    // rawLow, rawHigh, scaledLow, scaledHigh.
    const std::pair<const char*, const std::optional<double>&> bounds[] = {{"rawLow", scale.rawLow},
                                                                           {"rawHigh", scale.rawHigh},
                                                                           {"scaledLow", scale.scaledLow},
                                                                           {"scaledHigh", scale.scaledHigh}};
    for (const auto& [name, bound] : bounds) {
        if (!bound || !std::isfinite(*bound)) return std::string(name) + " is not a number";
    }
    // Equal raw bounds would make the divisor rawHigh - rawLow in ApplyScale zero.
    if (*scale.rawLow == *scale.rawHigh) return "rawLow and rawHigh are equal";
    return {};
}

void ApplyScale(OptionsOutcome& outcome, const std::optional<TagScale>& scale) {
    // A missing, empty or "undefined" mode means no scale at all, so no note is added.
    if (!scale || !scale->mode || scale->mode->empty() || *scale->mode == "undefined") return;
    if (*scale->mode != "linear") {
        outcome.unapplied.push_back("scale mode " + JsonString(*scale->mode) + " not applied");
        return;
    }
    if (const std::string problem = LinearScaleProblem(*scale); !problem.empty()) {
        outcome.unapplied.push_back("scale left out: " + problem);
        return;
    }
    // Raw 0..1000 onto 0..100 takes 250 to 100 * 250 / 1000 + 0 = 25.
    const double rawLow = *scale->rawLow;
    const double rawHigh = *scale->rawHigh;
    const double scaledLow = *scale->scaledLow;
    const double scaledHigh = *scale->scaledHigh;
    // The SCADA's own order of operations, which fixes the last bit of the result.
    outcome.value = (scaledHigh - scaledLow) * (outcome.value - rawLow) / (rawHigh - rawLow) + scaledLow;
    outcome.applied.push_back("scale " + ScadaNumberText(rawLow) + ".." + ScadaNumberText(rawHigh) + " to " +
                              ScadaNumberText(scaledLow) + ".." + ScadaNumberText(scaledHigh));
}

void ApplyFormat(OptionsOutcome& outcome, const std::optional<std::string>& format) {
    if (!format || format->empty()) return;
    unsigned decimals = 0;
    // Only texts of at most three characters can pass. Once a non-digit is seen, whole stays false
    // and decimals stops growing: "2" gives 2, while "2.0" and "1000" are refused.
    bool whole = format->size() <= 3;
    for (char c : *format) {
        whole = whole && c >= '0' && c <= '9';
        if (whole) decimals = decimals * 10 + static_cast<unsigned>(c - '0');
    }
    if (!whole || decimals > 100) {
        outcome.unapplied.push_back("format " + JsonString(*format) + " is not a number of decimals: left out");
        return;
    }
    // "0" or "00" means no rounding, and nothing is reported.
    if (decimals == 0) return;
    outcome.value = RoundToDecimals(outcome.value, decimals);
    outcome.applied.push_back("format " + std::to_string(decimals));
}

}  // namespace

// The steps run in the SCADA's order: divisor, then scale, then format, each working on the value
// the previous one left. A read script is only noted, never run.
OptionsOutcome ApplyTagOptions(double value, const TagOptions& options) {
    OptionsOutcome outcome;
    outcome.value = value;
    ApplyDivisor(outcome, options.divisor);
    ApplyScale(outcome, options.scale);
    ApplyFormat(outcome, options.format);
    if (options.readScript) outcome.unapplied.push_back("the SCADA then runs its read script");
    return outcome;
}

}  // namespace zorvan
