// Reading a device's tags in the SCADA's own requests, and finding the registers a device lacks.
#include "tag_probe.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <tuple>
#include <variant>

#include "device_address.h"
#include "json/json_text.h"
#include "scada/scada_reading.h"

namespace zorvan {
namespace {

using Clock = std::chrono::steady_clock;

// Codes 2 and 3 are the only exceptions that start a search for missing addresses; Sender counts
// them as answers rather than failures, so they also break a run of failures. ExceptionReason
// names them illegal data address and illegal data value.
bool IsAddressException(const ReadOutcome& outcome) {
    return outcome.status == ReadOutcome::Status::Exception &&
           (outcome.exceptionCode == 2 || outcome.exceptionCode == 3);
}

// Only a count of exactly 1 takes the singular: Plural(1, "tag", "tags") gives "1 tag", while 0
// and 3 give "0 tags" and "3 tags".
std::string Plural(std::size_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

/// "holding register" or "holding registers".
std::string KindNoun(RegisterKind kind, bool many) { return std::string(KindName(kind)) + (many ? "s" : ""); }

/// Whether `inner` lies wholly within `outer`.
bool Within(const RegisterSpan& inner, const RegisterSpan& outer) {
    // Both ends are inclusive through Last(). Spans of different kinds never contain each other,
    // even when their numbers match.
    return inner.kind == outer.kind && inner.first >= outer.first && inner.Last() <= outer.Last();
}

bool Overlap(const RegisterSpan& a, const RegisterSpan& b) {
    // An inclusive test: 10..12 and 12..15 overlap at 12, but 10..11 and 12..15 do not.
    return a.kind == b.kind && a.first <= b.Last() && b.first <= a.Last();
}

std::string HexWords(RegisterKind kind, const std::vector<std::uint16_t>& words) {
    std::string text;
    for (std::uint16_t word : words) {
        if (!text.empty()) text += ' ';
        // Words of kinds that HoldsBits are written in decimal. Every other word becomes four
        // upper-case hex digits, e.g. 26 becomes "001A", and words are separated by single spaces.
        if (HoldsBits(kind)) {
            text += std::to_string(word);
        } else {
            char hex[8] = {};
            std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(word));
            text += hex;
        }
    }
    return text;
}

/// Single addresses merged into runs of consecutive ones, in order.
std::vector<RegisterSpan> Merged(std::vector<RegisterSpan> spans) {
    // Sorting by kind, then by first address, groups each kind together, so the merge only has to
    // compare each span with the last run.
    std::sort(spans.begin(), spans.end(), [](const RegisterSpan& a, const RegisterSpan& b) {
        return std::tie(a.kind, a.first) < std::tie(b.kind, b.first);
    });
    std::vector<RegisterSpan> runs;
    for (const RegisterSpan& span : spans) {
        // A span joins the last run when it starts no later than one past the run's end, so both
        // adjacent and overlapping spans merge. For example, run 5..6 plus span 7 gives 5..7, and
        // span 6..9 then gives 5..9. The max keeps a run from shrinking when a span lies inside
        // it.
        if (!runs.empty() && runs.back().kind == span.kind && span.first <= runs.back().Last() + 1) {
            runs.back().count = std::max(runs.back().Last(), span.Last()) - runs.back().first + 1;
        } else {
            runs.push_back(span);
        }
    }
    return runs;
}

/// "answered after 2.4 s", to a tenth, rounded up so that it never reads as 2 s.
std::string AnsweredAfter(Clock::duration elapsed) {
    // For example, 2.41 s is 24.1 tenths, which ceil raises to 25 and prints as "2.5".
    const double tenths = std::ceil(std::chrono::duration<double>(elapsed).count() * 10.0);
    char text[32] = {};
    std::snprintf(text, sizeof text, "%.1f", tenths / 10.0);
    return "answered after " + std::string(text) + " s; the SCADA waits " +
           std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kScadaAnswerTimeout).count()) +
           " s and shows no value";
}

