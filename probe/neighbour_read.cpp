// Reading a tag's registers and their neighbours in one request, narrower when the device refuses.
#include "neighbour_read.h"

#include <algorithm>
#include <variant>

#include "tag_probe.h"

namespace zorvan {
namespace {

// Only exceptions 2 and 3 lead ReadNeighbours to a narrower request; any other exception ends its
// loop.
bool Refused(const ReadOutcome& outcome) {
    return outcome.status == ReadOutcome::Status::Exception &&
           (outcome.exceptionCode == 2 || outcome.exceptionCode == 3);
}

/// `span` with `extra` addresses either side, clipped to the kind's addresses.
RegisterSpan Widened(const RegisterSpan& span, std::uint32_t extra) {
    // Addresses are 1-based, so the low end stops at 1 and the high end at kLastRegister: span 5
    // to 6 widened by 1 becomes 4 to 7, count 4, while a span from 1 keeps 1.
    const std::uint32_t first = span.first > extra ? span.first - extra : 1;
    const std::uint32_t last = std::min(span.Last() + extra, kLastRegister);
    return {span.kind, first, last - first + 1};
}

}  // namespace

std::optional<RegisterSpan> SearchSpan(const ScadaTag& tag) {
    const auto resolved = Resolve(tag);
    if (const auto* span = std::get_if<RegisterSpan>(&resolved)) return *span;
    // A tag with no memaddress, an unreadable kind, or an address not of the Register form gives
    // nullopt; otherwise the search starts from that one register.
    const auto kind = tag.identity.memaddress ? RegisterKindOf(*tag.identity.memaddress) : std::nullopt;
    const RegisterAddress address = ReadRegisterAddress(tag.identity.address.value_or(""));
    if (!kind || address.form != RegisterAddress::Form::Register) return std::nullopt;
    return RegisterSpan{*kind, address.number, 1};
}

NeighbourRead ReadNeighbours(const RegisterSpan& span, RegisterReader& reader, const StopCheck& stop) {
    NeighbourRead read;
    read.window.kind = span.kind;
    std::optional<RegisterSpan> refused;
    // Widest first: the neighbour span, then one address either side, then the tag's own span.
    for (const RegisterSpan& asked : {NeighbourSpan(span), Widened(span, 1), span}) {
        if (refused && asked == *refused) continue;  // clipped at an edge to the request just refused
        ++read.requests;
        // Spans are 1-based and Read takes a 0-based start, so a span from 4 is asked from start
        // 3.
        ReadOutcome outcome = reader.Read(span.kind, static_cast<std::uint16_t>(asked.first - 1),
                                          static_cast<std::uint16_t>(asked.count), stop);
        // An answer with the wrong number of words counts as a failure, and since it is no
        // exception it ends the loop.
        if (outcome.status == ReadOutcome::Status::Read && outcome.words.size() == asked.count) {
            read.window.first = asked.first;
            read.window.words = std::move(outcome.words);
            // Clears the reason left by an earlier refused request, so success carries no error.
            read.error.reset();
            return read;
        }
        read.error = outcome.status == ReadOutcome::Status::Read ? "the answer holds another number of words"
                                                                 : FailureReason(outcome);
        if (!Refused(outcome)) break;
        refused = asked;
    }
    // No words are kept on failure, so an empty window always goes with an error.
    read.window.words.clear();
    return read;
}

NeighbourRead ReadAroundTag(const ScadaDevice& device, const ScadaTag& tag, std::string_view addressText,
                            const ReaderFactory& readers, std::optional<std::uint8_t> unitId, const StopCheck& stop) {
    NeighbourRead read;
    const auto span = SearchSpan(tag);
    if (!span) {
        read.error = "the tag names no register";
        return read;
    }
    auto reader = MakeDeviceReader(device, addressText, readers, unitId);
    // The factory gives a reader or the reason none could be made, and that reason becomes the
    // read's error.
    if (auto* reason = std::get_if<std::string>(&reader)) {
        read.error = std::move(*reason);
        return read;
    }
    return ReadNeighbours(*span, *std::get<std::unique_ptr<RegisterReader>>(reader), stop);
}

}  // namespace zorvan
