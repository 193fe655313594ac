// Reading a tag's registers and their neighbours in one request, narrower when the device refuses.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "device_probe.h"
#include "register_reader.h"
#include "scada/scada_tag.h"
#include "scada/value_search.h"

namespace zorvan {

/// The words read around one tag, for SearchExpectedValue.
struct NeighbourRead {
    WordWindow window;                 ///< no words when nothing could be read
    std::optional<std::string> error;  ///< why nothing was read (FailureReason)
    unsigned requests = 0;             ///< how many requests it took
};

/// The registers (or bits) a search around `tag` starts from: those Resolve
/// gives, or, for a tag whose type the SCADA does not know, the one
/// register it names; nullopt when its kind or address cannot be read.
std::optional<RegisterSpan> SearchSpan(const ScadaTag& tag);

/// Reads NeighbourSpan(span) in one request. A device that refuses it with
/// exception 2 (illegal data address) or 3 (illegal data value) is asked
/// for the span with one address either side, then for the span alone, so
/// that a device whose map ends next to the tag still gives the tag's own
/// words. Any other failure ends the read with its reason.
NeighbourRead ReadNeighbours(const RegisterSpan& span, RegisterReader& reader, const StopCheck& stop = {});

/// ReadNeighbours of `tag` of `device` at `addressText` (as ProbeDevice reads
/// it), through a reader that `readers` makes; the reason when the tag, the
/// address or the unit id cannot be used.
NeighbourRead ReadAroundTag(const ScadaDevice& device, const ScadaTag& tag, std::string_view addressText,
                            const ReaderFactory& readers, std::optional<std::uint8_t> unitId = std::nullopt,
                            const StopCheck& stop = {});

}  // namespace zorvan
