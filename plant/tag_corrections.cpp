// The corrections file beside an export, and writing the corrected tags into a built device record.
#include "tag_corrections.h"

#include <algorithm>
#include <array>
#include <system_error>

#include "device_list.h"
#include "json/json_text.h"
#include "platform/file_system.h"
#include "platform/text_basics.h"
#include "scada/scada_tag.h"

namespace zorvan {
namespace {

// The exact header row. Its order matches the field order in CorrectionsCsv and the indices 0 to 6
// in ParseCorrections.
constexpr std::array<std::string_view, 7> kHeader{"device",       "tag",  "type",      "address",
                                                  "what changed", "when", "value seen"};

// Every parse error carries "line N: " so the user can find the row.
[[noreturn]] void FailAt(std::size_t line, const std::string& why) {
    throw CorrectionsError("line " + std::to_string(line) + ": " + why);
}

/// "14:02" of "2026-12-17 14:02:11"; a time of another form as it stands.
std::string_view ClockTime(std::string_view when) {
    // A text of at least 16 characters with a space at index 10 and ':' at index 13 yields the
    // five characters from index 11. Anything else is returned whole.
    if (when.size() >= 16 && when[10] == ' ' && when[13] == ':') return when.substr(11, 5);
    return when;
}

}  // namespace

std::string CorrectionsPath(std::string_view exportPath) {
    const std::string_view folder = FolderPart(exportPath, "/\\", true);
    std::string_view name = exportPath.substr(folder.size());
    // Strips the extension from the last dot unless the dot starts the name: "plant.json" gives
    // "plant-corrections.csv", "a.b.json" gives "a.b-corrections.csv", and ".json" stays whole.
    if (const auto dot = name.rfind('.'); dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    return std::string(folder) + std::string(name) + "-corrections.csv";
}

std::string CorrectionsCsv(const std::vector<TagCorrection>& corrections) {
    std::string text;
    // The header is joined without quoting; each data field below goes through AppendCsvField, and
    // every row ends with CRLF.
    for (const auto column : kHeader) text += (text.empty() ? "" : ",") + std::string(column);
    text += "\r\n";
    for (const auto& c : corrections) {
        const std::array<const std::string*, 7> fields{&c.device, &c.tag,  &c.type,     &c.address,
                                                       &c.change, &c.when, &c.valueSeen};
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0) text += ',';
            AppendCsvField(text, *fields[i]);
        }
        text += "\r\n";
    }
    return text;
}

std::vector<TagCorrection> ParseCorrections(std::string_view text) {
    std::vector<CsvRecord> records;
    try {
        records = ReadCsvRecords(text);
    } catch (const CsvSyntaxError& failure) {
        // CSV syntax errors keep the reader's line number in the same "line N: " form.
        FailAt(failure.line(), failure.what());
    }
    // Rows whose fields are all empty are dropped before the header check, so blank lines anywhere
    // are ignored, while the remaining rows keep their own line numbers.
    std::erase_if(records, [](const CsvRecord& record) {
        return std::all_of(record.fields.begin(), record.fields.end(), [](const std::string& f) { return f.empty(); });
    });
    if (records.empty()) FailAt(1, "no header row");
    const std::vector<std::string> header(kHeader.begin(), kHeader.end());
    // The header must match exactly, including case, column order and column count.
    if (records.front().fields != header) {
        FailAt(records.front().line, "the header is not device,tag,type,address,what changed,when,value seen");
    }
    std::vector<TagCorrection> corrections;
    for (std::size_t r = 1; r < records.size(); ++r) {
        const auto& [line, f] = records[r];
        if (f.size() != kHeader.size()) {
            FailAt(line, std::to_string(f.size()) + " fields, " + std::to_string(kHeader.size()) + " expected");
        }
        // Only the device, tag and type are required; the change, time and value seen may be
        // empty.
        if (f[0].empty() || f[1].empty() || f[2].empty()) FailAt(line, "the device, tag or type is empty");
        // The address must read as a plain register number; any other form rejects the whole file.
        if (ReadRegisterAddress(f[3]).form != RegisterAddress::Form::Register) {
            FailAt(line, "address " + JsonString(f[3]) + " is not a register number from 1 to 65536");
        }
        corrections.push_back({f[0], f[1], f[2], f[3], f[4], f[5], f[6]});
    }
    return corrections;
}

std::vector<TagCorrection> ReadCorrections(const std::string& path) {
    // A missing file means no corrections, not an error.
    if (!IsExistingFile(path)) return {};
    std::string text;
    try {
        text = ReadRegularFile(path);
    } catch (const std::system_error& failure) {
        throw CorrectionsError("cannot read " + path + ": " + failure.code().message());
    }
    try {
        return ParseCorrections(text);
    } catch (const CorrectionsError& failure) {
        // Prefixes the path, giving "path: line N: why".
        throw CorrectionsError(path + ": " + failure.what());
    }
}

void WriteCorrections(const std::string& path, const std::vector<TagCorrection>& corrections) {
    try {
        WriteFileAtomically(path, CorrectionsCsv(corrections));
    } catch (const std::system_error& failure) {
        // An error in the folder-flush category comes after the file is already in place, so it
        // counts as success.
        if (failure.code().category() == FolderFlushCategory()) return;  // the file is in place
        throw CorrectionsError("cannot write " + path + ": " + failure.code().message());
    }
}

