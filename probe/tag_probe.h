// Reading a device's tags the way the SCADA reads them, in as few requests as possible.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "register_reader.h"
#include "scada/scada_tag.h"

namespace zorvan {

/// What became of one tag's reading.
enum class ReadingStatus : std::uint8_t {
    NotTried,  ///< not read yet
    Read,      ///< `value` and `words` hold what the device gave
    Failed,    ///< `error` says why the tag could not be read
    Stopped,   ///< the read was stopped before the tag's answer came
};

/// What probing one tag found.
struct TagReading {
    std::vector<std::uint16_t> words;  ///< as read: registers, or bits as 0 and 1; empty when not read
    std::optional<std::string> value;  ///< the value the SCADA shows (ShowAsScada), when the words were read
    std::optional<std::string> error;  ///< why the tag was not read, e.g. "exception 2 (illegal data address)"
    std::optional<std::string> note;   ///< why the SCADA's value is not the plain decoding of the words
    ReadingStatus status = ReadingStatus::NotTried;
    bool operator==(const TagReading&) const = default;
};

/// Hears a probe as it goes, and may end it early.
class ProbeListener {
public:
    virtual ~ProbeListener() = default;
    /// Tag `index` of the probed tags has its final reading. Tags that can
    /// not be read at all come first, the others as their requests end.
    virtual void TagDone(std::size_t index, const TagReading& reading) = 0;
    /// Asked before each request and while one waits: true ends the probe,
    /// and the tags not yet read are Stopped, with the reason "stopped".
    virtual bool ShouldStop() = 0;
};

/// Reads every tag through `reader` the way the SCADA reads it (Resolve,
/// with the type TypeOwners gives it), in as few requests as PlanRequests
/// makes of them, and returns one reading per tag in the order of `tags`,
/// each value as the SCADA shows it (ShowAsScada). A tag that reads no
/// register is not read and says why. A merged request that gets exception
/// 2 (illegal data address) or 3 (illegal data value) is read again tag by
/// tag; any other exception is the answer for every tag of its request. Two
/// failures in a row (no answer, no connection, an answer that is not one,
/// or an exception other than 2 and 3) end the probe: the tags not yet read
/// get the last failure's reason, so a device that never answers ends
/// within two timeouts. `listener`, when given, hears each reading as it is
/// made and can stop the probe, also while a request waits.
std::vector<TagReading> ProbeTags(const std::vector<ScadaTag>& tags, RegisterReader& reader,
                                  ProbeListener* listener = nullptr);

/// The readings of tags that cannot be read at all because of `reason`
/// (for example the device has no address); tags that could not be read
/// anyway keep their own reason. `listener`, when given, hears each.
std::vector<TagReading> UnreadTags(const std::vector<ScadaTag>& tags, const std::string& reason,
                                   ProbeListener* listener = nullptr);

/// Why a request that did not read failed, in the probe's words: "timeout",
/// "connection refused", "exception 2 (illegal data address)", "answer from
/// unit 7, asked unit 5", ...
std::string FailureReason(const ReadOutcome& outcome);

/// "exception 2 (illegal data address)", with the name of each code the
/// Modbus protocol defines.
std::string ExceptionReason(int code);

}  // namespace zorvan
