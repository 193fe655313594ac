// The conversion of an export into a device-import file, which the window and the CLI both run.
#include "convert_export.h"

#include <memory>
#include <system_error>
#include <utility>

#include "export_document.h"
#include "export_walk.h"
#include "import_file.h"
#include "platform/file_system.h"
#include "run_messages.h"

namespace zorvan {
namespace {

/// Why an output path that names an input of the run is not written.
constexpr std::string_view kOutputIsExport = "the output file is the export itself";
constexpr std::string_view kOutputIsDeviceList = "the output file is the device list itself";

std::string QuotedPathMessage(std::string_view lead, const std::string& path, std::string_view reason) {
    return std::string(lead) + "\"" + path + "\": " + std::string(reason);
}

void RefuseToReplaceInput(const std::string& outputPath, const std::string& inputPath, std::string_view reason) {
    if (IsSameFile(outputPath, inputPath)) {
        throw ConversionError(QuotedPathMessage("Unable to create file ", outputPath, reason));
    }
}

/// Loads the export and builds the device tree. Every failure is reported
/// as "Error!" and leaves no device record, so that nothing half-built is written.
WalkResult BuildGuarded(const ConversionInputs& inputs, const ConversionEnvironment& env, ConversionReport& report,
                        JsonTree& tree, FailingVariables failing) {
    try {
        const auto document = std::make_unique<ExportDocument>(inputs.exportPath);
        WalkResult walk =
            BuildDeviceTree(*document, {inputs.ipAddress, inputs.deviceName}, env.ids, env.separators, tree, failing);
        if (walk.emptyRoot) report.ShowMessage(kNoDataMessage);
        return walk;
    } catch (const std::exception& failure) {
        report.FailureDetail(failure.what());
        report.ShowMessage(kFailedMessage);
        return {};
    }
}

/// Shows the file now at `path`, or that there is none.
void ShowFileNowAt(const std::string& path, ConversionReport& report) {
    if (!IsExistingFile(path)) {
        report.ShowNoOutputFile();
        return;
    }
    std::string text;
    try {
        text = ReadRegularFile(path);
    } catch (const std::system_error& e) {
        throw ConversionError(QuotedPathMessage("Unable to open file ", path, e.code().message()));
    }
    report.ShowOutputFile(std::move(text));
}

}  // namespace

void ConversionReport::WriteOutput(const std::string& path, std::string_view bytes) {
    try {
        WriteFileAtomically(path, bytes);
    } catch (const std::system_error& e) {
        throw ConversionError(QuotedPathMessage("Unable to create file ", path, e.code().message()));
    } catch (const std::exception& e) {
        // Anything else that stops the save, such as no random name for the
        // temporary file, is the same failure to the caller.
        throw ConversionError(QuotedPathMessage("Unable to create file ", path, e.what()));
    }
}

void RefuseToReplaceExport(const std::string& outputPath, const std::string& exportPath) {
    RefuseToReplaceInput(outputPath, exportPath, kOutputIsExport);
}

void RefuseToReplaceDeviceList(const std::string& outputPath, const std::string& listPath) {
    RefuseToReplaceInput(outputPath, listPath, kOutputIsDeviceList);
}

ConversionOutcome ConvertExport(const ConversionInputs& inputs, const ConversionEnvironment& env,
                                ConversionReport& report) {
    return ConvertExport(inputs, env, report, nullptr);
}

ConversionOutcome ConvertExport(const ConversionInputs& inputs, const ConversionEnvironment& env,
                                ConversionReport& report, DeviceTreeStep* step) {
    if (!IsExistingFile(inputs.exportPath)) return ConversionOutcome::NoExportFile;

    std::string outputPath = inputs.outputPath;
    if (outputPath.empty()) {
        outputPath = DefaultOutputPath(inputs.exportPath, env.clock);
        report.OutputPathNamed(outputPath);
    }

    auto tree = std::make_unique<JsonTree>();
    const bool deviceCreated = BuildGuarded(inputs, env, report, *tree, FailingVariables::StopTheWalk).deviceCreated;

    ConversionOutcome outcome = ConversionOutcome::NothingWritten;
    if (deviceCreated) {
        if (step != nullptr) tree = step->Apply(std::move(tree));
        std::string bytes = ImportFileBytes(*tree);
        tree.reset();  // the text is all that is needed from here on
        if (report.WritesToOutputPath()) RefuseToReplaceExport(outputPath, inputs.exportPath);
        if (report.MayWrite(outputPath)) {
            report.WriteOutput(outputPath, bytes);
            outcome = ConversionOutcome::Written;
            if (report.ShowsOutputFile()) report.ShowOutputFile(std::move(bytes));
        } else {
            outcome = ConversionOutcome::Declined;
        }
    } else {
        report.ShowMessage(kNothingWrittenMessage);
    }
    if (report.ShowsOutputFile()) ShowFileNowAt(outputPath, report);
    return outcome;
}

InMemoryConversion ConvertExportLeavingOutFailures(const ConversionInputs& inputs, const ConversionEnvironment& env,
                                                   ConversionReport& report) {
    InMemoryConversion converted{std::make_unique<JsonTree>(), {}};
    WalkResult walk = BuildGuarded(inputs, env, report, *converted.device, FailingVariables::LeaveOut);
    converted.leftOut = std::move(walk.leftOut);
    if (!walk.deviceCreated) {
        converted.device.reset();
        report.ShowMessage(kNothingWrittenMessage);
    }
    return converted;
}

}  // namespace zorvan
