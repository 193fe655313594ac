// From one value the field shows, the types, orders, registers and options that give it, as the SCADA decodes them.
#include "value_search.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <variant>

#include "json/json_text.h"
#include "platform/text_basics.h"
#include "scada_reading.h"
#include "scada_value.h"

namespace zorvan {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Only blanks and tabs are stripped; an all-blank text gives an empty view.
std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

/// The words of `count` addresses from `first` on, when the window holds them.
std::optional<std::vector<std::uint16_t>> WordsAt(const WordWindow& window, std::int64_t first, unsigned count) {
    // from is the offset of `first` inside the window. With window.first 98 and six words, address
    // 100 with four registers gives from 2 and 2 + 4 = 6, which fits; five registers would not. An
    // address below 1 is refused because addresses are 1-based.
    const std::int64_t from = first - static_cast<std::int64_t>(window.first);
    if (first < 1 || from < 0 || from + count > static_cast<std::int64_t>(window.words.size())) return std::nullopt;
    const auto begin = window.words.begin() + from;
    return std::vector<std::uint16_t>(begin, begin + count);
}

// Joins the options that are set with ", ", divisor and format exactly as held; the result is
// empty when none is set. Key depends on it to tell option sets apart.
std::string OptionsText(const TagOptions& options) {
    std::vector<std::string> parts;
    if (options.divisor) parts.push_back("divisor " + *options.divisor);
    if (options.scale && options.scale->mode) parts.push_back("scale " + JsonString(*options.scale->mode));
    if (options.format) parts.push_back("format " + *options.format);
    if (options.readScript) parts.push_back("read script");
    std::string text;
    for (const auto& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text;
}

// Relies on the defaulted ==, so any field that differs from a default-built TagOptions counts.
bool HasOptions(const TagOptions& options) { return options != TagOptions{}; }

/// Why `to` suits where `from` does not, as what the device sends: one part
/// per way in which they differ.
std::vector<std::string> TypeReasons(const ScadaType* from, const ScadaType& to) {
    std::vector<std::string> parts;
    if (to.meaning == ValueMeaning::Bool) {
        parts.push_back("the value is one bit");
    } else {
        if (from == nullptr || from->registers != to.registers) {
            parts.push_back("the value takes " + std::to_string(to.registers) +
                            (to.registers == 1 ? " register" : " registers"));
        }
        if (from == nullptr || from->meaning != to.meaning) {
            parts.push_back(to.meaning == ValueMeaning::Float    ? "the value is floating-point"
                            : to.meaning == ValueMeaning::Signed ? "the value is signed"
                                                                 : "the value is unsigned");
        }
        if (from == nullptr || from->layout != to.layout) {
            switch (to.layout) {
                case WordLayout::HighWordFirst:
                    parts.push_back(to.registers == 1 ? "the device sends the high byte first"
                                                      : "the device sends the high word first");
                    break;
                case WordLayout::ReversedBytes:
                    parts.push_back(to.registers == 1 ? "the device sends the low byte first"
                                                      : "the device sends the bytes in reverse order");
                    break;
                case WordLayout::LowWordFirst: parts.push_back("the device sends the low word first"); break;
                case WordLayout::SwappedHalves: parts.push_back("the device sends the low 32 bits first"); break;
            }
        }
    }
    return parts;
}

/// The tag as the candidate reads it.
ScadaTag CandidateTag(const ScadaTag& tag, std::string_view type, std::uint32_t address, const TagOptions& options) {
    // The copy keeps everything else of the tag and replaces only type, address and options, so
    // ShowAsScada decodes exactly this setting.
    ScadaTag read = tag;
    read.type = std::string(type);
    read.identity.address = std::to_string(address);
    read.options = options;
    return read;
}

/// What the SCADA shows for `type` at `address` with `options`; for `bit`
/// other than the one the SCADA reads, that bit, put where the SCADA's Bool looks.
std::optional<std::string> DecodeCandidate(const ScadaTag& tag, const WordWindow& window, const ScadaType& type,
                                           std::uint32_t address, std::optional<unsigned> bit,
                                           const TagOptions& options) {
    auto words = WordsAt(window, address, type.registers);
    if (!words) return std::nullopt;
    // Moves the chosen bit to bit 8 and clears every other bit, because the SCADA's Bool reads bit
    // 8: word 0x0004 with bit 2 becomes 0x0100.
    if (bit) (*words)[0] = static_cast<std::uint16_t>((((*words)[0] >> *bit) & 1u) << 8);
    const ScadaTag read = CandidateTag(tag, type.name, address, options);
    const auto reading = ShowAsScada(read, read, *words);
    if (!reading) return std::nullopt;
    return reading->value;
}

/// The bit of a register that the SCADA's Bool reads (BoolOnRegisterRule).
constexpr unsigned kScadaBoolBit = 8;

// One combination to try. optionChanges holds the change texts copied into a matching candidate.
struct Setting {
    const ScadaType* type = nullptr;
    int shift = 0;
    std::optional<unsigned> bit;
    TagOptions options;
    std::vector<std::string> optionChanges;
};

}  // namespace

std::optional<ExpectedValue> ReadExpectedValue(std::string_view text, std::string_view decimalSeparator) {
    const std::string_view typed = Trimmed(text);
    const std::string lowered = ToLowerAscii(typed);
    // The comparison ignores letter case, but text keeps what was typed. halfUnit 0.5 lets a bit's
    // 0 or 1 match only itself.
    if (lowered == "on" || lowered == "off") return ExpectedValue{std::string(typed), lowered == "on" ? 1.0 : 0.0, 0.5};
    std::string plain;  // the number with a point
    std::size_t at = 0;
    // The sign is copied into plain; a leading '+' is skipped again before the double is parsed.
    if (at < typed.size() && (typed[at] == '+' || typed[at] == '-')) plain += typed[at++];
    int whole = 0;
    int fraction = 0;
    bool point = false;
    // Counts digits before and after the separator, writing the separator as '.' whether the text
    // used a point or the regional separator.
    while (at < typed.size()) {
        if (IsDigit(typed[at])) {
            plain += typed[at++];
            (point ? fraction : whole) += 1;
            continue;
        }
        // After one separator, anything that is not a digit ends the number, so a second separator
        // is left over and rejected at the end check.
        if (point) break;
        if (typed[at] == '.') {
            at += 1;
        } else if (!decimalSeparator.empty() && typed.substr(at).starts_with(decimalSeparator)) {
            at += decimalSeparator.size();
        } else {
            break;
        }
        point = true;
        plain += '.';
    }
    // A text of only a sign or a separator, such as "-" or ".", has no digits and is refused.
    if (whole + fraction == 0) return std::nullopt;
    int exponent = 0;
    if (at < typed.size() && (typed[at] == 'e' || typed[at] == 'E')) {
        // An int parse with from_chars takes no '+', so a '+' after the 'e' is stepped over first.
        // Exponents beyond ±300 are refused.
        const auto [end, error] =
            std::from_chars(typed.data() + at + 1 + (typed.substr(at + 1).starts_with('+') ? 1 : 0),
                            typed.data() + typed.size(), exponent);
        if (error != std::errc() || std::abs(exponent) > 300) return std::nullopt;
        at = static_cast<std::size_t>(end - typed.data());
        plain += 'e' + std::to_string(exponent);
    }
    // Any character left over, such as units or grouping, rejects the whole text.
    if (at != typed.size()) return std::nullopt;
    double value = 0;
    const char* begin = plain.data() + (plain.starts_with('+') ? 1 : 0);
    const auto [end, error] = std::from_chars(begin, plain.data() + plain.size(), value);
    if (error != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value)) return std::nullopt;
    // The tolerance is half a unit of the last digit typed, shifted by the exponent. "21.5" gives
    // 0.5 * 10^-1 = 0.05; "2.15e2" gives 0.5 * 10^(2-2) = 0.5; "1200" gives 0.5.
    return ExpectedValue{std::string(typed), value, 0.5 * std::pow(10.0, exponent - fraction)};
}

