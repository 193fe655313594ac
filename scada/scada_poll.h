// The SCADA driver's requests for a device's tags: groups of 100, or tokenized runs.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scada_tag.h"

namespace zorvan {

/// How the SCADA's driver asks a device for its tags: the device's
/// "tokenized" switch ("property"."options" true in its record).
enum class PollMode : std::uint8_t {
    Default,    ///< one request per group of 100 addresses of a kind, across every gap
    Tokenized,  ///< one request per run of tags with no gap between them
};

/// The mode the SCADA polls `device` in: its "tokenized" switch.
inline PollMode PollModeOf(const ScadaDevice& device) {
    return device.tokenized ? PollMode::Tokenized : PollMode::Default;
}

/// The driver's own wait for an answer, which no setting changes: an
/// answer later than this shows no value.
inline constexpr std::chrono::milliseconds kScadaAnswerTimeout{2000};

/// Addresses per group: 1-100 are group 0 of their kind, 101-200 group 1.
inline constexpr std::uint32_t kScadaGroupSize = 100;

/// The largest request the Modbus protocol allows, in registers and in bits.
inline constexpr std::uint32_t kMaxRegistersPerRequest = 125;
inline constexpr std::uint32_t kMaxBitsPerRequest = 2000;

/// The group of 100 that the 1-based `address` belongs to.
constexpr std::uint32_t ScadaGroupOf(std::uint32_t address) { return (address - 1) / kScadaGroupSize; }

/// One tag the driver polls: its position among the device's tags and
/// the registers (or bits) it reads.
struct PolledTag {
    std::size_t tag = 0;
    RegisterSpan span;
};

/// One request of a poll, as the driver sends it.
struct ScadaRequest {
    RegisterSpan span;               ///< what it asks for: kind, 1-based first address and count
    std::vector<std::size_t> shown;  ///< the tags it covers that get their value from its answer
    /// The tags it covers that show no value even when it answers: in a
    /// tokenized run, those past the group of 100 of the run's first tag.
    std::vector<std::size_t> unshown;
    /// The last address whose tags get a value, when `unshown` has any.
    std::uint32_t shownUpTo = 0;
    bool operator==(const ScadaRequest&) const = default;
};

/// The driver's requests for `tags` in `mode`, in order of kind (as the
/// memaddress numbers them: coils, discrete inputs, input registers,
/// holding registers) and first address. Default: each group of 100 of a
/// kind is one request from its tags' lowest address to the last address
/// of their words. Tokenized: tags in address order, a new run wherever a
/// tag starts past the end of the words of the tag just before it; each run
/// one request, and only its tags in the group of its first tag shown.
/// A tag belongs to the group of its first address. Every tag is covered by
/// exactly one request.
std::vector<ScadaRequest> PlanScadaPoll(const std::vector<PolledTag>& tags, PollMode mode);

/// Whether the protocol allows `span` in one request (RequestTooLong says why not).
bool FitsOneRequest(const RegisterSpan& span);

/// "400001–400013", or "400301" for one address.
std::string RequestLabel(const RegisterSpan& span);

/// What a poll of one device costs: requests per poll and the longest.
struct PollSize {
    std::size_t requests = 0;
    std::uint32_t longest = 0;  ///< registers, or bits for a request of coils or discrete inputs
    bool longestInBits = false;
};

/// The size of PlanScadaPoll's plan.
PollSize SizeOfPoll(const std::vector<ScadaRequest>& requests);

/// The readable tags of `device` (Resolve, each with the type TypeOwners
/// gives it) as the driver polls them.
std::vector<PolledTag> PolledTagsOf(const ScadaDevice& device);

/// "the SCADA reads this device in 12 requests per poll, the longest 103 registers".
std::string PollSizeLine(const PollSize& size);

}  // namespace zorvan
