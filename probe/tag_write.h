// Writing one tag as the SCADA writes it, reading it back, and putting it back.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "register_reader.h"
#include "register_writer.h"
#include "scada/scada_write.h"
#include "tag_probe.h"

namespace zorvan {

/// What one write of a tag came to.
struct TagWriteOutcome {
    enum class Status : std::uint8_t {
        Refused,      ///< nothing was sent: `line` says why
        Failed,       ///< the device refused the write (an exception) or gave no answer
        Taken,        ///< the tag reads back what the SCADA shows for the words written
        NotTaken,     ///< the tag reads back something else
        NotReadBack,  ///< the write was answered, but the read after it failed
    };
    Status status = Status::Refused;
    std::optional<ScadaWriteRequest> request;  ///< what was sent; none when refused
    std::string written;                       ///< the value written, as typed
    std::string expected;                      ///< what the SCADA shows for the words written
    TagReading readBack;                       ///< the read after the write, in its own request
    /// "wrote 12.3, read back 12.3", "wrote 1, read back 0: the device did not
    /// take it", "not written: why", "write failed: exception 2 (illegal data
    /// address)", "wrote 5; the read back failed: timeout".
    std::string line;
};

/// Sends `request` through `writer`, then reads `tag` back through `reader`
/// in a request of its own and compares it with `expected`, what the SCADA
/// shows for the words written; `written` is the value as the user gave it.
/// An exception or no answer is a failed write and nothing is read back.
TagWriteOutcome SendTagWrite(const ScadaTag& tag, const ScadaWriteRequest& request, std::string written,
                             std::string expected, RegisterReader& reader, RegisterWriter& writer,
                             const StopCheck& stop = {});

/// The writes to one device's tags, each on the user's request, keeping each
/// tag's value from before its first write so that Restore can put it back.
class TagWrites {
public:
    /// Writes to `device` (its tags by position) through `reader` and
    /// `writer`, which must outlive this.
    TagWrites(const ScadaDevice& device, RegisterReader& reader, RegisterWriter& writer);

    /// Writes `typed` to tag `tag` as PlanBenchWrite makes it, or refuses as
    /// it does; before the tag's first write its value is read and kept.
    TagWriteOutcome Write(std::size_t tag, std::string_view typed, const StopCheck& stop = {});

    /// Writes back the words tag `tag` held before its first write (as
    /// RestoreRequest makes them); refused when it was never written.
    TagWriteOutcome Restore(std::size_t tag, const StopCheck& stop = {});

    /// The reading of tag `tag` before its first write; none before one.
    std::optional<TagReading> Before(std::size_t tag) const;

private:
    const ScadaDevice& device_;
    RegisterReader& reader_;
    RegisterWriter& writer_;
    std::map<std::size_t, TagReading> before_;
};

/// "not written: why".
TagWriteOutcome RefusedWrite(std::string typed, const std::string& reason);

}  // namespace zorvan
