// Reading a device's tags the way the SCADA reads them, in as few requests as possible.
#include "tag_probe.h"

#include <variant>

#include "device_address.h"
#include "request_plan.h"
#include "scada/scada_reading.h"

namespace zorvan {
namespace {

/// The 0-based addresses a readable tag's request covers.
TagSpan RequestSpanOf(const RegisterSpan& span) { return {span.kind, span.first - 1, span.count}; }

/// Sends the planned requests and hands each tag its words or its reason.
class RequestRunner {
public:
    RequestRunner(const std::vector<ScadaTag>& tags, const std::vector<std::size_t>& owners,
                  const std::vector<TagSpan>& spans, RegisterReader& reader, std::vector<TagReading>& readings,
                  ProbeListener* listener)
        : tags_(tags), owners_(owners), spans_(spans), reader_(reader), readings_(readings), listener_(listener) {}

    void Run(const PlannedRequest& request) {
        const ReadOutcome outcome = Send(request.kind, request.start, request.count);
        if (NamesBadAddresses(outcome) && request.tags.size() > 1) {
            for (std::size_t index : request.tags) {
                const TagSpan& span = spans_[index];
                const auto start = static_cast<std::uint16_t>(span.start);
                const auto count = static_cast<std::uint16_t>(span.count);
                Deliver({span.kind, start, count, {index}}, Send(span.kind, start, count));
            }
            return;
        }
        Deliver(request, outcome);
    }

private:
    /// Exceptions 2 and 3 are about the addresses asked for, which single
    /// reads can tell apart; any other exception is the device's (or its
    /// gateway's) answer to every tag of the request.
    static bool NamesBadAddresses(const ReadOutcome& outcome) {
        return outcome.status == ReadOutcome::Status::Exception &&
               (outcome.exceptionCode == 2 || outcome.exceptionCode == 3);
    }

    ReadOutcome Send(RegisterKind kind, std::uint16_t start, std::uint16_t count) {
        if (!givenUp_ && listener_ != nullptr && listener_->ShouldStop())
            givenUp_ = OutcomeOf(ReadOutcome::Status::Stopped);
        if (givenUp_) return *givenUp_;
        const StopCheck stop = [this] { return listener_ != nullptr && listener_->ShouldStop(); };
        ReadOutcome outcome = reader_.Read(kind, start, count, stop);
        if (outcome.status == ReadOutcome::Status::Stopped) givenUp_ = outcome;
        const bool failed = outcome.status != ReadOutcome::Status::Read && !NamesBadAddresses(outcome);
        // One failure may be a lost answer; a second in a row, after the
        // reader has connected afresh, means the device (or the gateway's
        // path to it) is not there.
        if (failed && lastFailed_) {
            givenUp_ = outcome;
            givenUp_->words.clear();
        }
        lastFailed_ = failed;
        return outcome;
    }

    void Deliver(const PlannedRequest& request, const ReadOutcome& outcome) {
        const bool read = outcome.status == ReadOutcome::Status::Read && outcome.words.size() == request.count;
        for (std::size_t index : request.tags) {
            TagReading& reading = readings_[index];
            if (!read) {
                reading.error =
                    outcome.status == ReadOutcome::Status::Read ? "connection lost" : FailureReason(outcome);
                reading.status =
                    outcome.status == ReadOutcome::Status::Stopped ? ReadingStatus::Stopped : ReadingStatus::Failed;
            } else {
                reading.status = ReadingStatus::Read;
                const TagSpan& span = spans_[index];
                const auto first = outcome.words.begin() + (span.start - request.start);
                reading.words.assign(first, first + span.count);
                if (auto shown = ShowAsScada(tags_[index], tags_[owners_[index]], reading.words)) {
                    reading.value = std::move(shown->value);
                    reading.note = std::move(shown->note);
                }
            }
            if (listener_ != nullptr) listener_->TagDone(index, reading);
        }
    }