/// Sends requests, gives up after two failures in a row, and times each.
class Sender {
public:
    // The reader is held by reference and the listener may be null, so this Sender must not
    // outlive the reader.
    Sender(RegisterReader& reader, ProbeListener* listener) : reader_(reader), listener_(listener) {}

    // A stop is checked before each request and turned into a stored Stopped outcome. Once
    // givenUp_ is set, every later call returns that stored outcome without touching the reader,
    // and `scada` is only passed on to the listener.
    ReadOutcome Send(const RegisterSpan& span, bool scada, Clock::duration* took = nullptr) {
        if (!givenUp_ && listener_ != nullptr && listener_->ShouldStop())
            givenUp_ = OutcomeOf(ReadOutcome::Status::Stopped);
        if (givenUp_) return *givenUp_;
        if (listener_ != nullptr) listener_->Requesting(span, scada);
        // Passing this check into the read lets the listener end a long wait while the request is
        // still open.
        const StopCheck stop = [this] { return listener_ != nullptr && listener_->ShouldStop(); };
        const auto started = Clock::now();
        // Spans count addresses from 1, while the reader is given the address one lower:
        // span.first 1 is asked at address 0.
        ReadOutcome outcome = reader_.Read(span.kind, static_cast<std::uint16_t>(span.first - 1),
                                           static_cast<std::uint16_t>(span.count), stop);
        if (took != nullptr) *took = Clock::now() - started;
        // A read that returns a different number of words than asked for is turned into
        // ConnectionLost with no words. Because of this, WordsOf and Search can slice words by
        // offset without checking their length.
        if (outcome.status == ReadOutcome::Status::Read && outcome.words.size() != span.count) {
            outcome.status = ReadOutcome::Status::ConnectionLost;  // an answer cut short
            outcome.words.clear();
        }
        // A stop sticks at once, without waiting for a second failure.
        if (outcome.status == ReadOutcome::Status::Stopped) givenUp_ = outcome;
        // An address exception gives failed == false, so it clears lastFailed_. A timeout, an
        // address exception and another timeout therefore never give up.
        const bool failed = outcome.status != ReadOutcome::Status::Read && !IsAddressException(outcome);
        // One failure may be a lost answer; a second in a row, after the
        // reader has connected afresh, means the device (or the gateway's
        // path to it) is not there.
        if (failed && lastFailed_) {
            // The words are cleared because this stored outcome is what every later Send returns.
            givenUp_ = outcome;
            givenUp_->words.clear();
        }
        lastFailed_ = failed;
        return outcome;
    }

    bool GivenUp() const { return givenUp_.has_value(); }

private:
    RegisterReader& reader_;
    ProbeListener* listener_;
    bool lastFailed_ = false;
    // Set only by a stop or by two failures in a row, and never cleared for the life of this
    // Sender.
    std::optional<ReadOutcome> givenUp_;
};

/// What the search of one failed request measured.
struct SearchResult {
    std::vector<RegisterSpan> missing;     ///< single addresses the device answers no request for
    std::vector<RegisterSpan> unresolved;  ///< spans that failed and were not searched further
    // Spans that read fine during the search; they feed AddressKnowledge and are kept in
    // ProbeMemory.
    std::vector<RegisterSpan> answered;
    std::vector<std::pair<RegisterSpan, std::vector<std::uint16_t>>> alone;  ///< each tag's span read alone
    std::optional<std::string> endedBy;  ///< the failure that ended the search early
    // Counts every request the search sends, including each tag asked alone; the budget check
    // reads it.
    std::size_t requests = 0;
};

