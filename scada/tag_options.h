// The divisor, scale and format the SCADA applies to a tag's value after reading it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zorvan {

/// A tag's "scale" as the SCADA's tag editor sets it.
struct TagScale {
    std::optional<std::string> mode;  ///< "linear", "undefined", ...; nullopt when missing or not a string
    /// The linear bounds; nullopt when missing or not a number.
    std::optional<double> rawLow, rawHigh, scaledLow, scaledHigh;
    bool operator==(const TagScale&) const = default;
};

/// The options the SCADA applies to a tag's value after reading it. Only the
/// SCADA's own device export carries them; our conversions set none.
struct TagOptions {
    std::optional<std::string> divisor;  ///< "divisor": a string as it stands, a number as ScadaNumberText writes it
    std::optional<TagScale> scale;       ///< "scale", when it is an object
    std::optional<std::string> format;   ///< "format": the number of decimals, as divisor is held
    bool readScript = false;             ///< "scaleReadFunction" names a script
    bool operator==(const TagOptions&) const = default;
};

/// A value after the options, and what a reader of the raw words should
/// know about how it came to be.
struct OptionsOutcome {
    double value = 0;
    std::vector<std::string> applied;    ///< e.g. "divisor 10", "format 2"
    std::vector<std::string> unapplied;  ///< e.g. "scale mode \"expression\" not applied"
};

/// `value` as the SCADA shows it after `options`, applied in the SCADA's
/// order: a divisor that is, or begins with, a non-zero number divides it;
/// a "linear" scale maps rawLow..rawHigh onto scaledLow..scaledHigh; a
/// format of 1 to 100 decimals rounds it (RoundToDecimals). An option that
/// cannot be applied leaves the value as it stands and says why in
/// `unapplied`: a scale of another mode, a scale whose bounds are not
/// numbers or whose raw bounds are equal, a format that is not a number of
/// decimals, a divisor that is no number, and a read script, which the
/// SCADA runs last and only the SCADA can run.
OptionsOutcome ApplyTagOptions(double value, const TagOptions& options);

}  // namespace zorvan