std::vector<TagCorrection> CorrectionsForRun(const std::optional<std::string>& explicitPath,
                                             const std::vector<std::string>& exportPaths) {
    if (explicitPath) {
        // Unlike the per-export files, an explicitly named file must exist.
        if (!IsExistingFile(*explicitPath)) throw CorrectionsError("no corrections file at " + *explicitPath);
        return ReadCorrections(*explicitPath);
    }
    std::vector<TagCorrection> all;
    std::vector<std::string> read;
    for (const auto& exportPath : exportPaths) {
        const std::string path = CorrectionsPath(exportPath);
        // Several exports can share one corrections path, and each file is read only once.
        if (std::find(read.begin(), read.end(), path) != read.end()) continue;  // two rows of one export
        read.push_back(path);
        for (auto& correction : ReadCorrections(path)) all.push_back(std::move(correction));
    }
    return all;
}

// At most one correction per device and tag: a later one replaces the earlier in its position,
// otherwise it is appended.
void RecordCorrection(std::vector<TagCorrection>& corrections, TagCorrection correction) {
    for (auto& earlier : corrections) {
        if (earlier.device == correction.device && earlier.tag == correction.tag) {
            earlier = std::move(correction);
            return;
        }
    }
    corrections.push_back(std::move(correction));
}

// outcomes_ holds one Outcome per correction, matched by index, which Apply fills and Findings
// reads.
CorrectionsStep::CorrectionsStep(std::vector<TagCorrection> corrections, DeviceTreeStep* next)
    : corrections_(std::move(corrections)), outcomes_(corrections_.size()), next_(next) {}

std::unique_ptr<JsonTree> CorrectionsStep::Apply(std::unique_ptr<JsonTree> built) {
    JsonTree& tree = *built;
    // Corrections match the record's root "name"; a record without one matches only corrections
    // whose device is empty.
    const std::string device = StringMemberValue(tree, tree.Root(), "name").value_or("");
    const JsonTree::NodeId tags = tree.FindMember(tree.Root(), "tags");
    for (std::size_t i = 0; i < corrections_.size(); ++i) {
        const TagCorrection& correction = corrections_[i];
        if (correction.device != device) continue;
        Outcome& outcome = outcomes_[i];
        // The device counts as seen even when its record has no "tags", so Findings then reports
        // the tag as missing rather than the device.
        outcome.deviceSeen = true;
        if (tags == JsonTree::kNone) continue;
        // Every tag with the corrected name is rewritten, not only the first.
        for (auto tag = tree.FirstChild(tags); tag != JsonTree::kNone; tag = tree.NextSibling(tag)) {
            if (StringMemberValue(tree, tag, "name") != correction.tag) continue;
            // The export's values are captured only before the first application, so Findings
            // compares against what the export said, not against an earlier correction.
            if (!outcome.applied) {
                outcome.exportType = StringMemberValue(tree, tag, "type").value_or("");
                outcome.exportAddress = StringMemberValue(tree, tag, "address").value_or("");
            }
            // PlaceMember adds "type" and "address" when absent, so a tag lacking them still gets
            // the corrected values.
            tree.SetString(tree.PlaceMember(tag, "type"), correction.type);
            tree.SetString(tree.PlaceMember(tag, "address"), correction.address);
            outcome.applied = true;
        }
    }
    // Passes the record on to the next step if one is chained; otherwise it returns the record.
    return next_ != nullptr ? next_->Apply(std::move(built)) : std::move(built);
}

std::vector<std::string> CorrectionsStep::Findings() const {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < corrections_.size(); ++i) {
        const TagCorrection& c = corrections_[i];
        const Outcome& outcome = outcomes_[i];
        const std::string name = JsonString(c.tag);
        // A device never converted and a tag the export no longer has are reported differently,
        // and neither line shows types.
        if (!outcome.deviceSeen) {
            lines.push_back(name + ": the correction is not applied: no device named " + JsonString(c.device) +
                            " is converted");
            continue;
        }
        if (!outcome.applied) {
            lines.push_back(name + ": the correction is not applied: the export no longer has this tag on device " +
                            JsonString(c.device));
            continue;
        }
        std::string written = c.type;
        std::string says = outcome.exportType;
        // The address is mentioned only when it differs from the export's, e.g. "written as Int16
        // at address 40001 (the export says Float32 at address 40003)".
        if (outcome.exportAddress != c.address) {
            written += " at address " + c.address;
            says += " at address " + outcome.exportAddress;
        }
        lines.push_back(name + ": written as " + written + ", corrected on the bench at " +
                        std::string(ClockTime(c.when)) + " (the export says " + says + ")");
    }
    return lines;
}

std::size_t CorrectionsStep::AppliedCount() const {
    std::size_t applied = 0;
    // Counts the corrections that reached at least one tag, no matter how many records they
    // touched.
    for (const auto& outcome : outcomes_) applied += outcome.applied ? 1 : 0;
    return applied;
}

}  // namespace zorvan