/// Looks for the addresses of `request` the device lacks: each tag alone
/// (when the budget allows every one), then halving the gaps between them
/// and the tags that fail alone, or, with more tags than the budget, the
/// request itself, until kSearchRequestsPerGroup requests are spent.
SearchResult Search(const RegisterSpan& request, const std::vector<RegisterSpan>& tagSpans, Sender& sender) {
    SearchResult result;
    // Sorting by first address and count, then running unique, drops tags that share a span, so
    // each span is asked only once.
    std::vector<RegisterSpan> distinct = tagSpans;
    std::sort(distinct.begin(), distinct.end(), [](const RegisterSpan& a, const RegisterSpan& b) {
        return std::tie(a.first, a.count) < std::tie(b.first, b.count);
    });
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());

    /// A span to ask for, and the failed span it is half of, if any.
    struct Piece {
        RegisterSpan span;
        std::optional<RegisterSpan> half;
    };
    std::deque<Piece> pieces;
    const auto split = [&](const RegisterSpan& span) {
        // A single address that failed cannot be split further, so it is recorded as missing
        // without another request.
        if (span.count == 1) {
            result.missing.push_back(span);
            return;
        }
        // Count 5 splits into 2 and 3: first..first+1 and first+2..first+4. Halves go to the back
        // of the queue, so larger pieces are asked before their own halves.
        const std::uint32_t half = span.count / 2;
        pieces.push_back({{span.kind, span.first, half}, span});
        pieces.push_back({{span.kind, span.first + half, span.count - half}, span});
    };
    // Returns nullopt after a failure that is not an address exception, once its reason is stored
    // in endedBy; every caller then returns at once. After Sender has given up, its stored outcome
    // ends the search the same way.
    const auto ask = [&](const RegisterSpan& span) -> std::optional<ReadOutcome> {
        ++result.requests;
        ReadOutcome outcome = sender.Send(span, false);
        if (outcome.status == ReadOutcome::Status::Read) {
            result.answered.push_back(span);
        } else if (!IsAddressException(outcome)) {
            result.endedBy = FailureReason(outcome);
            return std::nullopt;
        }
        return outcome;
    };

    // Asking each tag alone costs at most distinct.size() requests, which is within the budget.
    // The while loop below then stops at once if the budget is already spent.
    if (distinct.size() <= kSearchRequestsPerGroup) {
        std::uint32_t next = request.first;  // the first address not yet past
        std::vector<Piece> gaps;
        for (const RegisterSpan& span : distinct) {
            // Only addresses before each tag become gaps, and the max keeps overlapping tags from
            // making a negative gap. For example, request 1..6 with tags 2..3 and 6..6 gives gaps
            // 1..1 and 4..5.
            if (span.first > next) gaps.push_back({{request.kind, next, span.first - next}, std::nullopt});
            next = std::max(next, span.Last() + 1);
        }
        for (const RegisterSpan& span : distinct) {
            if (span == request) {  // the failed request itself: asking again tells nothing new
                split(span);
                continue;
            }
            const auto outcome = ask(span);
            // A non-address failure ends the search here, leaving pieces unasked and endedBy set.
            if (!outcome) return result;
            if (outcome->status == ReadOutcome::Status::Read) {
                result.alone.emplace_back(span, outcome->words);
            } else {
                split(span);
            }
        }
        // Gaps are placed ahead of the halves of tags that failed alone, so the loop asks them
        // first.
        pieces.insert(pieces.begin(), gaps.begin(), gaps.end());
    } else {
        // With more tags than the budget allows asking alone, the failed request itself is halved
        // instead.
        split(request);
    }
    // The budget is checked before each request, so at most kSearchRequestsPerGroup requests are
    // counted in all.
    while (!pieces.empty() && result.requests < kSearchRequestsPerGroup) {
        const RegisterSpan span = pieces.front().span;
        pieces.pop_front();
        const auto outcome = ask(span);
        if (!outcome) return result;
        if (outcome->status != ReadOutcome::Status::Read) {
            split(span);
            continue;
        }
        // A piece that reads fine gives every tag lying wholly within it its own words, sliced by
        // offset. The slice stays in bounds because Sender guarantees the word count and Within
        // guarantees the range.
        for (const RegisterSpan& tag : distinct) {
            if (!Within(tag, span)) continue;
            const auto first = outcome->words.begin() + (tag.first - span.first);
            result.alone.emplace_back(tag, std::vector<std::uint16_t>(first, first + tag.count));
        }
    }
    // Halves never asked leave the span they halve, which failed, unresolved;
    // a gap never asked is simply not known.
    for (const Piece& piece : pieces) {
        // Several unasked halves of the same span add that span only once.
        if (piece.half &&
            std::find(result.unresolved.begin(), result.unresolved.end(), *piece.half) == result.unresolved.end())
            result.unresolved.push_back(*piece.half);
    }
    // A span is dropped when another unresolved span lies inside it, so the narrower one is
    // reported. For example, with 1..8 and 5..8 both unresolved, only 5..8 remains.
    std::erase_if(result.unresolved, [&](const RegisterSpan& span) {
        return std::any_of(result.unresolved.begin(), result.unresolved.end(),
                           [&](const RegisterSpan& other) { return !(other == span) && Within(other, span); });
    });
    return result;
}