    const std::vector<ScadaTag>& tags_;
    const std::vector<std::size_t>& owners_;
    const std::vector<TagSpan>& spans_;
    RegisterReader& reader_;
    std::vector<TagReading>& readings_;
    ProbeListener* listener_;
    bool lastFailed_ = false;
    std::optional<ReadOutcome> givenUp_;
};

/// Resolves every tag with the type its owner gives it; unreadable ones get
/// their reason in `readings` (and are told to `listener`), and `spans`
/// holds the readable ones' request addresses (unused entries elsewhere).
/// Returns the readable tags' indexes.
std::vector<std::size_t> ResolveAll(const std::vector<ScadaTag>& tags, const std::vector<std::size_t>& owners,
                                    std::vector<TagSpan>& spans, std::vector<TagReading>& readings,
                                    ProbeListener* listener) {
    std::vector<std::size_t> readable;
    spans.resize(tags.size());
    readings.resize(tags.size());
    for (std::size_t i = 0; i < tags.size(); ++i) {
        auto resolved = owners[i] == i ? Resolve(tags[i]) : Resolve(ReadWithTypeOf(tags[i], tags[owners[i]]));
        if (const auto* span = std::get_if<RegisterSpan>(&resolved)) {
            spans[i] = RequestSpanOf(*span);
            readable.push_back(i);
        } else {
            readings[i].error = std::move(std::get<UnreadableTag>(resolved).reason);
            readings[i].status = ReadingStatus::Failed;
            if (listener != nullptr) listener->TagDone(i, readings[i]);
        }
    }
    return readable;
}

}  // namespace

std::vector<TagReading> ProbeTags(const std::vector<ScadaTag>& tags, RegisterReader& reader, ProbeListener* listener) {
    const std::vector<std::size_t> owners = TypeOwners(tags);
    std::vector<TagSpan> spans;
    std::vector<TagReading> readings;
    const std::vector<std::size_t> readable = ResolveAll(tags, owners, spans, readings, listener);
    std::vector<TagSpan> readableSpans;
    readableSpans.reserve(readable.size());
    for (std::size_t i : readable) readableSpans.push_back(spans[i]);

    RequestRunner runner(tags, owners, spans, reader, readings, listener);
    for (PlannedRequest request : PlanRequests(readableSpans)) {
        for (std::size_t& index : request.tags) index = readable[index];  // back to positions in `tags`
        runner.Run(request);
    }
    return readings;
}

std::vector<TagReading> UnreadTags(const std::vector<ScadaTag>& tags, const std::string& reason,
                                   ProbeListener* listener) {
    std::vector<TagSpan> spans;
    std::vector<TagReading> readings;
    for (std::size_t i : ResolveAll(tags, TypeOwners(tags), spans, readings, listener)) {
        readings[i].error = reason;
        readings[i].status = ReadingStatus::Failed;
        if (listener != nullptr) listener->TagDone(i, readings[i]);
    }
    return readings;
}

std::string FailureReason(const ReadOutcome& outcome) {
    using Status = ReadOutcome::Status;
    switch (outcome.status) {
        case Status::Exception: return ExceptionReason(outcome.exceptionCode);
        case Status::Timeout: return "timeout";
        case Status::ConnectionRefused: return "connection refused";
        case Status::HostUnreachable: return "host unreachable";
        case Status::ConnectFailed:
            return outcome.detail.empty() ? "cannot connect" : "cannot connect: " + outcome.detail;
        case Status::HostNotFound: return "host not found";
        case Status::HostNameTooLong:
            return "host name longer than " + std::to_string(kMaxHostNameLength) + " characters";
        case Status::LookupFailedForNow: return "host lookup failed for now: no answer from the name server";
        case Status::LookupTimeout: return "host lookup timed out";
        case Status::LookupFailed: return "host lookup failed: " + outcome.detail;
        case Status::ConnectionLost: return "connection lost";
        case Status::WrongUnit: return outcome.detail.empty() ? "answer from another unit" : outcome.detail;
        case Status::Malformed: return outcome.detail.empty() ? "malformed answer" : outcome.detail;
        case Status::Stopped: return "stopped";
        case Status::Read: break;
    }
    return {};
}

std::string ExceptionReason(int code) {
    std::string_view name = "unknown exception";
    switch (code) {
        case 1: name = "illegal function"; break;
        case 2: name = "illegal data address"; break;
        case 3: name = "illegal data value"; break;
        case 4: name = "server device failure"; break;
        case 5: name = "acknowledge"; break;
        case 6: name = "server device busy"; break;
        case 8: name = "memory parity error"; break;
        case 10: name = "gateway path unavailable"; break;
        case 11: name = "gateway target device failed to respond"; break;
        default: break;
    }
    return "exception " + std::to_string(code) + " (" + std::string(name) + ")";
}

}  // namespace zorvan
