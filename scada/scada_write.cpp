// The SCADA's write rules: value to words, the function code, and where the bench refuses.
#include "scada_write.h"

#include <bit>
#include <cmath>

#include "json/json_text.h"
#include "scada_reading.h"
#include "scada_value.h"
#include "tag_options.h"

namespace zorvan {
namespace {

using enum WriteRefusal;

// Builds a refusal from its kind and the reason the bench shows.
WriteRefused Refused(WriteRefusal refusal, std::string reason) { return {refusal, std::move(reason)}; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Strips, from both ends, the same six ASCII blanks that LeadingNumber skips at the front.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Returns the index just past a run of digits starting at `at`, or `at` itself when there is none.
std::size_t SkipDigits(std::string_view text, std::size_t at) {
    while (at < text.size() && IsDigit(text[at])) ++at;
    return at;
}

/// Where a tag's value goes: the register kind, the function code and the start.
struct WriteTarget {
    const ScadaType* type = nullptr;
    RegisterKind kind = RegisterKind::HoldingRegister;
    // Set to 5, 6 or 16 by TargetOf.
    std::uint8_t functionCode = 6;
    // 0-based, as the request carries it.
    std::uint16_t start = 0;
};

std::variant<WriteTarget, WriteRefused> TargetOf(const ScadaTag& tag, bool forceFC16) {
    const auto resolved = Resolve(tag);
    if (const auto* unreadable = std::get_if<UnreadableTag>(&resolved)) return Refused(Unreadable, unreadable->reason);
    const auto& span = std::get<RegisterSpan>(resolved);
    // Refused before any value is looked at, so every caller reports these kinds the same way.
    if (span.kind == RegisterKind::InputRegister || span.kind == RegisterKind::DiscreteInput) {
        return Refused(NeverWritten, "the SCADA never writes " + KindWithArticle(span.kind));
    }
    WriteTarget target;
    target.type = FindScadaType(*tag.type);  // Resolve found it
    target.kind = span.kind;
    // The span's first register is 1-based, while the request start is 0-based.
    target.start = static_cast<std::uint16_t>(span.first - 1);
    // A coil always takes FC5, whatever forceFC16 says and whatever its type.
    if (span.kind == RegisterKind::Coil) {
        target.functionCode = 5;
    } else if (target.type->meaning == ValueMeaning::Bool && forceFC16) {
        return Refused(BoolForceFC16, "with forceFC16 the SCADA writes nothing for a Bool on a register");
    } else {
        // A 32- or 64-bit type always needs FC16; a 16-bit type uses FC6 unless forceFC16 is set.
        target.functionCode = target.type->registers > 1 || forceFC16 ? 16 : 6;
    }
    return target;
}

std::uint16_t SwapBytes(std::uint16_t word) { return static_cast<std::uint16_t>((word << 8) | (word >> 8)); }

/// The registers that hold `bits` (the value big-endian) in `layout`:
/// the inverse of the reading's order.
std::vector<std::uint16_t> LaidOut(WordLayout layout, std::uint64_t bits, unsigned count) {
    std::vector<std::uint16_t> words(count);
    for (unsigned i = 0; i < count; ++i) {
        // Word i counts from the value's top, so for four registers i 0 takes bits 63 to 48. The
        // cast keeps only the low 16 bits.
        const auto word = static_cast<std::uint16_t>(bits >> (16 * (count - 1 - i)));
        // Each case puts word i where ValueBits reads it from. LowWordFirst turns 0x4144CCCD into
        // CCCD 4144, and SwappedHalves places A B C D as C D A B.
        switch (layout) {
            case WordLayout::HighWordFirst: words[i] = word; break;
            case WordLayout::ReversedBytes: words[count - 1 - i] = SwapBytes(word); break;
            case WordLayout::LowWordFirst: words[count - 1 - i] = word; break;
            case WordLayout::SwappedHalves: words[(i + count / 2) % count] = word; break;
        }
    }
    return words;
}

bool ScaleIsSet(const TagOptions& options) {
    // A mode counts as set only when it is present, non-empty and not the text "undefined".
    return options.scale && options.scale->mode && !options.scale->mode->empty() && *options.scale->mode != "undefined";
}

bool DivisorIsSet(const TagOptions& options) { return options.divisor && !options.divisor->empty(); }

/// The raw value the SCADA writes for `value`: its scale undone, then times its divisor.
struct RawValue {
    double raw = 0;
    std::vector<std::string> steps;  ///< "scale undone", "times divisor 10"

    /// "1.25, times divisor 10" for the typed `value`.
    std::string From(double value) const {
        std::string text = ScadaNumberText(value);
        for (const auto& step : steps) text += ", " + step;
        return text;
    }
};

std::variant<RawValue, WriteRefused> Unapplied(double value, const TagOptions& options) {
    RawValue result{value, {}};
    if (ScaleIsSet(options)) {
        const TagScale& scale = *options.scale;
        // Only a linear scale is undone; any other mode is refused rather than guessed.
        if (*scale.mode != "linear") {
            return Refused(NotCovered, "how the SCADA writes through scale mode " + JsonString(*scale.mode) +
                                           " is not known: the bench writes nothing");
        }
        std::string problem = LinearScaleProblem(scale);
        // Equal scaled ends would make the inversion below divide by zero.
        if (problem.empty() && *scale.scaledLow == *scale.scaledHigh) problem = "scaledLow and scaledHigh are equal";
        if (!problem.empty()) {
            return Refused(NotCovered, "the scale cannot be undone (" + problem + "): the bench writes nothing");
        }
        // Maps the typed value back onto the raw range: with raw 0 to 4000 against scaled 0 to
        // 100, 25 becomes 1000.
        result.raw = *scale.rawLow + (*scale.rawHigh - *scale.rawLow) * (result.raw - *scale.scaledLow) /
                                         (*scale.scaledHigh - *scale.scaledLow);
        result.steps.push_back("scale undone");
    }
    if (DivisorIsSet(options)) {
        // The divisor must read as a number as a whole, and must be nonzero and finite; otherwise
        // the write is refused.
        const std::optional<double> divisor = WholeNumberText(*options.divisor);
        if (!divisor || *divisor == 0 || !std::isfinite(*divisor)) {
            return Refused(NotCovered, "how the SCADA writes with divisor " + JsonString(*options.divisor) +
                                           " is not known: the bench writes nothing");
        }
        result.raw *= *divisor;
        // A divisor of 1 adds no step, so messages do not mention it.
        if (*divisor != 1) result.steps.push_back("times divisor " + *options.divisor);
    }
    return result;
}

/// The SCADA's write with what the bench needs to judge it.
struct Encoded {
    ScadaWriteRequest request;
    const ScadaType* type = nullptr;
    RawValue raw;           ///< the value after the options, before the type's rule
    double sent = 0;        ///< what the words hold, as a double
    bool fromText = false;  ///< a text that is no number was written
};

// Fills only the request and the type; callers set raw, sent and fromText.
Encoded Request(const WriteTarget& target, std::vector<std::uint16_t> words) {
    Encoded encoded;
    encoded.request = {target.functionCode, target.kind, target.start, std::move(words)};
    encoded.type = target.type;
    return encoded;
}

// A bool gives nullopt here, and so does a text that is not wholly a number.
std::optional<double> NumberOf(const ScadaWriteValue& value) {
    if (const auto* number = std::get_if<double>(&value)) return *number;
    if (const auto* text = std::get_if<std::string>(&value)) return WholeNumberText(*text);
    return std::nullopt;
}

/// Half toward +infinity, exact for every double.
double RoundHalfUp(double value) {
    const double down = std::floor(value);
    // -2.5 floors to -3 with 0.5 left over, giving -2; 2.5 gives 3.
    return value - down >= 0.5 ? down + 1 : down;
}

// This value sits halfway between the largest float and 2^128. A tie there rounds to infinity, so
// anything at or beyond it becomes infinity.
constexpr double kPastFloat32 = 0x1.ffffffp127;  // from here on the nearest float is infinity

std::variant<Encoded, WriteRefused> EncodeNumber(const WriteTarget& target, const ScadaTag& tag,
                                                 const ScadaWriteValue& value) {
    const ScadaType& type = *target.type;
    const unsigned width = 16 * type.registers;
    // Four registers mean a 64-bit type.
    const bool wide = type.registers == 4;
    const std::optional<double> number = NumberOf(value);
    // Checked after NumberOf, which returns nullopt for a bool, so a Boolean never reaches the
    // text path below.
    if (std::holds_alternative<bool>(value)) {
        return Refused(NotCovered, "how the SCADA writes true or false to " + std::string(type.name) +
                                       " is not known: the bench writes nothing");
    }
    // The text path skips the tag's options entirely: no scale or divisor touches the NaN or zero
    // written.
    if (!number) {
        // A text that is no number.
        if (type.meaning == ValueMeaning::Float && !wide) {
            // 0x7FC00000 is the Float32 quiet NaN, laid out like any other value.
            Encoded encoded = Request(target, LaidOut(type.layout, 0x7FC00000, 2));
            encoded.sent = NAN;
            encoded.fromText = true;
            return encoded;
        }
        if (type.meaning != ValueMeaning::Float && !wide) {
            Encoded encoded = Request(target, LaidOut(type.layout, 0, type.registers));
            encoded.fromText = true;
            return encoded;
        }
        return Refused(NotCovered, "how the SCADA writes a text to " + std::string(type.name) +
                                       " is not known: the bench writes nothing");
    }
    auto unapplied = Unapplied(*number, tag.options);
    if (const auto* refused = std::get_if<WriteRefused>(&unapplied)) return *refused;
    const RawValue raw = std::get<RawValue>(unapplied);
    std::uint64_t bits = 0;
    double sent = raw.raw;
    if (type.meaning == ValueMeaning::Float) {
        if (wide) {
            bits = std::bit_cast<std::uint64_t>(raw.raw);
        } else {
            // Starts as NaN, so a NaN raw value stays NaN without any cast.
            float single = static_cast<float>(NAN);
            // The magnitude test comes first because converting a double outside float's range is
            // undefined in C++. It also covers both infinities.
            if (std::fabs(raw.raw) >= kPastFloat32) {
                single = raw.raw > 0 ? INFINITY : -INFINITY;
            } else if (!std::isnan(raw.raw)) {
                single = static_cast<float>(raw.raw);
            }
            bits = std::bit_cast<std::uint32_t>(single);
            // `sent` is the float widened back to a double, so a caller can compare it with the
            // raw value to spot rounding.
            sent = single;
        }
    } else {
        const bool isSigned = type.meaning == ValueMeaning::Signed;
        // For Int16 the range is -32768 to 32767; for UInt32 it is 0 to 4294967295.
        const double low = isSigned ? -std::ldexp(1.0, static_cast<int>(width) - 1) : 0.0;
        const double high =
            isSigned ? std::ldexp(1.0, static_cast<int>(width) - 1) - 1 : std::ldexp(1.0, static_cast<int>(width)) - 1;
        sent = wide ? RoundHalfUp(raw.raw) : std::trunc(raw.raw);
        // A 16- or 32-bit value is judged before truncation. So 32767.5 into an Int16 is refused
        // even though its cut value would fit, and -0.5 into an unsigned type is refused.
        const double judged = wide ? sent : raw.raw;
        // Int64's top is 2^63, which a double holds and the type does not.
        const bool inRange = wide ? judged >= low && judged < -low : judged >= low && judged <= high;
        if (!inRange) {
            std::string what = ScadaNumberText(raw.raw);
            // With options applied, the message also traces the typed value through them, e.g.
            // "12.5 (1.25, times divisor 10)".
            if (!raw.steps.empty()) what += " (" + raw.From(*number) + ")";
            // The Int64 top is spelled out because 2^63 − 1 is not a double, and printing it as
            // one would show 9223372036854775808.
            return Refused(OutOfRange, what + " is outside " + std::string(type.name) + " (" + ScadaNumberText(low) +
                                           " to " + (wide ? "9223372036854775807" : ScadaNumberText(high)) +
                                           "): the SCADA sends nothing");
        }
        // Going through int64 keeps negatives in two's complement. The mask then keeps only the
        // type's width, so -1 in an Int16 becomes 0xFFFF.
        bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(sent));
        if (width < 64) bits &= (std::uint64_t{1} << width) - 1;
    }
    Encoded encoded = Request(target, LaidOut(type.layout, bits, type.registers));
    encoded.raw = raw;
    encoded.sent = sent;
    return encoded;
}

std::variant<Encoded, WriteRefused> EncodeBool(const WriteTarget& target, const ScadaTag& tag,
                                               const ScadaWriteValue& value) {
    // A divisor of 1 changes nothing, whatever the SCADA does with it.
    const bool divides = DivisorIsSet(tag.options) && WholeNumberText(*tag.options.divisor) != 1.0;
    if (divides || ScaleIsSet(tag.options)) {
        return Refused(NotCovered,
                       "how the SCADA writes a Bool with a divisor or scale is not known: the bench writes nothing");
    }
    bool on = false;
    if (const auto* flag = std::get_if<bool>(&value)) {
        on = *flag;
    } else {
        // Only a value equal to exactly 1 turns it on. "1.0" and " 1e0 " turn it on; 2, 0.5 and
        // "yes" turn it off.
        on = NumberOf(value) == 1.0;
    }
    // A coil takes FF00 for on. A register takes 0001, which leaves bit 8, the bit the Bool
    // reading uses, clear; PlanBenchWrite therefore refuses a Bool on a register with
    // BoolOnRegister.
    const std::uint16_t word = target.functionCode == 5 ? (on ? 0xFF00 : 0x0000) : (on ? 0x0001 : 0x0000);
    Encoded encoded = Request(target, {word});
    encoded.sent = on ? 1 : 0;
    // The raw value equals what is sent, so no later comparison sees a change.
    encoded.raw.raw = encoded.sent;
    return encoded;
}

// ScadaWrite, PlanBenchWrite and the suggestion check in FractionRefused all encode through here.
std::variant<Encoded, WriteRefused> Encode(const ScadaTag& tag, bool forceFC16, const ScadaWriteValue& value) {
    auto target = TargetOf(tag, forceFC16);
    if (const auto* refused = std::get_if<WriteRefused>(&target)) return *refused;
    const WriteTarget& where = std::get<WriteTarget>(target);
    if (where.type->meaning == ValueMeaning::Bool) return EncodeBool(where, tag, value);
    return EncodeNumber(where, tag, value);
}

/// The words as the reading sees them: a coil's bit as 0 or 1.
std::vector<std::uint16_t> AsRead(const ScadaWriteRequest& request) {
    // Only FF00 reads as 1, matching the 0-or-1 bit form the reading takes for a coil.
    if (request.functionCode == 5) return {static_cast<std::uint16_t>(request.words[0] == 0xFF00 ? 1 : 0)};
    return request.words;
}

std::string HexWord(std::uint16_t word) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(4, '0');
    // Fills from the last digit, taking the low nibble at each step, so 0x4144 gives "4144".
    for (int i = 3; i >= 0; --i, word = static_cast<std::uint16_t>(word >> 4))
        text[static_cast<std::size_t>(i)] = kDigits[word & 0xF];
    return text;
}

std::string HexWords(const std::vector<std::uint16_t>& words) {
    std::string text;
    // Words are joined with single spaces, as in "4144 CCCD".
    for (std::uint16_t word : words) text += (text.empty() ? "" : " ") + HexWord(word);
    return text;
}

bool IsOneOf(std::string_view text, std::initializer_list<std::string_view> words) {
    for (std::string_view word : words) {
        if (text.size() != word.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < text.size() && same; ++i) {
            // Only ASCII capitals are folded, so the listed words must be lowercase; "TRUE" and
            // "On" then match.
            const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
            same = c == word[i];
        }
        if (same) return true;
    }
    return false;
}

/// Options without "format": what a typed value becomes once the SCADA reads `raw` back.
double TypedFor(double raw, const TagOptions& options) {
    // Works on a copy, so the tag's own options stay untouched. Format and readScript are dropped
    // so that only the numeric steps are applied.
    TagOptions unformatted = options;
    unformatted.format.reset();
    unformatted.readScript = false;
    return ApplyTagOptions(raw, unformatted).value;
}

/// The refusal of a fraction the SCADA cuts (or, for an Int64, rounds) to a whole number.
WriteRefused FractionRefused(const ScadaTag& tag, bool forceFC16, const Encoded& encoded, double typed) {
    const bool wide = encoded.type->registers == 4;
    // An Int64 rounds half up while the narrower types cut toward zero, so the verb follows the
    // width.
    std::string reason = std::string("the SCADA ") + (wide ? "rounds " : "cuts ") + ScadaNumberText(encoded.raw.raw);
    if (!encoded.raw.steps.empty()) {
        reason += " (" + encoded.raw.From(typed) + ")";
    }
    reason += " to " + ScadaNumberText(encoded.sent);
    // Offer the value that writes the whole number exactly, when there is one.
    const double suggestion = TypedFor(encoded.sent, tag.options);
    // The suggestion goes through Encode, not PlanBenchWrite, so this does not recurse. It is
    // offered only if that write's raw value lands exactly on the whole number, which
    // floating-point error in the scale or divisor can prevent.
    const auto again = Encode(tag, forceFC16, suggestion);
    const auto* exact = std::get_if<Encoded>(&again);
    if (exact != nullptr && exact->raw.raw == encoded.sent) {
        reason += "; type " + ScadaNumberText(suggestion) + " to write " + ScadaNumberText(encoded.sent);
    } else {
        reason += "; type a value that the SCADA writes as a whole number";
    }
    return Refused(Spoiled, reason);
}

}  // namespace