/// The search's text: which addresses the device lacks, by which tags.
std::string FindingText(const RegisterSpan& request, const SearchResult& result,
                        const std::vector<std::pair<RegisterSpan, std::string>>& tagNames) {
    std::vector<std::string> parts;
    // Missing single addresses are merged into runs, so consecutive missing addresses are named
    // once as one run.
    for (const RegisterSpan& run : Merged(result.missing)) {
        std::vector<std::string> readers;
        // Each name is listed once, even when several tags with that name overlap the run.
        for (const auto& [span, name] : tagNames) {
            if (Overlap(span, run) && std::find(readers.begin(), readers.end(), name) == readers.end())
                readers.push_back(name);
        }
        const bool many = run.count > 1;
        std::string part = "the device has no " + KindNoun(run.kind, many) + " " + RequestLabel(run);
        if (readers.empty()) {
            part += many ? " (no tag reads them)" : " (no tag reads it)";
        } else {
            std::string names;
            for (const auto& name : readers) names += (names.empty() ? "" : ", ") + name;
            part += " (read by " + names + ")";
        }
        parts.push_back(part);
    }
    // Sorted by first address only, so the text lists unresolved spans in address order.
    std::vector<RegisterSpan> unresolved = result.unresolved;
    std::sort(unresolved.begin(), unresolved.end(),
              [](const RegisterSpan& a, const RegisterSpan& b) { return a.first < b.first; });
    for (const RegisterSpan& span : unresolved) {
        parts.push_back("it lacks one or more of " + KindNoun(span.kind, true) + " " + RequestLabel(span) +
                        " (not searched further: " + std::to_string(kSearchRequestsPerGroup) + " requests at most)");
    }
    if (result.endedBy) parts.push_back("the search for what it lacks ended: " + *result.endedBy);
    // No part exists only when nothing is missing, nothing is unresolved and the search did not
    // end early, so every part answered on its own.
    if (parts.empty()) {
        parts.push_back("every part of " + RequestLabel(request) +
                        " answers on its own, but the device refuses them as one request");
    }
    std::string text;
    // Parts are joined with "; " into one line.
    for (const auto& part : parts) text += (text.empty() ? "" : "; ") + part;
    return text;
}

/// The first of `sorted` (disjoint, in order, as Merged makes them) that
/// ends at or after the start of `span`, or null.
const RegisterSpan* FirstEndingFrom(const std::vector<RegisterSpan>& sorted, const RegisterSpan& span) {
    // The runs are disjoint and sorted, so (kind, Last) rises along them and partition_point can
    // search them. For example, with missing runs 3..4 and 9..9, span 5..8 finds 9..9, which does
    // not overlap, so Lacks is false.
    const auto found = std::partition_point(sorted.begin(), sorted.end(), [&](const RegisterSpan& s) {
        return std::make_tuple(s.kind, s.Last()) < std::make_tuple(span.kind, span.first);
    });
    return found == sorted.end() ? nullptr : &*found;
}

/// What the probe found out about the device's addresses during one pass.
struct AddressKnowledge {
    std::vector<RegisterSpan> answered;
    std::vector<RegisterSpan> missing;

