// The corrections file beside an export, and writing the corrected tags into a built device record.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/convert_export.h"
#include "json/json_tree.h"

namespace zorvan {

/// A corrections file that cannot be read, written or is malformed; what()
/// says why, with the line when one is to blame.
class CorrectionsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// One tag corrected on the bench: the type and register that make the
/// SCADA show what the field shows.
struct TagCorrection {
    std::string device;     ///< the device's name, as the import file names it
    std::string tag;        ///< the tag's name
    std::string type;       ///< the SCADA type to write, "Float32MLE"
    std::string address;    ///< the 1-based register number to write, "22"
    std::string change;     ///< what changed, in words
    std::string when;       ///< local time of the pick, "2026-12-17 14:02:11"
    std::string valueSeen;  ///< the value the field showed
    bool operator==(const TagCorrection&) const = default;
};

/// The corrections file of the export at `exportPath`, beside it: the
/// export's name without its extension, then "-corrections.csv"
/// ("C:\Exports\rio8-export.json" gives "C:\Exports\rio8-export-corrections.csv").
std::string CorrectionsPath(std::string_view exportPath);

/// The file's text: the header device,tag,type,address,what changed,when,value seen,
/// then one row per correction, CR LF line ends, fields quoted as CSV needs.
std::string CorrectionsCsv(const std::vector<TagCorrection>& corrections);

/// The corrections of CorrectionsCsv's text. Throws CorrectionsError at a
/// header that is not CorrectionsCsv's, a row of another number of fields,
/// an empty device, tag or type, and an address that is no register number.
std::vector<TagCorrection> ParseCorrections(std::string_view text);

/// The corrections in the file at `path`; none when no file is there.
/// Throws CorrectionsError when it cannot be read or parsed.
std::vector<TagCorrection> ReadCorrections(const std::string& path);

/// Writes `corrections` to `path` in one step (WriteFileAtomically). Throws
/// CorrectionsError ("cannot write PATH: why").
void WriteCorrections(const std::string& path, const std::vector<TagCorrection>& corrections);

/// The corrections of a run: those of the file at `explicitPath` when given
/// (which must exist), else those of the file beside each of `exportPaths`
/// that has one, in order. Throws CorrectionsError.
std::vector<TagCorrection> CorrectionsForRun(const std::optional<std::string>& explicitPath,
                                             const std::vector<std::string>& exportPaths);

/// Adds `correction` to `corrections`, in place of an earlier one for the
/// same device and tag.
void RecordCorrection(std::vector<TagCorrection>& corrections, TagCorrection correction);

/// Writes each device's tags as corrected: a tag named in a correction of
/// the device's name gets its "type" and "address" (in place, every other
/// field as it was), then `next` (when given) reworks the tree. Corrections
/// for a tag the device no longer has, or for a device the run does not
/// convert, are not applied and are named in Findings.
class CorrectionsStep final : public DeviceTreeStep {
public:
    explicit CorrectionsStep(std::vector<TagCorrection> corrections, DeviceTreeStep* next = nullptr);
    std::unique_ptr<JsonTree> Apply(std::unique_ptr<JsonTree> built) override;

    /// After the run, one line per correction in file order:
    /// "\"FlowRate\": written as Float32MLE, corrected on the bench at 14:02 (the export says Float32)",
    /// or, for a stale one, why it was not applied.
    std::vector<std::string> Findings() const;
    /// How many corrections were applied to a tag.
    std::size_t AppliedCount() const;

private:
    struct Outcome {
        bool applied = false;
        bool deviceSeen = false;
        std::string exportType;  ///< the tag's type before the correction
        std::string exportAddress;
    };
    std::vector<TagCorrection> corrections_;
    std::vector<Outcome> outcomes_;
    DeviceTreeStep* next_;
};

}  // namespace zorvan
