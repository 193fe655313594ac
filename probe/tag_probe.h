// Reading a device's tags in the SCADA's own requests, and finding the registers a device lacks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "register_reader.h"
#include "scada/scada_poll.h"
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
    /// The SCADA's request that covers the tag; none for a tag it reads nothing for.
    std::optional<RegisterSpan> request;
    /// The number `value` writes (ScadaReading::number), for sorting and spreadsheets; none when the value is
    /// not finite or there is none.
    std::optional<double> number;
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
    /// A line about the device as a whole, e.g. why a request of the SCADA
    /// fails and which registers the device lacks; each said once a probe.
    virtual void DeviceNote(const std::string& /*line*/) {}
    /// Request `span` is about to be sent: one of the SCADA's (`scada`), or
    /// one of the search for the registers a device lacks.
    virtual void Requesting(const RegisterSpan& /*span*/, bool /*scada*/) {}
};

/// What a probe keeps of one device from one pass to the next: which of the
/// SCADA's requests failed with an address exception and what the search
/// found, so that a request failing the same way is not searched again.
class ProbeMemory {
public:
    /// What the search of one failed request found.
    struct Searched {
        int exceptionCode = 0;
        std::string finding;                 ///< the search's text
        std::vector<RegisterSpan> missing;   ///< addresses the device answers no request for, one by one
        std::vector<RegisterSpan> answered;  ///< spans the device answered
    };
    /// The search of `request` while it fails with `exceptionCode`; null when there is none.
    const Searched* Find(const RegisterSpan& request, int exceptionCode) const;
    void Keep(const RegisterSpan& request, Searched searched);
    /// `request` answered: what was found of it is forgotten.
    void Forget(const RegisterSpan& request);

private:
    std::vector<std::pair<RegisterSpan, Searched>> searched_;
};

/// At most this many requests look for the registers a device lacks, per
/// failed request of the SCADA.
inline constexpr std::size_t kSearchRequestsPerGroup = 16;

/// Reads every tag through `reader` the way the SCADA reads it (Resolve,
/// with the type TypeOwners gives it), in the SCADA's own requests
/// (PlanScadaPoll in `mode`), and returns one reading per tag in the order
/// of `tags`, each value as the SCADA shows it (ShowAsScada). A tag that
/// reads no register is not read and says why. A tag shows a value only
/// where the SCADA shows one: when its request fails (any exception, no
/// answer, an answer later than kScadaAnswerTimeout) every tag it covers
/// fails with what the SCADA does, and so does a tag the tokenized request
/// covers but gives no value. After exception 2 or 3 the probe looks for
/// the addresses the device lacks, in at most kSearchRequestsPerGroup
/// further requests (each tag alone, then halving the gaps), gives each tag
/// the words it answers alone (it stays failed) and tells `listener` once
/// what it found; `memory` keeps that from one pass to the next. In the
/// default mode it then says what the tokenized switch would change. Two
/// failures in a row (no answer, no connection, an answer that is not one,
/// or an exception other than 2 and 3) end the probe: the tags not yet read
/// get the last failure's reason, so a device that never answers ends
/// within two timeouts. `listener`, when given, hears each reading as it is
/// made and can stop the probe, also while a request waits.
std::vector<TagReading> ProbeTags(const std::vector<ScadaTag>& tags, RegisterReader& reader,
                                  ProbeListener* listener = nullptr, PollMode mode = PollMode::Default,
                                  ProbeMemory* memory = nullptr);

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