    /// Answered and missing merged, for Lacks and Answered.
    void Settle() {
        answered = Merged(std::move(answered));
        missing = Merged(std::move(missing));
    }
    /// Whether the device lacks an address of `span` (after Settle).
    bool Lacks(const RegisterSpan& span) const {
        const RegisterSpan* next = FirstEndingFrom(missing, span);
        return next != nullptr && Overlap(*next, span);
    }
    /// Whether every address of `span` was in some answer (after Settle).
    bool Answered(const RegisterSpan& span) const {
        const RegisterSpan* next = FirstEndingFrom(answered, span);
        // The span must lie inside one merged run. Merging is what lets answers 1..5 and 6..10
        // cover 3..8.
        return next != nullptr && Within(span, *next);
    }
};

/// Sends the SCADA's requests and hands each tag its words or its reason.
class PollRunner {
public:
    // Holds references to the vectors ProbeTags owns. The indexes in each request index tags_,
    // owners_, spans_ and readings_ alike.
    PollRunner(const std::vector<ScadaTag>& tags, const std::vector<std::size_t>& owners,
               const std::vector<RegisterSpan>& spans, Sender& sender, std::vector<TagReading>& readings,
               ProbeListener* listener, ProbeMemory* memory)
        : tags_(tags),
          owners_(owners),
          spans_(spans),
          sender_(sender),
          readings_(readings),
          listener_(listener),
          memory_(memory) {}

    // Every path below ends the reading of each covered tag and tells the listener about it once.
    void Run(const ScadaRequest& request) {
        std::vector<std::size_t> covered = request.shown;
        covered.insert(covered.end(), request.unshown.begin(), request.unshown.end());
        for (std::size_t index : covered) readings_[index].request = request.span;
        const std::string asks = "it asks " + RequestLabel(request.span) + " in one request";
        // A run longer than one request is never sent; all of its tags fail.
        if (!FitsOneRequest(request.span)) {
            FailAll(covered, "not known what the SCADA shows: " + asks + ", longer than a Modbus request may be (" +
                                 Plural(HoldsBits(request.span.kind) ? kMaxBitsPerRequest : kMaxRegistersPerRequest,
                                        "address", "addresses") +
                                 "), and how its driver reads such a run has not been measured");
            return;
        }
        Clock::duration took{};
        const ReadOutcome outcome = sender_.Send(request.span, true, &took);
        if (outcome.status == ReadOutcome::Status::Read) {
            known_.answered.push_back(request.span);
            // A fresh answer drops any search kept for this span, so a later failure of the span
            // is searched anew.
            if (memory_ != nullptr) memory_->Forget(request.span);
            // A slow answer still gives each tag its words, but every tag fails with the time it
            // took.
            if (took > kScadaAnswerTimeout) {
                for (std::size_t index : covered) readings_[index].words = WordsOf(outcome, request.span, index);
                FailAll(covered, AnsweredAfter(took));
                return;
            }
            // Tags past shownUpTo get their words but fail, since the SCADA shows no value for
            // them.
            for (std::size_t index : request.shown) Show(index, WordsOf(outcome, request.span, index));
            for (std::size_t index : request.unshown) {
                readings_[index].words = WordsOf(outcome, request.span, index);
                Fail(index, "no value in the SCADA: its request for " + RequestLabel(request.span) +
                                " gives values only up to " + RegisterLabel(request.span.kind, request.shownUpTo));
            }
            return;
        }
        // Stopped tags get their own status rather than Failed.
        if (outcome.status == ReadOutcome::Status::Stopped) {
            for (std::size_t index : covered) {
                readings_[index].error = "stopped";
                readings_[index].status = ReadingStatus::Stopped;
                Tell(index);
            }
            return;
        }
        // Timeouts, lost connections and lookup failures fail every tag without a search.
        if (outcome.status != ReadOutcome::Status::Exception) {
            FailAll(covered, FailureReason(outcome));
            return;
        }
        // This text must start with "no value in the SCADA", because SearchAndFail cuts that
        // prefix off by its length.
        const std::string reason =
            "no value in the SCADA: " + asks + ", and the device answers " + FailureReason(outcome);
        if (!IsAddressException(outcome)) {
            FailAll(covered, reason);
            return;
        }
        // Sized only at the first address failure. A tag is counted once, however many of its
        // requests fail.
        if (addressFailed_.empty()) addressFailed_.resize(tags_.size());
        for (std::size_t index : covered) {
            if (!addressFailed_[index]) ++addressFailedCount_;
            addressFailed_[index] = true;
        }
        SearchAndFail(request.span, covered, outcome.exceptionCode, reason);
    }

