#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "conversion/scada_tag.h"
#include "register_reader.h"

namespace zorvan {

/// What probing one tag found.
struct TagReading {
    std::vector<std::uint16_t> words;  ///< as read: registers, or bits as 0 and 1; empty when not read
    std::optional<std::string> value;  ///< the value the SCADA shows (ShowAsScada), when the words were read
    std::optional<std::string> error;  ///< why the tag was not read, e.g. "exception 2 (illegal data address)"
    std::optional<std::string> note;   ///< why the SCADA's value is not the plain decoding of the words
    bool operator==(const TagReading&) const = default;
};

/// Hears a probe as it goes, and may end it early.
class ProbeListener {
public:
    virtual ~ProbeListener() = default;
    /// Tag `index` of the probed tags has its final reading. Tags that can
    /// not be read at all come first, the others as their requests end.
    virtual void TagDone(std::size_t index, const TagReading& reading) = 0;
    /// Asked before each request: true ends the probe, and the tags not yet
    /// read get the reason "stopped".
    virtual bool ShouldStop() = 0;
};

/// Reads every tag through `reader` the way the SCADA reads it (Resolve,
/// with the type TypeOwners gives it), in as few requests as PlanRequests
/// makes of them, and returns one reading per tag in the order of `tags`,
/// each value as the SCADA shows it (ShowAsScada). A tag that reads no register is
/// not read and says why. A request that fails with a Modbus exception is
/// read again tag by tag. Two failures in a row other than exceptions end
/// the probe: the tags not yet read get the last failure's reason, so a
/// device that never answers ends within two timeouts. `listener`, when
/// given, hears each reading as it is made and can stop the probe.
std::vector<TagReading> ProbeTags(const std::vector<ScadaTag>& tags, RegisterReader& reader,
                                  ProbeListener* listener = nullptr);

/// The readings of tags that cannot be read at all because of `reason`
/// (for example the device has no address); tags that could not be read
/// anyway keep their own reason. `listener`, when given, hears each.
std::vector<TagReading> UnreadTags(const std::vector<ScadaTag>& tags, const std::string& reason,
                                   ProbeListener* listener = nullptr);

/// Why a request that did not read failed, in the probe's words: "timeout",
/// "connection refused", "exception 2 (illegal data address)", ...
std::string FailureReason(const ReadOutcome& outcome);

/// "exception 2 (illegal data address)", with the name of each code the
/// Modbus protocol defines.
std::string ExceptionReason(int code);

}  // namespace zorvan
