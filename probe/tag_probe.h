#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/previous_ids.h"
#include "register_reader.h"

namespace zorvan {

/// What probing one tag found.
struct TagReading {
    std::vector<std::uint16_t> words;  ///< as read: registers, or bits as 0 and 1; empty when not read
    std::optional<std::string> value;  ///< DecodeTagValue of the words, when they were read
    std::optional<std::string> error;  ///< why the tag was not read, e.g. "exception 2 (illegal data address)"
};

/// The register kind a "memaddress" names: 000000, 100000, 300000 or 400000.
std::optional<RegisterKind> KindOfMemaddress(std::string_view memaddress);

/// Reads every tag through `reader` the way the SCADA reads it, in as few
/// requests as PlanRequests makes of them, and returns one reading per tag
/// in the order of `tags`. A tag without a register type, with a type that
/// is not a SCADA Modbus type, with a type other than Bool on a coil or
/// discrete input, or with an address whose registers are not all within 1
/// to 65536 is not read and says why. A request that fails with a Modbus
/// exception is read again tag by tag. Two failures in a row other than
/// exceptions end the probe: the tags not yet read get the last failure's reason.
std::vector<TagReading> ProbeTags(const std::vector<PreviousTag>& tags, RegisterReader& reader);

/// The readings of tags that cannot be read at all because of `reason`
/// (for example the device has no address); tags that could not be read
/// anyway keep their own reason.
std::vector<TagReading> UnreadTags(const std::vector<PreviousTag>& tags, const std::string& reason);

/// "exception 2 (illegal data address)", with the name of each code the
/// Modbus protocol defines.
std::string ExceptionReason(int code);

}  // namespace zorvan