// The relative term, 1e-15 of the value, also absorbs rounding error in very large values.
bool MatchesExpected(const ExpectedValue& expected, double number) {
    // A hair over half a unit, so that 21.45 (held as 21.449999...) counts for "21.5".
    return std::isfinite(number) &&
           std::fabs(number - expected.value) <= expected.halfUnit * (1 + 1e-9) + std::fabs(expected.value) * 1e-15;
}

RegisterSpan NeighbourSpan(const RegisterSpan& span) {
    // Two below, never below 1: first 3 or lower starts at 1.
    const std::uint32_t first = span.first > 2 ? span.first - 2 : 1;
    // For registers, reach is at least first + 4, so a four-register value starting one register
    // above the tag fits. A one-register span at 100 reads up to max(102, 104) = 104.
    const std::uint32_t reach = HoldsBits(span.kind) ? span.Last() + 2 : std::max(span.Last() + 2, span.first + 4);
    const std::uint32_t last = std::min(reach, kLastRegister);
    return {span.kind, first, last - first + 1};
}

std::string ValueCandidate::Key() const {
    // Leaves out value, shift and changes, so the same setting matches across passes whatever it
    // reads; for example "Int16@100/3|divisor 10".
    return type + "@" + std::to_string(address) + (bit ? "/" + std::to_string(*bit) : "") + "|" + OptionsText(options);
}

