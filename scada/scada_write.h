// How the SCADA writes a value to a tag: the request it sends, or why it sends nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "scada_tag.h"

namespace zorvan {

/// A value handed to the SCADA's write, as its scripts and API give one: a
/// number, a Boolean or a text.
using ScadaWriteValue = std::variant<double, bool, std::string>;

/// One write request as the SCADA sends it.
struct ScadaWriteRequest {
    std::uint8_t functionCode = 6;  ///< 5 (a coil), 6 (one register) or 16 (registers)
    RegisterKind kind = RegisterKind::HoldingRegister;
    std::uint16_t start = 0;           ///< 0-based: the tag's "address" − 1
    std::vector<std::uint16_t> words;  ///< FC5: FF00 or 0000; FC6: one word; FC16: the type's words
    bool operator==(const ScadaWriteRequest&) const = default;
};

/// Why nothing is written.
enum class WriteRefusal : std::uint8_t {
    NotAValue,       ///< nothing was typed
    Unreadable,      ///< the tag names no register the SCADA reads
    NeverWritten,    ///< an input register or discrete input
    OutOfRange,      ///< outside the type's range: the SCADA sends nothing
    Spoiled,         ///< the SCADA would send another value than the one meant
    BoolOnRegister,  ///< the SCADA writes 0001 and reads bit 8
    BoolForceFC16,   ///< with forceFC16 the SCADA sends nothing for a Bool on a register
    NotCovered,      ///< how the SCADA writes this is not known, so the bench does not guess
};

/// A write that does not go out, and why, in the words the bench shows.
struct WriteRefused {
    WriteRefusal refusal = WriteRefusal::NotAValue;
    std::string reason;  ///< e.g. "the SCADA cuts 1.9 to 1; type 1 to write 1"
    bool operator==(const WriteRefused&) const = default;
};

/// What the SCADA sends when a script or the API writes `value` to `tag` of
/// a device whose "property"."forceFC16" is `forceFC16`, or why it sends
/// nothing. A text becomes its number when it reads as a number as a whole;
/// a linear scale is undone, then the value multiplied by the divisor;
/// nothing is clipped and "format" plays no part. 16- and 32-bit integers
/// outside the type's range send nothing, inside it are cut toward zero, and
/// a text writes 0; an Int64 rounds half toward +infinity; a Float32 is the
/// nearest float (infinity when too large, NaN for a text); a Float64 the
/// double; a Bool is true only for 1, "1" and true. The words are laid out
/// as the type is read (ScadaNumberOfWords). A coil takes FC5 (FF00 or
/// 0000); a holding register FC16 for 32- and 64-bit types or with
/// `forceFC16`, else FC6, a Bool as 0000 or 0001; with `forceFC16` a Bool on
/// a register sends nothing. Input registers and discrete inputs are never
/// written. The start is the tag's "address" − 1. Refuses with NotCovered
/// what no measured rule says: a scale or divisor that cannot be undone, a
/// Boolean into a number, a text into a Float64 or an Int64, a divisor
/// other than 1 or a scale on a Bool.
std::variant<ScadaWriteRequest, WriteRefused> ScadaWrite(const ScadaTag& tag, bool forceFC16,
                                                         const ScadaWriteValue& value);

/// A write the bench sends, with what the SCADA will then show.
struct BenchWrite {
    ScadaWriteRequest request;
    std::string shows;                ///< the value the SCADA shows for the words written (ShowAsScada)
    std::optional<std::string> note;  ///< e.g. "the SCADA writes the nearest Float32, 12.300000190734863"
    bool operator==(const BenchWrite&) const = default;
};

/// The write of the value `typed` by the engineer to `tag`, exactly as
/// ScadaWrite sends it, or why the bench sends nothing. A Bool takes 0, 1,
/// true, false, on and off (any case); any other text is a number when it
/// reads as one as a whole, else a text. Beyond ScadaWrite's own refusals
/// the bench refuses what the SCADA would spoil: a Float32 that overflows,
/// a text into a number, a fraction the SCADA cuts or rounds (the reason
/// says what to type instead), a Bool other than those six, and any Bool on
/// a register. The rounding of a Float32 is written, with a note.
std::variant<BenchWrite, WriteRefused> PlanBenchWrite(const ScadaTag& tag, bool forceFC16, std::string_view typed);

/// The request that puts `words` (as read: registers, or the bit as 0 or 1)
/// back into `tag`, with the function code and start the SCADA writes it
/// with; why not when the SCADA does not write the tag or `words` are not
/// as many as it reads.
std::variant<ScadaWriteRequest, WriteRefused> RestoreRequest(const ScadaTag& tag, bool forceFC16,
                                                             std::span<const std::uint16_t> words);

/// A request as the engineer reads it: "FC16 to 400021–400022: 4144 CCCD",
/// "FC5 to 000003: FF00".
std::string WriteRequestLabel(const ScadaWriteRequest& request);

/// Reads `text` as a number when the whole of it is one, as the SCADA takes
/// a text written to a number ("123", " -1.5e3 ", "Infinity"); nullopt for
/// any other text ("12 V", "0x10", "").
std::optional<double> WholeNumberText(std::string_view text);

}  // namespace zorvan
