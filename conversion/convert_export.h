// The conversion of an export into a device-import file, which the window and the CLI both run.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_tree.h"
#include "output_path.h"
#include "separators.h"
#include "short_id.h"

namespace zorvan {

/// A failure that the run does not catch: the output file could not be
/// written, or could not be read back to be shown. Front ends show it in their
/// exception report.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// What a run tells its front end, in the order the run does it.
class ConversionReport {
public:
    virtual ~ConversionReport() = default;

    /// The run named the output file because the output path was empty.
    virtual void OutputPathNamed(std::string_view path) = 0;

    /// A message for the user ("Error!", "El Fichero no contiene datos adecuados", ...).
    virtual void ShowMessage(std::string_view text) = 0;

    /// Called right before ShowMessage("Error!") with an English account of
    /// what failed, for front ends that can show it; the window ignores it.
    virtual void FailureDetail(std::string_view /*detail*/) {}

    /// Whether the front end shows the file at the output path: the bytes a
    /// run writes, and when it ends, the file that is there then (read back,
    /// or the one a failed run left as it was). The default says no, and the
    /// run skips those steps and the reading back.
    virtual bool ShowsOutputFile() const { return false; }

    /// The whole text of the file at the output path, which the run no longer
    /// needs; only called when ShowsOutputFile() says yes.
    virtual void ShowOutputFile(std::string /*fileText*/) {}

    /// No file is at the output path when the run ends; only called when
    /// ShowsOutputFile() says yes.
    virtual void ShowNoOutputFile() {}

    /// Whether the run may write the finished import file at `path` now; the
    /// default says yes. A front end may ask its user first, as the window
    /// does before it writes kept ids over an earlier import.
    virtual bool MayWrite(const std::string& /*path*/) { return true; }

    /// Writes the finished import file. The default saves it atomically at
    /// `path` and throws ConversionError on failure.
    virtual void WriteOutput(const std::string& path, std::string_view bytes);

    /// Whether WriteOutput saves the file at the path it is given, as the
    /// default does; a front end that sends the bytes elsewhere (standard
    /// output, memory) says no, and the run does not compare that path with
    /// the export.
    virtual bool WritesToOutputPath() const { return true; }
};

/// The four texts of a run, as the window's edit boxes hold them.
struct ConversionInputs {
    std::string exportPath;
    std::string ipAddress;
    std::string deviceName;
    std::string outputPath;
};

/// What a run depends on outside its inputs.
struct ConversionEnvironment {
    IdSource& ids;
    const Clock& clock;
    Separators separators;
};

/// A step between building the device tree and writing it, for front ends
/// that rework the built record (for example to reuse an earlier import's ids).
class DeviceTreeStep {
public:
    virtual ~DeviceTreeStep() = default;
    /// Returns the tree to write in place of `built`.
    virtual std::unique_ptr<JsonTree> Apply(std::unique_ptr<JsonTree> built) = 0;
};

/// How a run ended, for front ends that need an exit status.
enum class ConversionOutcome {
    NoExportFile,    ///< nothing at the export path: nothing was done
    NothingWritten,  ///< the export held no importable data, or failed to load or map
    Written,         ///< the import file was written
    Declined,        ///< the front end did not let the run write the file: nothing was written
};

/// Throws ConversionError ("Unable to create file "OUTPUT": the output file
/// is the export itself") when `outputPath` names the very file at
/// `exportPath` (IsSameFile), so that no conversion replaces its own export.
void RefuseToReplaceExport(const std::string& outputPath, const std::string& exportPath);

/// Throws ConversionError ("Unable to create file "OUTPUT": the output file
/// is the device list itself") when `outputPath` names the very file at
/// `listPath`, so that no run of several devices replaces its own list.
void RefuseToReplaceDeviceList(const std::string& outputPath, const std::string& listPath);

/// Converts the export at `inputs.exportPath` into a device-import file.
/// Names the output when `inputs.outputPath` is empty, shows the run's
/// messages, writes the file all or nothing (when the report's MayWrite
/// agrees), and shows the file then at the output path. Throws
/// ConversionError when writing or reading it back fails, and when the
/// output path names the export itself (then nothing is written and the
/// export stays as it was).
ConversionOutcome ConvertExport(const ConversionInputs& inputs, const ConversionEnvironment& env,
                                ConversionReport& report);

/// ConvertExport, with `step` (when not null) applied to a successfully
/// built device tree before it is written.
ConversionOutcome ConvertExport(const ConversionInputs& inputs, const ConversionEnvironment& env,
                                ConversionReport& report, DeviceTreeStep* step);

/// An export converted in memory with the variables whose field rules fail left out.
struct InMemoryConversion {
    std::unique_ptr<JsonTree> device;  ///< the device record built; null when the export makes none
    std::vector<std::string> leftOut;  ///< per variable left out, in file order, what failed
};

/// Converts the export at `inputs.exportPath` as ConvertExport builds it,
/// writing nothing and showing no file, except that a variable whose field
/// rule fails makes no tag and is named in `leftOut` instead of stopping the
/// run; every other tag gets exactly its fields, ids aside. Shows
/// ConvertExport's messages: "Error!" after the failure detail when the
/// export does not load, "no data" for an empty root, "nothing written" when
/// there is no device. `inputs.outputPath` is not used.
InMemoryConversion ConvertExportLeavingOutFailures(const ConversionInputs& inputs, const ConversionEnvironment& env,
                                                   ConversionReport& report);

}  // namespace zorvan