std::optional<double> WholeNumberText(std::string_view text) {
    // Surrounding blanks are ignored, so " -1.5e3 " counts as a number.
    const std::string_view number = Trimmed(text);
    std::size_t at = 0;
    if (at < number.size() && (number[at] == '+' || number[at] == '-')) ++at;
    // Only the exact word after an optional sign counts; "infinity" goes on to fail the digit test
    // below.
    if (number.substr(at) == "Infinity") return LeadingNumber(number);
    const std::size_t whole = SkipDigits(number, at);
    std::size_t end = whole;
    // At least one digit on either side of the point is required, so "." and "-" return nullopt.
    bool digits = whole > at;
    if (end < number.size() && number[end] == '.') {
        const std::size_t fraction = SkipDigits(number, end + 1);
        digits = digits || fraction > end + 1;
        end = fraction;
    }
    if (!digits) return std::nullopt;
    if (end < number.size() && (number[end] == 'e' || number[end] == 'E')) {
        std::size_t exponent = end + 1;
        if (exponent < number.size() && (number[exponent] == '+' || number[exponent] == '-')) ++exponent;
        const std::size_t after = SkipDigits(number, exponent);
        // An 'e' must be followed by digits here, so "1e" is refused, although LeadingNumber alone
        // would read it as 1.
        if (after == exponent) return std::nullopt;
        end = after;
    }
    // Anything left over means a refusal: "12 V" stops at the blank and "0x10" at the x.
    if (end != number.size()) return std::nullopt;
    // The syntax has been checked by now, so LeadingNumber consumes the whole text.
    return LeadingNumber(number);
}