    /// In the default mode, after an address exception: what the tokenized
    /// switch would change, as far as the answers measured it.
    void SayWhatTokenizedChanges(const std::vector<PolledTag>& polled) {
        // Sends no requests. It plans the tokenized poll and judges each run only from what this
        // pass learned.
        if (addressFailedCount_ == 0 || listener_ == nullptr || sender_.GivenUp()) return;
        known_.Settle();
        std::size_t shownOfFailed = 0;
        std::vector<std::string> misses;
        std::vector<std::string> unknown;
        for (const ScadaRequest& run : PlanScadaPoll(polled, PollMode::Tokenized)) {
            if (!FitsOneRequest(run.span)) {
                unknown.push_back(RequestLabel(run.span) + " (a run longer than one request may be)");
                continue;
            }
            // A run over a missing address counts as a miss even if parts of it answered.
            if (known_.Lacks(run.span)) {
                misses.push_back(RequestLabel(run.span) + " (a request over an address the device lacks)");
                continue;
            }
            if (!known_.Answered(run.span)) {
                unknown.push_back(RequestLabel(run.span) + " (not every address of it has answered)");
                continue;
            }
            // Counts only the tags that failed by address in this pass and that this run would
            // show.
            shownOfFailed += CountFailed(run.shown);
            if (!run.unshown.empty()) {
                // The addresses past shownUpTo: a run of 10..20 with shownUpTo 15 loses 16..20, a
                // count of 20 − 15 = 5.
                const RegisterSpan lost{run.span.kind, run.shownUpTo + 1, run.span.Last() - run.shownUpTo};
                misses.push_back(RequestLabel(lost) + " (a run across " + RegisterLabel(run.span.kind, run.shownUpTo) +
                                 ")");
            }
        }
        std::string line = "with the device's \"tokenized\" switch on, the SCADA would show ";
        const std::size_t failed = addressFailedCount_;
        if (misses.empty() && unknown.empty()) {
            line += failed == 1 ? "this tag" : "all " + std::to_string(failed);
        } else {
            line += std::to_string(shownOfFailed) + " of these " + std::to_string(failed);
            if (!misses.empty()) line += ", and miss " + Listed(misses);
            if (!unknown.empty()) line += "; not known for " + Listed(unknown);
        }
        listener_->DeviceNote(line);
    }

private:
    // ["a", "b", "c"] gives "a, b and c", ["a"] gives "a" and an empty list gives "".
    static std::string Listed(const std::vector<std::string>& items) {
        std::string text;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
            text += items[i];
        }
        return text;
    }

    // Needs addressFailed_ sized; SayWhatTokenizedChanges calls it only after addressFailedCount_
    // is above 0.
    std::size_t CountFailed(const std::vector<std::size_t>& indexes) const {
        return static_cast<std::size_t>(
            std::count_if(indexes.begin(), indexes.end(), [&](std::size_t i) { return addressFailed_[i]; }));
    }

    // Relies on Sender's guarantee that a Read holds exactly the request's count of words, and on
    // the tag lying inside the request.
    std::vector<std::uint16_t> WordsOf(const ReadOutcome& outcome, const RegisterSpan& request,
                                       std::size_t index) const {
        const RegisterSpan& span = spans_[index];
        const auto first = outcome.words.begin() + (span.first - request.first);
        return {first, first + span.count};
    }

    void SearchAndFail(const RegisterSpan& request, const std::vector<std::size_t>& covered, int code,
                       const std::string& reason) {
        // A stored search is reused only for the same span and the same exception code; then no
        // requests are sent and `alone` stays empty.
        const ProbeMemory::Searched* earlier = memory_ != nullptr ? memory_->Find(request, code) : nullptr;
        std::string finding;
        std::vector<std::pair<RegisterSpan, std::vector<std::uint16_t>>> alone;
        if (earlier != nullptr) {
            finding = earlier->finding + " (found on an earlier pass)";
            known_.missing.insert(known_.missing.end(), earlier->missing.begin(), earlier->missing.end());
            known_.answered.insert(known_.answered.end(), earlier->answered.begin(), earlier->answered.end());
        } else {
            std::vector<RegisterSpan> tagSpans;
            std::vector<std::pair<RegisterSpan, std::string>> names;
            for (std::size_t index : covered) {
                tagSpans.push_back(spans_[index]);
                names.emplace_back(spans_[index], JsonString(tags_[index].identity.name.value_or("")));
            }
            SearchResult result = Search(request, tagSpans, sender_);
            finding = FindingText(request, result, names);
            alone = std::move(result.alone);
            known_.missing.insert(known_.missing.end(), result.missing.begin(), result.missing.end());
            known_.answered.insert(known_.answered.end(), result.answered.begin(), result.answered.end());
            // Only searches that did not end early are kept, so a search cut off by a failure is
            // tried again on the next pass.
            if (memory_ != nullptr && !result.endedBy)
                memory_->Keep(request, {code, finding, result.missing, result.answered});
        }
        if (listener_ != nullptr) {
            // Cutting off the prefix turns "no value in the SCADA: it asks …" into "no value in
            // the SCADA for 3 tags: it asks …".
            listener_->DeviceNote("no value in the SCADA for " + Plural(covered.size(), "tag", "tags") +
                                  reason.substr(std::string_view("no value in the SCADA").size()) + "; " + finding);
        }
        for (std::size_t index : covered) {
            TagReading& reading = readings_[index];
            const auto found = std::find_if(alone.begin(), alone.end(),
                                            [&](const auto& entry) { return entry.first == spans_[index]; });
            std::string note;
            if (found != alone.end()) {
                reading.words = found->second;
                note = "the device answers this tag asked alone (" + HexWords(spans_[index].kind, found->second) +
                       "), but the SCADA asks it in " + RequestLabel(request) + "; ";
            }
            reading.note = note + finding;
            Fail(index, reason);
        }
    }

    void Show(std::size_t index, std::vector<std::uint16_t> words) {
        TagReading& reading = readings_[index];
        reading.status = ReadingStatus::Read;
        reading.words = std::move(words);
        // When ShowAsScada gives nothing, the tag stays Read with its words but no value.
        if (auto shown = ShowAsScada(tags_[index], tags_[owners_[index]], reading.words)) {
            reading.value = std::move(shown->value);
            reading.note = std::move(shown->note);
            reading.number = shown->number;
        }
        Tell(index);
    }

    void Fail(std::size_t index, const std::string& reason) {
        readings_[index].error = reason;
        readings_[index].status = ReadingStatus::Failed;
        Tell(index);
    }

    void FailAll(const std::vector<std::size_t>& indexes, const std::string& reason) {
        for (std::size_t index : indexes) Fail(index, reason);
    }

    void Tell(std::size_t index) {
        if (listener_ != nullptr) listener_->TagDone(index, readings_[index]);
    }

    const std::vector<ScadaTag>& tags_;
    const std::vector<std::size_t>& owners_;
    const std::vector<RegisterSpan>& spans_;
    Sender& sender_;
    std::vector<TagReading>& readings_;
    ProbeListener* listener_;
    ProbeMemory* memory_;
    AddressKnowledge known_;
    std::vector<bool> addressFailed_;  ///< by tag: its request failed with exception 2 or 3 (empty while none did)
    std::size_t addressFailedCount_ = 0;
};

