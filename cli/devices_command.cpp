// The --devices command: every export of a device list converted into one import file.
#include "devices_command.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

#include "console_report.h"
#include "conversion/output_path.h"
#include "exit_codes.h"
#include "plant/device_list.h"
#include "plant/device_set.h"

namespace zorvan::cli {
namespace {

// The help group that holds --devices and its example.
constexpr const char* kGroup = "Several devices";

}  // namespace

void DevicesCommand::Define(CLI::App& app, CommandHelp& help) {
    app.add_option("--devices", listPath_,
                   "Convert every export of LIST, a CSV file with the header export,ip,name, into one "
                   "import file (default: devicescadaYYYYMMDDhhmm.JSON beside LIST); with --probe, read every "
                   "device of LIST instead, each at its row's ip")
        ->option_text("LIST")
        ->group(kGroup);
    help.SetExample(kGroup, "zorvan-convert --devices plant.csv --reuse-ids plant.JSON -o plant.JSON");
}

void DevicesCommand::Check() const {
    const ConvertOptions& convert = convert_.Options();
    // Without --devices the plain conversion runs, and CLI11 does not require EXPORT, so its
    // absence is turned into a RequiredError here.
    if (!listPath_) {
        if (convert.exportPath->count() == 0) throw CLI::RequiredError(convert.exportPath->get_name());
        return;
    }
    // The list gives each device its export, address and name.
    for (const CLI::Option* excluded : {convert.exportPath, convert.ipAddress, convert.deviceName}) {
        // The first of EXPORT, --ip and --name that was given, in that order, is the one named in
        // the error.
        if (excluded->count() > 0) throw CLI::ExcludesError("--devices", excluded->get_name());
    }
    // --check is excluded too, through the check command's own option.
    if (check_.Asked()) throw CLI::ExcludesError("--devices", check_.CheckOption().get_name());
}

std::optional<std::vector<DeviceRow>> ReadListOrSayWhy(const std::string& listPath) {
    std::vector<DeviceRow> rows;
    try {
        rows = ReadDeviceList(listPath);
    } catch (const DeviceListError& failure) {
        PrintLine(stderr, listPath + ": " + failure.what());
        return std::nullopt;
    }
    std::vector<std::string> lines;
    // Labels are built in row order, one per row, so each row is named by its line in the list
    // when a shared name is warned of.
    for (const DeviceRow& row : rows) lines.push_back("line " + std::to_string(row.line));
    for (const SharedDeviceName& shared : SharedDeviceNames(rows)) {
        PrintLine(stderr, "warning: " + listPath + ": " + SharedDeviceNameWarning(shared, lines));
    }
    return rows;
}

// Steps run in a fixed order: the list is read, previous identifiers are loaded for rows.size()
// devices, corrections are loaded and every device is built; only then is the output path chosen
// and written, so any failure before that writes nothing.
int DevicesCommand::Run() {
    const std::string& listPath = *listPath_;
    const std::string& outputPath = convert_.Options().inputs.outputPath;
    const IdReuseOptions& reuseOptions = convert_.Reuse();
    const Separators separators = convert_.ChosenSeparators();
    const auto listed = ReadListOrSayWhy(listPath);
    if (!listed) return kNotConverted;
    const std::vector<DeviceRow>& rows = *listed;
    RandomIdSource ids;
    std::unique_ptr<IdReuse> reuse;
    if (reuseOptions.previousPath) {
        reuse = LoadIdReuse(*reuseOptions.previousPath, rows.size(), ids);
        if (!reuse) return kNotConverted;
    }
    std::vector<std::string> exportPaths;
    for (const auto& row : rows) exportPaths.push_back(row.exportPath);
    auto corrections = LoadCorrectionsStep(convert_.Options(), exportPaths, reuse.get());
    // An empty outer value means loading failed; an empty pointer inside means there are no
    // corrections.
    if (!corrections) return kNotConverted;
    // Corrections act on the device tree when there are any; otherwise the reuse step does, which
    // is null when no --reuse-ids was given.
    DeviceTreeStep* step = *corrections ? corrections->get() : static_cast<DeviceTreeStep*>(reuse.get());
    const DeviceSet set = BuildDeviceSet(rows, ids, separators, step);
    // Every failed row is reported before giving up, then a count, e.g. "nothing written: 2 of 5
    // devices failed".
    if (!set.failures.empty()) {
        for (const auto& failure : set.failures) {
            PrintLine(stderr, listPath + ": line " + std::to_string(failure.line) + " (" + failure.exportText +
                                  "): " + failure.detail);
        }
        PrintLine(stderr, "nothing written: " + std::to_string(set.failures.size()) + " of " +
                              std::to_string(rows.size()) + " devices failed");
        return kNotConverted;
    }
    // An empty -o gives a name beside the list, built from the current time.
    const std::string path = outputPath.empty() ? DefaultOutputPath(listPath, SystemClock()) : outputPath;
    ConsoleReport report(path == kStandardOutput);
    try {
        // Only a real file is checked: the output must not replace the list or any listed export,
        // and a refusal throws into the catch below.
        if (report.WritesToOutputPath()) {
            RefuseToReplaceDeviceList(path, listPath);
            for (const auto& row : rows) RefuseToReplaceExport(path, row.exportPath);
        }
        report.WriteOutput(path, set.bytes);
    } catch (const std::exception& failure) {
        PrintLine(stderr, failure.what());
        return kNotConverted;
    }
    // Findings and reuse counts are printed only after the file has been written.
    PrintCorrectionFindings(corrections->get());
    if (reuse) PrintReuseCounts(*reuse);
    if (path != kStandardOutput) PrintLine(stdout, report.WrittenPath());
    return kConverted;
}

}  // namespace zorvan::cli
