#include "tag_probe.h"

#include <charconv>
#include <variant>

#include "conversion/json_text.h"
#include "request_plan.h"
#include "tag_value.h"

namespace zorvan {
namespace {

constexpr std::uint32_t kAddressCount = 65536;

using Resolved = std::variant<TagSpan, std::string>;  // what to read, or why not

std::string Quoted(const std::optional<std::string>& text) { return JsonString(text.value_or("")); }

std::optional<std::uint32_t> RegisterNumber(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    std::uint32_t number = 0;
    const char* end = text->data() + text->size();
    const auto result = std::from_chars(text->data(), end, number);
    if (result.ec != std::errc() || result.ptr != end || number < 1 || number > kAddressCount) return std::nullopt;
    return number;
}

/// The addresses `tag` reads, or why it cannot be read.
Resolved Resolve(const PreviousTag& tag) {
    const auto& memaddress = tag.identity.memaddress;
    if (!memaddress) return std::string("no register type (the tag has no memaddress)");
    const auto kind = KindOfMemaddress(*memaddress);
    if (!kind) return "memaddress " + Quoted(memaddress) + " is not a register type";
    const auto words = tag.type ? TagWordCount(*tag.type) : std::nullopt;
    if (!words) return "type " + Quoted(tag.type) + " is not a SCADA Modbus type";
    if (HoldsBits(*kind) && *tag.type != "Bool") {
        return std::string(*kind == RegisterKind::Coil ? "a coil" : "a discrete input") +
               " holds one bit; the tag must be Bool";
    }
    const auto address = RegisterNumber(tag.identity.address);
    if (!address) return "address " + Quoted(tag.identity.address) + " is not a register number from 1 to 65536";
    const std::uint32_t start = *address - 1;
    const auto count = static_cast<std::uint32_t>(*words);
    if (start + count > kAddressCount) {
        return "address " + Quoted(tag.identity.address) + " and type " + *tag.type + " run past register 65536";
    }
    return TagSpan{*kind, start, count};
}

std::string FailureReason(const ReadOutcome& outcome) {
    using Status = ReadOutcome::Status;
    switch (outcome.status) {
        case Status::Exception: return ExceptionReason(outcome.exceptionCode);
        case Status::Timeout: return "timeout";
        case Status::ConnectionRefused: return "connection refused";
        case Status::ConnectionLost: return "connection lost";
        case Status::Read: break;
    }
    return {};
}

/// Sends the planned requests and hands each tag its words or its reason.
class RequestRunner {
public:
    RequestRunner(const std::vector<PreviousTag>& tags, const std::vector<TagSpan>& spans, RegisterReader& reader,
                  std::vector<TagReading>& readings)
        : tags_(tags), spans_(spans), reader_(reader), readings_(readings) {}

    void Run(const PlannedRequest& request) {
        const ReadOutcome outcome = Send(request.kind, request.start, request.count);
        if (outcome.status == ReadOutcome::Status::Exception && request.tags.size() > 1) {
            for (std::size_t index : request.tags) {
                const TagSpan& span = spans_[index];
                const auto start = static_cast<std::uint16_t>(span.start);
                Deliver({span.kind, start, static_cast<std::uint16_t>(span.count), {index}},
                        Send(span.kind, start, static_cast<std::uint16_t>(span.count)));
            }
            return;
        }
        Deliver(request, outcome);
    }

private:
    ReadOutcome Send(RegisterKind kind, std::uint16_t start, std::uint16_t count) {
        if (givenUp_) return *givenUp_;
        ReadOutcome outcome = reader_.Read(kind, start, count);
        const bool transportFailure =
            outcome.status != ReadOutcome::Status::Read && outcome.status != ReadOutcome::Status::Exception;
        // One failure may be a lost answer; a second in a row, after the
        // reader has connected afresh, means the device is not there.
        if (transportFailure && lastFailed_) givenUp_ = ReadOutcome{outcome.status, 0, {}};
        lastFailed_ = transportFailure;
        return outcome;
    }

    void Deliver(const PlannedRequest& request, const ReadOutcome& outcome) {
        const bool read = outcome.status == ReadOutcome::Status::Read && outcome.words.size() == request.count;
        for (std::size_t index : request.tags) {
            TagReading& reading = readings_[index];
            if (!read) {
                reading.error = outcome.status == ReadOutcome::Status::Read ? "connection lost" : FailureReason(outcome);
                continue;
            }
            const TagSpan& span = spans_[index];
            const auto first = outcome.words.begin() + (span.start - request.start);
            reading.words.assign(first, first + span.count);
            reading.value = DecodeTagValue(*tags_[index].type, reading.words);
        }
    }

    const std::vector<PreviousTag>& tags_;
    const std::vector<TagSpan>& spans_;
    RegisterReader& reader_;
    std::vector<TagReading>& readings_;
    bool lastFailed_ = false;
    std::optional<ReadOutcome> givenUp_;
};

/// Resolves every tag; unreadable ones get their reason in `readings`, and
/// `spans` holds the readable ones' addresses (unused entries elsewhere).
std::vector<std::size_t> ResolveAll(const std::vector<PreviousTag>& tags, std::vector<TagSpan>& spans,
                                    std::vector<TagReading>& readings) {
    std::vector<std::size_t> readable;
    spans.resize(tags.size());
    readings.resize(tags.size());
    for (std::size_t i = 0; i < tags.size(); ++i) {
        Resolved resolved = Resolve(tags[i]);
        if (auto* span = std::get_if<TagSpan>(&resolved)) {
            spans[i] = *span;
            readable.push_back(i);
        } else {
            readings[i].error = std::move(std::get<std::string>(resolved));
        }
    }
    return readable;
}

}  // namespace

std::optional<RegisterKind> KindOfMemaddress(std::string_view memaddress) {
    if (memaddress == "000000") return RegisterKind::Coil;
    if (memaddress == "100000") return RegisterKind::DiscreteInput;
    if (memaddress == "300000") return RegisterKind::InputRegister;
    if (memaddress == "400000") return RegisterKind::HoldingRegister;
    return std::nullopt;
}

std::vector<TagReading> ProbeTags(const std::vector<PreviousTag>& tags, RegisterReader& reader) {
    std::vector<TagSpan> spans;
    std::vector<TagReading> readings;
    const std::vector<std::size_t> readable = ResolveAll(tags, spans, readings);
    std::vector<TagSpan> readableSpans;
    readableSpans.reserve(readable.size());
    for (std::size_t i : readable) readableSpans.push_back(spans[i]);

    RequestRunner runner(tags, spans, reader, readings);
    for (PlannedRequest request : PlanRequests(readableSpans)) {
        for (std::size_t& index : request.tags) index = readable[index];  // back to positions in `tags`
        runner.Run(request);
    }
    return readings;
}

std::vector<TagReading> UnreadTags(const std::vector<PreviousTag>& tags, const std::string& reason) {
    std::vector<TagSpan> spans;
    std::vector<TagReading> readings;
    for (std::size_t i : ResolveAll(tags, spans, readings)) readings[i].error = reason;
    return readings;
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
