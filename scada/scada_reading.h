// What the SCADA shows for a tag's words, with the type it reads a shared register with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "scada_tag.h"

namespace zorvan {

/// For each tag of one device, the position of the tag whose type the
/// SCADA reads it with. The SCADA keeps one item per register of a kind,
/// made with the type of the first tag in the file that reads from that
/// register; every later tag there is read with that type. A tag that is
/// the first at its register, or reads none, reads with its own type.
std::vector<std::size_t> TypeOwners(const std::vector<ScadaTag>& tags);

/// `tag` with the type of `owner`: what the SCADA reads for it.
ScadaTag ReadWithTypeOf(const ScadaTag& tag, const ScadaTag& owner);

/// A tag's value as the SCADA shows it.
struct ScadaReading {
    std::string value;                ///< ScadaNumberText of the SCADA's number, options applied
    std::optional<std::string> note;  ///< why it differs from a plain decoding of the words; none when it does not
    /// The number `value` writes, for sorting and spreadsheets; none when it is not finite.
    std::optional<double> number;
};

/// What the SCADA shows for `tag` when the device holds `words`, the
/// registers (or bit) read for ReadWithTypeOf(tag, owner), where `owner`
/// is the tag TypeOwners names for it (the tag itself when it is the
/// first at its register). The note says when the SCADA reads bit 8 of a
/// Bool's register while other bits are set, when it reads the tag with
/// another tag's type, and which options it applied or could not be
/// applied here. nullopt when the tag with the owner's type reads no
/// register or `words` are not as many as it reads.
std::optional<ScadaReading> ShowAsScada(const ScadaTag& tag, const ScadaTag& owner,
                                        std::span<const std::uint16_t> words);

}  // namespace zorvan
