// From one value the field shows, the types, orders, registers and options that give it, as the SCADA decodes them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scada_tag.h"

namespace zorvan {

/// The value an engineer says the field shows, and how closely a reading
/// must come to it.
struct ExpectedValue {
    std::string text;     ///< as typed, blanks at either end left out
    double value = 0;     ///< "on" is 1, "off" is 0
    double halfUnit = 0;  ///< half a unit of the last digit typed: 0.05 for "21.5"
    bool operator==(const ExpectedValue&) const = default;
};

/// Reads what an engineer typed as the field's value: a decimal number with
/// a point or with `decimalSeparator` (the regional one), an optional sign
/// and exponent, no grouping; or, for a Bool, "on" or "off" in any letter
/// case. nullopt for anything else, a text with both a point and another
/// decimal separator included.
std::optional<ExpectedValue> ReadExpectedValue(std::string_view text, std::string_view decimalSeparator);

/// Whether `number` lies within half a unit of the last digit typed:
/// "21.5" takes 21.45 to 21.55, both ends included.
bool MatchesExpected(const ExpectedValue& expected, double number);

/// Words read around a tag: `words` are the addresses of `kind` from the
/// 1-based `first` on, registers or bits as 0 and 1.
struct WordWindow {
    RegisterKind kind = RegisterKind::HoldingRegister;
    std::uint32_t first = 1;
    std::vector<std::uint16_t> words;
};

/// The addresses to read around `span` so that every candidate of
/// SearchExpectedValue finds its words: from two below the tag's first
/// register to two above its last, and far enough for a 64-bit value one
/// register above; clipped to 1..kLastRegister. For bits, two either side.
RegisterSpan NeighbourSpan(const RegisterSpan& span);

/// One setting of a tag that makes the SCADA show the expected value.
struct ValueCandidate {
    std::string type;                                   ///< the SCADA type
    RegisterKind kind = RegisterKind::HoldingRegister;  ///< the tag's, which no candidate changes
    std::uint32_t address = 1;                          ///< the 1-based register (or bit) the tag is to name
    int registerShift = 0;                              ///< -1, 0 or +1 against the export's register
    std::optional<unsigned> bit;                        ///< a bit of a register other than the one the SCADA reads
    TagOptions options;                                 ///< the options it is read with
    std::string value;                                  ///< what it gives, as the SCADA shows it
    std::vector<std::string> changes;  ///< what differs from the tag, in words; empty when nothing does
    /// Identifies the setting across passes: type, address, bit and options.
    std::string Key() const;
    bool operator==(const ValueCandidate&) const = default;
};

/// The answer to "it should read ...".
struct ValueSearch {
    std::vector<ValueCandidate> candidates;  ///< ranked: same register first, then fewest changes
    /// When none matches: "no type, order or neighbouring register gives 21.5; the words read are 41AC 0000".
    std::string nothingMatches;
    /// When none matches: each type that fits the kind with the value it
    /// gives at the tag's register, with the tag's options ("Float32", "21.5").
    std::vector<std::pair<std::string, std::string>> valueUnderEachType;
};

/// Every setting of `tag` that makes the SCADA show `expected` from the
/// words of `window`, each decoded as the SCADA decodes it (ShowAsScada):
/// each type that fits the tag's kind (Bool alone for bits; for registers
/// every type, Bool also as each of a register's 16 bits, one at a time),
/// at the tag's register and one below and above, with the tag's options
/// and without them, and for the integer types with a divisor of 10, 100 or
/// 1000. A setting whose words the window lacks is not tried. A tag whose
/// kind or address cannot be read has no candidates.
ValueSearch SearchExpectedValue(const ScadaTag& tag, const WordWindow& window, const ExpectedValue& expected);

/// What `candidate` gives from the words of `window` now, as the SCADA shows
/// it; nullopt when the window lacks its words.
std::optional<std::string> CandidateValue(const ScadaTag& tag, const ValueCandidate& candidate,
                                          const WordWindow& window);

/// `tag` with the type and address of `candidate`: what the import file is
/// to hold so that the SCADA shows the field's value.
ScadaTag CorrectedTag(const ScadaTag& tag, const ValueCandidate& candidate);

/// One candidate as it stands after a pass.
struct TrackedCandidate {
    ValueCandidate candidate;
    std::string value;                 ///< what it gives this pass; empty when its words were not read
    bool matches = true;               ///< whether that still is the expected value
    std::optional<int> stoppedAtPass;  ///< the pass at which it first stopped matching
};

/// Follows the candidates of one tag pass after pass: every candidate found
/// so far keeps its place, with the value it gives now and whether that
/// still matches; new ones join at the end in rank order.
class CandidateTracker {
public:
    CandidateTracker(ScadaTag tag, ExpectedValue expected);

    /// Takes pass `pass`'s words and returns the candidates as they stand.
    const std::vector<TrackedCandidate>& Update(int pass, const WordWindow& window);

    /// The last search, for its "nothing matches" texts.
    const ValueSearch& LastSearch() const { return last_; }
    const std::vector<TrackedCandidate>& Candidates() const { return tracked_; }
    const ExpectedValue& Expected() const { return expected_; }
    const ScadaTag& Tag() const { return tag_; }

private:
    ScadaTag tag_;
    ExpectedValue expected_;
    ValueSearch last_;
    std::vector<TrackedCandidate> tracked_;
};

/// Registers in hexadecimal ("41AC 0000"), bits as 0 and 1, separated by blanks.
std::string WindowWordsText(RegisterKind kind, const std::vector<std::uint16_t>& words);

}  // namespace zorvan