std::variant<ScadaWriteRequest, WriteRefused> ScadaWrite(const ScadaTag& tag, bool forceFC16,
                                                         const ScadaWriteValue& value) {
    auto encoded = Encode(tag, forceFC16, value);
    if (const auto* refused = std::get_if<WriteRefused>(&encoded)) return *refused;
    // Only the request leaves; the data used for judging the write stay inside.
    return std::get<Encoded>(encoded).request;
}

std::variant<BenchWrite, WriteRefused> PlanBenchWrite(const ScadaTag& tag, bool forceFC16, std::string_view typed) {
    // The typed text is trimmed once here and passed on trimmed.
    const std::string_view text = Trimmed(typed);
    if (text.empty()) return Refused(NotAValue, "type a value to write");
    auto target = TargetOf(tag, forceFC16);
    if (const auto* refused = std::get_if<WriteRefused>(&target)) return *refused;
    const WriteTarget& where = std::get<WriteTarget>(target);
    const ScadaType& type = *where.type;

    ScadaWriteValue value = std::string(text);
    if (type.meaning == ValueMeaning::Bool) {
        // Inputs were already refused by TargetOf, and so was a Bool on a register with forceFC16.
        // So this catches a register Bool that would be written with FC6.
        if (where.kind == RegisterKind::HoldingRegister) {
            return Refused(BoolOnRegister, "the SCADA writes 0001 and reads bit 8: it cannot force this tag");
        }
        // Accepts these six words in any case; any other text is refused, since the SCADA would
        // write it as false.
        if (IsOneOf(text, {"1", "true", "on"})) {
            value = true;
        } else if (IsOneOf(text, {"0", "false", "off"})) {
            value = false;
        } else {
            return Refused(Spoiled, "the SCADA writes " + JsonString(text) +
                                        " to a Bool as false: type 0 or 1, true or false, on or off");
        }
    } else if (const std::optional<double> number = WholeNumberText(text)) {
        value = *number;
    } else {
        // The reason repeats what EncodeNumber would send: NaN for a Float32, zero for 16- and
        // 32-bit integers, and an unknown result for 64-bit types.
        const bool single = type.meaning == ValueMeaning::Float && type.registers == 2;
        const bool small = type.meaning != ValueMeaning::Float && type.registers < 4;
        return Refused(Spoiled, "the SCADA writes the text " + JsonString(text) +
                                    (single  ? " as NaN (7FC0 0000), which reads back as no value"
                                     : small ? " as 0"
                                             : " in a way not known") +
                                    ": type a number");
    }

    auto encoded = Encode(tag, forceFC16, value);
    if (const auto* refused = std::get_if<WriteRefused>(&encoded)) return *refused;
    const Encoded& write = std::get<Encoded>(encoded);
    BenchWrite bench;
    bench.request = write.request;
    // Only Float32 and the integer types are judged further; a Float64 is sent as it is.
    if (type.meaning == ValueMeaning::Float && type.registers == 2) {
        // A typed value too big for a float, or a NaN coming out of the options, ends here, with
        // the words shown in hex.
        if (std::isinf(write.sent) || std::isnan(write.sent)) {
            return Refused(Spoiled,
                           "the SCADA writes " + ScadaNumberText(write.raw.raw) + " as " + ScadaNumberText(write.sent) +
                               " (" + HexWords(write.request.words) +
                               "), which reads back as no value: a Float32 holds at most 3.4028234663852886e+38");
        }
        // Rounding to the nearest float is still sent; it only earns a note.
        if (write.sent != write.raw.raw) {
            bench.note = "the SCADA writes the nearest Float32, " + ScadaNumberText(write.sent);
        }
    } else if (type.meaning == ValueMeaning::Signed || type.meaning == ValueMeaning::Unsigned) {
        // Here `value` always holds a double, set from the number above. Any gap between sent and
        // raw is refused, whether it comes from cutting, rounding or a fraction left by the
        // options.
        if (write.sent != write.raw.raw) return FractionRefused(tag, forceFC16, write, std::get<double>(value));
    }
    const std::vector<std::uint16_t> words = AsRead(write.request);
    // The preview is what the SCADA shows for exactly these words; it is empty when ShowAsScada
    // gives nothing.
    const auto shown = ShowAsScada(tag, tag, words);
    bench.shows = shown ? shown->value : "";
    return bench;
}

