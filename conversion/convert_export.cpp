#include "convert_export.h"

#include <memory>
#include <system_error>
#include <utility>

#include "export_document.h"
#include "export_walk.h"
#include "file_system.h"
#include "json_text.h"
#include "large_buffer.h"
#include "memo_text.h"

namespace zorvan {
namespace {

constexpr std::string_view kFailed = "Error!";
constexpr std::string_view kNoData = "El Fichero no contiene datos adecuados";
constexpr std::string_view kNothingWritten = "No se ha generado el fichero por no encontrar datos de importación válidos";

std::string QuotedPathMessage(std::string_view lead, const std::string& path, const std::error_code& error) {
    return std::string(lead) + "\"" + path + "\": " + error.message();
}

/// The import file: "[", the device text and "]", each line ended by CR LF.
std::string ImportFileBytes(const JsonTree& tree) {
    std::string bytes;
    bytes.reserve(JsonTextSize(tree, tree.Root()) + 8);
    AdviseLargeBuffer(bytes.data(), bytes.capacity());
    bytes += "[\r\n";
    AppendJsonText(bytes, tree, tree.Root());
    bytes += "\r\n]\r\n";
    return bytes;
}

/// Loads the export and builds the device tree. Every failure is reported
/// as "Error!" and leaves no device record, so that nothing half-built is written.
bool BuildGuarded(const ConversionInputs& inputs, const ConversionEnvironment& env, ConversionReport& report,
                  JsonTree& tree) {
    try {
        const auto document = std::make_unique<ExportDocument>(inputs.exportPath);
        const WalkResult walk = BuildDeviceTree(*document, {inputs.ipAddress, inputs.deviceName}, env.ids,
                                                env.separators, tree);
        if (walk.emptyRoot) report.ShowMessage(kNoData);
        return walk.deviceCreated;
    } catch (const std::exception& failure) {
        report.FailureDetail(failure.what());
        report.ShowMessage(kFailed);
        return false;
    }
}

/// Shows the file now at `path` in the memo; with no file there the memo is cleared.
void ReloadMemo(const std::string& path, ConversionReport& report) {
    if (!IsExistingFile(path)) {
        report.ReplaceMemo({});
        return;
    }
    std::string text;
    try {
        text = ReadRegularFile(path);
    } catch (const std::system_error& e) {
        throw ConversionError(QuotedPathMessage("Unable to open file ", path, e.code()));
    }
    report.ShowFileInMemo(std::move(text));
}

}  // namespace

void ConversionReport::ShowFileInMemo(std::string fileText) {
    ReplaceMemo(MemoText(fileText));
}

void ConversionReport::WriteOutput(const std::string& path, std::string_view bytes) {
    try {
        WriteFileAtomically(path, bytes);
    } catch (const std::system_error& e) {
        throw ConversionError(QuotedPathMessage("Unable to create file ", path, e.code()));
    }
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
    const bool deviceCreated = BuildGuarded(inputs, env, report, *tree);

    ConversionOutcome outcome = ConversionOutcome::NothingWritten;
    if (deviceCreated) {
        if (step != nullptr) tree = step->Apply(std::move(tree));
        std::string bytes = ImportFileBytes(*tree);
        tree.reset();  // the text is all that is needed from here on
        report.WriteOutput(outputPath, bytes);
        outcome = ConversionOutcome::Written;
        if (report.WantsMemo()) report.ShowFileInMemo(std::move(bytes));
    } else {
        report.ShowMessage(kNothingWritten);
    }
    if (report.WantsMemo()) ReloadMemo(outputPath, report);
    return outcome;
}

}  // namespace zorvan
