// A tag's write, its read back in a request of its own, and Restore of the value from before.
#include "tag_write.h"

#include <vector>

namespace zorvan {
namespace {

using Status = TagWriteOutcome::Status;

/// The tag read on its own, as the SCADA reads it.
TagReading ReadTag(const ScadaTag& tag, RegisterReader& reader, const StopCheck& stop) {
    // Wraps the StopCheck as a listener so the single-tag probe can be stopped, also while its
    // request waits; an empty StopCheck never stops it. The readings it hears are dropped, since
    // the returned one is used.
    struct Stopping final : ProbeListener {
        const StopCheck& stop;
        explicit Stopping(const StopCheck& check) : stop(check) {}
        void TagDone(std::size_t, const TagReading&) override {}
        bool ShouldStop() override { return stop && stop(); }
    } listener(stop);
    // ProbeTags gives one reading per tag in order, so front() is this tag's only reading.
    return ProbeTags({tag}, reader, &listener).front();
}

}  // namespace

TagWriteOutcome RefusedWrite(std::string typed, const std::string& reason) {
    TagWriteOutcome outcome;
    outcome.written = std::move(typed);
    outcome.line = "not written: " + reason;
    return outcome;
}

TagWriteOutcome SendTagWrite(const ScadaTag& tag, const ScadaWriteRequest& request, std::string written,
                             std::string expected, RegisterReader& reader, RegisterWriter& writer,
                             const StopCheck& stop) {
    TagWriteOutcome outcome;
    outcome.request = request;
    outcome.written = std::move(written);
    outcome.expected = std::move(expected);
    // Any status but Read (an exception, no answer, no connection) is a failed write, and nothing
    // is read back.
    const ReadOutcome answer = writer.Write(request, stop);
    if (answer.status != ReadOutcome::Status::Read) {
        outcome.status = Status::Failed;
        outcome.line = "write failed: " + FailureReason(answer);
        return outcome;
    }
    outcome.readBack = ReadTag(tag, reader, stop);
    // A reading marked Read but with no value also counts as not read back, since there is nothing
    // to compare.
    if (outcome.readBack.status != ReadingStatus::Read || !outcome.readBack.value) {
        outcome.status = Status::NotReadBack;
        outcome.line = "wrote " + outcome.written + "; the read back failed: " + outcome.readBack.error.value_or("");
        return outcome;
    }
    const std::string& value = *outcome.readBack.value;
    // Both sides are texts as the SCADA shows them: typed "12.30" is compared through `expected`
    // (for example "12.3"), not through the typed text.
    outcome.status = value == outcome.expected ? Status::Taken : Status::NotTaken;
    outcome.line = "wrote " + outcome.written + ", read back " + value;
    if (outcome.status == Status::NotTaken) outcome.line += ": the device did not take it";
    return outcome;
}

TagWrites::TagWrites(const ScadaDevice& device, RegisterReader& reader, RegisterWriter& writer)
    : device_(device), reader_(reader), writer_(writer) {}

TagWriteOutcome TagWrites::Write(std::size_t tag, std::string_view typed, const StopCheck& stop) {
    // at() throws std::out_of_range for a position past the device's tags.
    const ScadaTag& scadaTag = device_.tags.at(tag);
    const auto plan = PlanBenchWrite(scadaTag, device_.forceFC16, typed);
    if (const auto* refused = std::get_if<WriteRefused>(&plan))
        return RefusedWrite(std::string(typed), refused->reason);
    const BenchWrite& write = std::get<BenchWrite>(plan);
    // Only a tag's first write reads and keeps the value before it, so Restore goes back to the
    // value from before any write. When that read fails, nothing is written.
    if (!before_.contains(tag)) {
        TagReading before = ReadTag(scadaTag, reader_, stop);
        if (before.status != ReadingStatus::Read) {
            return RefusedWrite(std::string(typed),
                                "the value before the write could not be read: " + before.error.value_or(""));
        }
        before_.emplace(tag, std::move(before));
    }
    return SendTagWrite(scadaTag, write.request, std::string(typed), write.shows, reader_, writer_, stop);
}

TagWriteOutcome TagWrites::Restore(std::size_t tag, const StopCheck& stop) {
    const ScadaTag& scadaTag = device_.tags.at(tag);
    const auto found = before_.find(tag);
    // Restore before any Write of the tag is refused and sends nothing.
    if (found == before_.end()) return RefusedWrite("", "the tag was not written, so there is nothing to restore");
    const TagReading& before = found->second;
    const auto request = RestoreRequest(scadaTag, device_.forceFC16, before.words);
    if (const auto* refused = std::get_if<WriteRefused>(&request))
        return RefusedWrite(before.value.value_or(""), refused->reason);
    // The value before is both written and expected, so Taken means the tag shows again what it
    // showed before. The kept entry stays, so later writes still restore to that first value.
    return SendTagWrite(scadaTag, std::get<ScadaWriteRequest>(request), before.value.value_or(""),
                        before.value.value_or(""), reader_, writer_, stop);
}

std::optional<TagReading> TagWrites::Before(std::size_t tag) const {
    const auto found = before_.find(tag);
    if (found == before_.end()) return std::nullopt;
    // Returns a copy of the kept reading.
    return found->second;
}

}  // namespace zorvan