/// Resolves every tag with the type its owner gives it; unreadable ones get
/// their reason in `readings` (and are told to `listener`), and `spans`
/// holds the readable ones' registers (unused entries elsewhere).
/// Returns the readable tags.
std::vector<PolledTag> ResolveAll(const std::vector<ScadaTag>& tags, const std::vector<std::size_t>& owners,
                                  std::vector<RegisterSpan>& spans, std::vector<TagReading>& readings,
                                  ProbeListener* listener) {
    std::vector<PolledTag> readable;
    spans.resize(tags.size());
    readings.resize(tags.size());
    for (std::size_t i = 0; i < tags.size(); ++i) {
        // A tag that owns its type resolves as it is; any other tag resolves with its owner's type
        // through ReadWithTypeOf.
        auto resolved = owners[i] == i ? Resolve(tags[i]) : Resolve(ReadWithTypeOf(tags[i], tags[owners[i]]));
        if (const auto* span = std::get_if<RegisterSpan>(&resolved)) {
            spans[i] = *span;
            readable.push_back({i, *span});
        } else {
            // Unreadable tags are told at once, before any request is sent.
            readings[i].error = std::move(std::get<UnreadableTag>(resolved).reason);
            readings[i].status = ReadingStatus::Failed;
            if (listener != nullptr) listener->TagDone(i, readings[i]);
        }
    }
    return readable;
}

}  // namespace