std::variant<ScadaWriteRequest, WriteRefused> RestoreRequest(const ScadaTag& tag, bool forceFC16,
                                                             std::span<const std::uint16_t> words) {
    auto target = TargetOf(tag, forceFC16);
    if (const auto* refused = std::get_if<WriteRefused>(&target)) return *refused;
    const WriteTarget& where = std::get<WriteTarget>(target);
    // A coil restores one bit; registers restore the type's full width.
    const unsigned count = where.functionCode == 5 ? 1 : where.type->registers;
    if (words.size() != count) return Refused(NotAValue, "the value before the write was not read");
    std::vector<std::uint16_t> held(words.begin(), words.end());
    // For a coil, the read bit becomes FC5's form, with any nonzero bit sent as FF00.
    if (where.functionCode == 5) held = {static_cast<std::uint16_t>(words[0] != 0 ? 0xFF00 : 0x0000)};
    // The words go back unchanged, with no encoding, so the register returns to exactly what was
    // read.
    return ScadaWriteRequest{where.functionCode, where.kind, where.start, std::move(held)};
}

std::string WriteRequestLabel(const ScadaWriteRequest& request) {
    std::string label =
        "FC" + std::to_string(request.functionCode) + " to " + RegisterLabel(request.kind, request.start + 1u);
    // A multi-word write also names its last register, at start plus the word count: two words
    // from start 20 end at 22. An FC5 write always shows one register.
    if (request.functionCode != 5 && request.words.size() > 1) {
        label += "\xE2\x80\x93" +
                 RegisterLabel(request.kind, request.start + static_cast<std::uint32_t>(request.words.size()));
    }
    return label + ": " + HexWords(request.words);
}

}  // namespace zorvan
