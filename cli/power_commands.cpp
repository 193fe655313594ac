/*
 * Adds and checks the options for checking an export, reusing earlier ids and converting a device
 * list, and runs --check and --devices. DefinePowerOptions binds the options into PowerOptions.
 * CheckPowerOptions must run after parsing, since it reads how often the base options were given.
 * RunDevices reads the list, loads the reuse when asked, builds every device and writes one file
 * only when none failed.
 */
#include "power_commands.h"

#include <cstdio>

#include "console_report.h"
#include "console_stream.h"
#include "plant/device_list.h"
#include "plant/device_set.h"
#include "checker/export_check.h"
#include "conversion/output_path.h"
#include "exit_codes.h"

namespace zorvan::cli {

void DefinePowerOptions(CLI::App& app, PowerOptions& options) {
    auto* check = app.add_flag("--check", options.check,
                               "Check EXPORT without writing anything: one line per error or warning, then the "
                               "counts; exit 1 when there are errors");
    app.add_flag("--json", options.json,
                 "With --check: print the findings as a JSON array; with --probe: one JSON object per tag and line");
    // CLI11 refuses --strict without --check while parsing.
    app.add_flag("--strict", options.strict,
                 "With --check: warnings count as errors for the exit status, so that a script can refuse an "
                 "export the SCADA would partly ignore")
        ->needs(check);
    app.add_option("--reuse-ids", options.reuseIds,
                   "Give the device and its tags the ids they have in PREVIOUS, an earlier device-import file "
                   "(ours or the SCADA's device export)")
        ->option_text("PREVIOUS");
    app.add_option("--devices", options.devices,
                                   "Convert every export of LIST, a CSV file with the header export,ip,name, into one "
                                   "import file (default: devicescadaYYYYMMDDhhmm.JSON beside LIST)")
        ->option_text("LIST");
}

void CheckPowerOptions(const PowerOptions& options, const BaseOptions& base) {
    // EXPORT is required only here, after parsing, because with --devices it must be absent
    // instead; the error names the option as CLI11 would.
    if (!options.devices) {
        if (base.exportPath->count() == 0) throw CLI::RequiredError(base.exportPath->get_name());
        return;
    }
    // The list gives each device its export, address and name.
    for (const CLI::Option* excluded : {base.exportPath, base.ipAddress, base.deviceName}) {
        if (excluded->count() > 0) throw CLI::ExcludesError("--devices", excluded->get_name());
    }
    if (options.check) throw CLI::ExcludesError("--devices", "--check");
}

int RunCheck(const std::string& exportPath, bool json, bool strict, const Separators& separators) {
    const CheckReport report = CheckExport(exportPath, separators);
    if (json) {
        PrintText(stdout, FindingsJson(report));
    } else {
        for (const auto& finding : report.findings) PrintLine(stdout, FindingLine(finding));
        PrintLine(stdout, CountsLine(report));
    }
    // For example, 0 errors and 2 warnings give kConverted, but kNotConverted with `strict`.
    const bool refused = report.Errors() > 0 || (strict && report.Warnings() > 0);
    return refused ? kNotConverted : kConverted;
}

std::unique_ptr<IdReuse> LoadIdReuse(const std::string& previousPath, std::size_t devicesInRun, IdSource& fresh) {
    try {
        // Only PreviousImportError becomes a message and null; any other exception reaches the
        // caller.
        return std::make_unique<IdReuse>(ReadPreviousImport(previousPath), devicesInRun, fresh);
    } catch (const PreviousImportError& failure) {
        PrintLine(stderr, std::string("--reuse-ids: ") + failure.what());
        return nullptr;
    }
}

void PrintReuseCounts(const IdReuse& reuse) {
    for (const auto& count : reuse.Counts()) PrintLine(stderr, ReuseCountLine(count));
}

int RunDevices(const std::string& listPath, const std::string& outputPath, const std::optional<std::string>& reuseIds,
               const Separators& separators) {
    std::vector<DeviceRow> rows;
    try {
        rows = ReadDeviceList(listPath);
    } catch (const DeviceListError& failure) {
        PrintLine(stderr, listPath + ": " + failure.what());
        return kNotConverted;
    }
    // One source serves both the reuse and the set, so every new id is drawn from it.
    RandomIdSource ids;
    std::unique_ptr<IdReuse> reuse;
    if (reuseIds) {
        reuse = LoadIdReuse(*reuseIds, rows.size(), ids);
        if (!reuse) return kNotConverted;
    }
    const DeviceSet set = BuildDeviceSet(rows, ids, separators, reuse.get());
    // All or nothing: with 1 of 5 rows failing, each failure gets a line, then "nothing written: 1
    // of 5 devices failed", and no file is written.
    if (!set.failures.empty()) {
        for (const auto& failure : set.failures) {
            PrintLine(stderr, listPath + ": line " + std::to_string(failure.line) + " (" + failure.exportText +
                                  "): " + failure.detail);
        }
        PrintLine(stderr, "nothing written: " + std::to_string(set.failures.size()) + " of " +
                              std::to_string(rows.size()) + " devices failed");
        return kNotConverted;
    }
    const std::string path = outputPath.empty() ? DefaultOutputPath(listPath, SystemClock()) : outputPath;
    ConsoleReport report(path == "-");
    try {
        // Only a real path is checked, before writing, so the output never replaces the list or
        // any export it names.
        if (report.WritesToOutputPath()) {
            RefuseToReplaceDeviceList(path, listPath);
            for (const auto& row : rows) RefuseToReplaceExport(path, row.exportPath);
        }
        report.WriteOutput(path, set.bytes);
    } catch (const std::exception& failure) {
        PrintLine(stderr, failure.what());
        return kNotConverted;
    }
    // The counts print only after the write succeeded, and on standard error, so they never mix
    // into an import on standard output.
    if (reuse) PrintReuseCounts(*reuse);
    // With "-", standard output carries the import itself, so the path line is left out.
    if (path != "-") PrintLine(stdout, report.WrittenPath());
    return kConverted;
}

}  // namespace zorvan::cli