ValueSearch SearchExpectedValue(const ScadaTag& tag, const WordWindow& window, const ExpectedValue& expected) {
    ValueSearch search;
    const auto kind = tag.identity.memaddress ? RegisterKindOf(*tag.identity.memaddress) : std::nullopt;
    const RegisterAddress address = ReadRegisterAddress(tag.identity.address.value_or(""));
    // A tag whose kind differs from the window's, or whose address is not a plain register number,
    // returns with no candidates and an empty nothingMatches.
    if (!kind || *kind != window.kind || address.form != RegisterAddress::Form::Register) return search;
    const ScadaType* tagType = tag.type ? FindScadaType(*tag.type) : nullptr;

    // The option sets to try: the tag's own, none, and the divisors for integers.
    std::vector<std::pair<TagOptions, std::vector<std::string>>> optionSets{{tag.options, {}}};
    // A second set, with no options at all, is tried only when the tag has options; its change
    // text names what is dropped.
    if (HasOptions(tag.options)) {
        optionSets.push_back({TagOptions{}, {"without the tag's options (" + OptionsText(tag.options) + ")"}});
    }
    std::vector<Setting> settings;
    for (const std::string_view name : ScadaModbusTypes()) {
        const ScadaType& type = *FindScadaType(name);
        const bool isBool = type.meaning == ValueMeaning::Bool;
        if (HoldsBits(window.kind) && !isBool) continue;  // a bit is only ever a Bool
        for (int shift = -1; shift <= 1; ++shift) {
            std::vector<std::optional<unsigned>> bits{std::nullopt};
            // Bool on registers is also tried as each of bits 0..15 except 8. nullopt stands for
            // bit 8, the one the SCADA already reads.
            if (isBool && !HoldsBits(window.kind)) {
                for (unsigned bit = 0; bit < 16; ++bit) {
                    if (bit != kScadaBoolBit) bits.push_back(bit);
                }
            }
            for (const auto& bit : bits) {
                for (const auto& [options, changes] : optionSets)
                    settings.push_back({&type, shift, bit, options, changes});
                if (type.meaning == ValueMeaning::Signed || type.meaning == ValueMeaning::Unsigned) {
                    // The divisor sets carry no other option. A divisor equal to the tag's own is
                    // skipped so the same setting is not tried twice.
                    for (const char* divisor : {"10", "100", "1000"}) {
                        if (tag.options.divisor == divisor) continue;  // the tag's own options try it
                        TagOptions options;
                        options.divisor = divisor;
                        std::vector<std::string> changes{std::string("divisor ") + divisor};
                        // optionSets[1] exists here because HasOptions was true above; its text
                        // tells that the tag's other options were dropped.
                        if (HasOptions(tag.options)) changes.insert(changes.begin(), optionSets[1].second.front());
                        settings.push_back({&type, shift, bit, options, changes});
                    }
                }
            }
        }
    }

    // Each candidate with how many ways its type differs from the tag's, which
    // ranks candidates with as many changes: a byte order alone before a byte order and a sign.
    std::vector<std::pair<ValueCandidate, std::size_t>> found;
    for (const Setting& setting : settings) {
        const std::int64_t at = static_cast<std::int64_t>(address.number) + setting.shift;
        // A shift past 1 or kLastRegister would name a register that does not exist.
        if (at < 1 || at > static_cast<std::int64_t>(kLastRegister)) continue;
        const auto register_ = static_cast<std::uint32_t>(at);
        const auto value = DecodeCandidate(tag, window, *setting.type, register_, setting.bit, setting.options);
        if (!value) continue;
        const auto number = LeadingNumber(*value);
        // Matching uses the number the shown text starts with, so the SCADA's formatting of the
        // value does not matter.
        if (!number || !MatchesExpected(expected, *number)) continue;

        ValueCandidate candidate;
        candidate.type = setting.type->name;
        candidate.kind = window.kind;
        candidate.address = register_;
        candidate.registerShift = setting.shift;
        candidate.bit = setting.bit;
        candidate.options = setting.options;
        candidate.value = *value;
        std::size_t typeDistance = 0;
        // Compares type names, so a tag with no type also counts as differing; typeDistance stays
        // 0 when the name is the same.
        if (tag.type != candidate.type) {
            const std::vector<std::string> reasons = TypeReasons(tagType, *setting.type);
            typeDistance = reasons.size();
            std::string reason;
            for (const auto& part : reasons) reason += (reason.empty() ? "" : "; ") + part;
            // A known type is named as it stands; an unknown or missing one is quoted, as "" when
            // absent.
            candidate.changes.push_back("type " + candidate.type + " instead of " +
                                        (tagType != nullptr ? *tag.type : JsonString(tag.type.value_or(""))) +
                                        (reason.empty() ? "" : " (" + reason + ")"));
        }
        if (setting.shift != 0) {
            candidate.changes.push_back("register " + RegisterLabel(window.kind, register_) +
                                        (setting.shift > 0 ? ", one above the export's: the manual may count from 0"
                                                           : ", one below the export's: the manual may count from 1"));
        }
        if (setting.bit) {
            candidate.changes.push_back("bit " + std::to_string(*setting.bit) + " of " +
                                        RegisterLabel(window.kind, register_) + " (" + "the SCADA reads bit " +
                                        std::to_string(kScadaBoolBit) +
                                        " of a Bool register: a bit inside a register needs a script)");
        }
        candidate.changes.insert(candidate.changes.end(), setting.optionChanges.begin(), setting.optionChanges.end());
        found.emplace_back(std::move(candidate), typeDistance);
    }
    // The sort is stable: the tag's own register first, then fewer changes, then fewer type
    // reasons. Ties keep the order in which the settings were built.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        if ((a.first.registerShift == 0) != (b.first.registerShift == 0)) return a.first.registerShift == 0;
        if (a.first.changes.size() != b.first.changes.size()) return a.first.changes.size() < b.first.changes.size();
        return a.second < b.second;
    });
    for (auto& [candidate, distance] : found) search.candidates.push_back(std::move(candidate));
    if (!search.candidates.empty()) return search;

    // An unknown tag type shows one word, only to report what was read at the tag's register.
    const unsigned ownCount = tagType != nullptr ? tagType->registers : 1;
    const auto ownWords = WordsAt(window, address.number, ownCount);
    search.nothingMatches = "no type, order or neighbouring register gives " + expected.text + "; the words read are " +
                            (ownWords ? WindowWordsText(window.kind, *ownWords) : "(none)");
    for (const std::string_view name : ScadaModbusTypes()) {
        const ScadaType& type = *FindScadaType(name);
        if (HoldsBits(window.kind) && type.meaning != ValueMeaning::Bool) continue;
        // Shows every type that fits the kind at the tag's own register with its own options, so
        // the engineer can compare the values by eye.
        const auto value = DecodeCandidate(tag, window, type, address.number, std::nullopt, tag.options);
        search.valueUnderEachType.emplace_back(std::string(name), value.value_or("(not read)"));
    }
    return search;
}