// A linear search. Because the exception code must match, a span that failed with 2 before and
// with 3 now is searched again.
const ProbeMemory::Searched* ProbeMemory::Find(const RegisterSpan& request, int exceptionCode) const {
    for (const auto& [span, searched] : searched_) {
        if (span == request && searched.exceptionCode == exceptionCode) return &searched;
    }
    return nullptr;
}

// Forgetting first keeps at most one entry per span.
void ProbeMemory::Keep(const RegisterSpan& request, Searched searched) {
    Forget(request);
    searched_.emplace_back(request, std::move(searched));
}

void ProbeMemory::Forget(const RegisterSpan& request) {
    std::erase_if(searched_, [&](const auto& entry) { return entry.first == request; });
}

// One Sender serves every request, so two failures in a row end all of the requests still to come.
// The tokenized note comes only after every request, and only in the default mode.
std::vector<TagReading> ProbeTags(const std::vector<ScadaTag>& tags, RegisterReader& reader, ProbeListener* listener,
                                  PollMode mode, ProbeMemory* memory) {
    const std::vector<std::size_t> owners = TypeOwners(tags);
    std::vector<RegisterSpan> spans;
    std::vector<TagReading> readings;
    const std::vector<PolledTag> readable = ResolveAll(tags, owners, spans, readings, listener);
    Sender sender(reader, listener);
    PollRunner runner(tags, owners, spans, sender, readings, listener, memory);
    for (const ScadaRequest& request : PlanScadaPoll(readable, mode)) runner.Run(request);
    if (mode == PollMode::Default) runner.SayWhatTokenizedChanges(readable);
    return readings;
}

// Sends nothing: readable tags fail with `reason`, while unreadable ones keep the reason they
// failed to resolve with. Each tag is told once.
std::vector<TagReading> UnreadTags(const std::vector<ScadaTag>& tags, const std::string& reason,
                                   ProbeListener* listener) {
    std::vector<RegisterSpan> spans;
    std::vector<TagReading> readings;
    for (const PolledTag& polled : ResolveAll(tags, TypeOwners(tags), spans, readings, listener)) {
        readings[polled.tag].error = reason;
        readings[polled.tag].status = ReadingStatus::Failed;
        if (listener != nullptr) listener->TagDone(polled.tag, readings[polled.tag]);
    }
    return readings;
}

// Read has no reason, so it gives an empty string.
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

// Codes outside the switch are named by number only: 7 gives "exception 7 (unknown exception)".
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
