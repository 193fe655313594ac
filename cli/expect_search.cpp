// --expect: the settings that give each expected tag's value, printed after each device's pass.
#include "expect_search.h"

#include <algorithm>

#include "console_report.h"
#include "json/json_text.h"
#include "probe/neighbour_read.h"

namespace zorvan::cli {
namespace {

/// At most this many candidates are listed per tag; the rest are counted.
constexpr std::size_t kListed = 10;

// A separator goes before every part but the first, e.g. {"a", "b"} with ", " gives "a, b".
std::string Joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (const auto& part : parts) text += (text.empty() ? "" : std::string(separator)) + part;
    return text;
}

}  // namespace

std::optional<std::vector<ExpectedTag>> ReadExpectedTags(const std::vector<std::string>& texts,
                                                         const std::string& decimalSeparator) {
    std::vector<ExpectedTag> expected;
    for (const auto& text : texts) {
        // The last '=' splits the text, so a tag name may itself contain '=': "A=B=1.5" gives tag
        // "A=B" and value "1.5".
        const auto equals = text.rfind('=');
        const auto value = equals == std::string::npos
                               ? std::nullopt
                               : ReadExpectedValue(std::string_view(text).substr(equals + 1), decimalSeparator);
        // A missing '=', an empty tag name or an unreadable value rejects the whole list at its
        // first bad entry.
        if (equals == std::string::npos || equals == 0 || !value) {
            PrintLine(stderr, "--expect: " + JsonString(text) + " is not TAG=VALUE with a number (a point or \"" +
                                  decimalSeparator + "\" before the decimals) or on/off");
            return std::nullopt;
        }
        expected.push_back({text.substr(0, equals), *value});
    }
    return expected;
}

std::optional<ExpectSearch> ExpectSearch::Make(const std::vector<ScadaDevice>& devices,
                                               const std::vector<ExpectedTag>& expected) {
    // Every tag of every device with the wanted name gets a tracker keyed by (device index, tag
    // index); a later --expect for the same tag replaces the earlier one's value.
    ExpectSearch search(devices);
    for (const auto& wanted : expected) {
        bool found = false;
        for (std::size_t d = 0; d < devices.size(); ++d) {
            for (std::size_t t = 0; t < devices[d].tags.size(); ++t) {
                if (devices[d].tags[t].identity.name != wanted.tag) continue;
                search.trackers_.insert_or_assign({d, t}, CandidateTracker(devices[d].tags[t], wanted.value));
                found = true;
            }
        }
        // A wanted name that matches no read tag fails the whole search.
        if (!found) {
            PrintLine(stderr, "--expect: no tag named " + JsonString(wanted.tag) + " is read");
            return std::nullopt;
        }
    }
    return search;
}

void ExpectSearch::DeviceDone(std::size_t d, int pass, const ReadSettings& settings, std::FILE* out) {
    const ScadaDevice& device = (*devices_)[d];
    // Only trackers of device d are updated; the registers are read at the settings' address when
    // given, else the device's own, else "".
    for (auto& [key, tracker] : trackers_) {
        if (key.first != d) continue;
        const NeighbourRead read =
            ReadAroundTag(device, tracker.Tag(), settings.address.value_or(device.address.value_or("")),
                          settings.readers(device), settings.unitId);
        // A failed read leaves the tracker's candidates as they were but marks the tag not found
        // for this pass.
        if (!read.error) tracker.Update(pass, read.window);
        const auto& candidates = tracker.Candidates();
        // The entry is overwritten on each pass, so it reflects the latest pass only.
        found_[key] = !read.error && std::any_of(candidates.begin(), candidates.end(),
                                                 [](const TrackedCandidate& c) { return c.matches; });
        for (const auto& line : Lines(tracker, read.error)) PrintLine(out, line);
    }
}

bool ExpectSearch::AllFound() const {
    // The size test makes a tracker whose device has had no pass yet count as not found; with no
    // trackers at all the result is true.
    return std::all_of(found_.begin(), found_.end(), [](const auto& entry) { return entry.second; }) &&
           found_.size() == trackers_.size();
}

std::vector<std::string> ExpectSearch::Lines(const CandidateTracker& tracker, const std::optional<std::string>& error) {
    const std::string name = JsonString(tracker.Tag().identity.name.value_or(""));
    const std::string head = name + " should read " + tracker.Expected().text;
    // When the read failed, one line says why and no candidates are listed.
    if (error) return {head + ": the registers around it could not be read: " + *error};
    const auto& candidates = tracker.Candidates();
    // With no candidates left, the last search's value under each type is shown instead.
    if (candidates.empty()) {
        const ValueSearch& search = tracker.LastSearch();
        std::vector<std::string> under;
        for (const auto& [type, value] : search.valueUnderEachType) under.push_back(type + " " + value);
        return {name + ": " + search.nothingMatches, "  under each type: " + Joined(under, ", ")};
    }
    std::vector<std::string> lines{head + ": " + std::to_string(candidates.size()) +
                                   (candidates.size() == 1 ? " candidate" : " candidates")};
    // At most kListed are listed, numbered from 1: 13 candidates give 10 lines and "and 3 more".
    for (std::size_t i = 0; i < candidates.size() && i < kListed; ++i) {
        const TrackedCandidate& tracked = candidates[i];
        const ValueCandidate& candidate = tracked.candidate;
        std::string line = "  " + std::to_string(i + 1) + ". " + candidate.type + " at " +
                           RegisterLabel(candidate.kind, candidate.address);
        if (candidate.bit) line += " bit " + std::to_string(*candidate.bit);
        // An empty value means the candidate's register was not read on the last pass.
        line += " gives " + (tracked.value.empty() ? std::string("nothing (not read)") : tracked.value);
        if (!tracked.matches) {
            // The pass at which the candidate stopped matching; 0 when the tracker recorded none.
            line += ", no longer " + tracker.Expected().text + " (since pass " +
                    std::to_string(tracked.stoppedAtPass.value_or(0)) + ")";
        }
        // No changes means the candidate reads the tag with the export's own settings.
        line +=
            ": " + (candidate.changes.empty() ? std::string("as the export has it") : Joined(candidate.changes, "; "));
        lines.push_back(std::move(line));
    }
    if (candidates.size() > kListed) {
        lines.push_back("  and " + std::to_string(candidates.size() - kListed) + " more");
    }
    return lines;
}

}  // namespace zorvan::cli