std::optional<std::string> CandidateValue(const ScadaTag& tag, const ValueCandidate& candidate,
                                          const WordWindow& window) {
    // A type name the SCADA no longer knows gives nullopt, which Update stores as an empty value
    // that does not match.
    const ScadaType* type = FindScadaType(candidate.type);
    if (type == nullptr) return std::nullopt;
    return DecodeCandidate(tag, window, *type, candidate.address, candidate.bit, candidate.options);
}

// Only type and address are carried over; the candidate's bit and options are not.
ScadaTag CorrectedTag(const ScadaTag& tag, const ValueCandidate& candidate) {
    ScadaTag corrected = tag;
    corrected.type = candidate.type;
    corrected.identity.address = std::to_string(candidate.address);
    return corrected;
}

CandidateTracker::CandidateTracker(ScadaTag tag, ExpectedValue expected)
    : tag_(std::move(tag)), expected_(std::move(expected)) {}

const std::vector<TrackedCandidate>& CandidateTracker::Update(int pass, const WordWindow& window) {
    // A new full search runs each pass, and every candidate already tracked is decoded again from
    // the new words.
    last_ = SearchExpectedValue(tag_, window, expected_);
    for (auto& tracked : tracked_) {
        const auto value = CandidateValue(tag_, tracked.candidate, window);
        const auto number = value ? LeadingNumber(*value) : std::nullopt;
        tracked.value = value.value_or("");
        tracked.matches = number && MatchesExpected(expected_, *number);
        // Records the first pass of a run of misses. With matches in passes 1 and 2 and a miss in
        // 3, it holds 3 and keeps 3 through a miss in 4; a match in 5 clears it.
        if (!tracked.matches && !tracked.stoppedAtPass) tracked.stoppedAtPass = pass;
        if (tracked.matches) tracked.stoppedAtPass.reset();
    }
    // Candidates are compared by Key, so a setting found again keeps its place, while new ones are
    // appended in the search's rank order.
    for (const auto& candidate : last_.candidates) {
        const bool known = std::any_of(tracked_.begin(), tracked_.end(), [&](const TrackedCandidate& tracked) {
            return tracked.candidate.Key() == candidate.Key();
        });
        if (!known) tracked_.push_back({candidate, candidate.value, true, std::nullopt});
    }
    return tracked_;
}

std::string WindowWordsText(RegisterKind kind, const std::vector<std::uint16_t>& words) {
    std::string text;
    for (const std::uint16_t word : words) {
        if (!text.empty()) text += ' ';
        // Bit windows hold 0 or 1 per word and are shown in decimal; register words are shown as
        // four uppercase hex digits.
        if (HoldsBits(kind)) {
            text += std::to_string(word);
        } else {
            // Eight bytes hold the four hex digits of a 16-bit word and the terminating null.
            char hex[8];
            std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(word));
            text += hex;
        }
    }
    return text;
}

}  // namespace zorvan
