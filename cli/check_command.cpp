// The --check command: an export's findings and counts, without writing anything.
#include "check_command.h"

#include <cstdio>

#include "checker/export_check.h"
#include "console_report.h"
#include "exit_codes.h"

namespace zorvan::cli {
namespace {

// Names the help group shared by all three flags and by the example.
constexpr const char* kGroup = "Check";

}  // namespace

void CheckCommand::Define(CLI::App& app, CommandHelp& help) {
    // The option pointer is kept so --strict can require it and other commands can test it.
    checkOption_ = app.add_flag("--check", check_,
                                "Check EXPORT without writing anything: one line per error or warning, then the "
                                "counts; exit 1 when there are errors")
                       ->group(kGroup);
    // --json does not need --check, since --probe uses it too.
    jsonOption_ =
        app.add_flag("--json", json_,
                     "With --check: print the findings as a JSON array; with --probe: one JSON object per tag and line")
            ->group(kGroup);
    app.add_flag("--strict", strict_,
                 "With --check: warnings count as errors for the exit status, so that a script can refuse an "
                 "export the SCADA would partly ignore")
        ->needs(checkOption_)
        ->group(kGroup);
    help.SetExample(kGroup, "zorvan-convert --check --strict rio8-export.json");
}

int CheckCommand::Run() {
    // Takes the export path and separators parsed by ConvertCommand, so the check reads the input
    // as conversion would.
    const CheckReport report = CheckExport(convert_.Options().inputs.exportPath, convert_.ChosenSeparators());
    if (json_) {
        // With --json, only the array is printed, without the counts line.
        PrintText(stdout, FindingsJson(report));
    } else {
        for (const auto& finding : report.findings) PrintLine(stdout, FindingLine(finding));
        PrintLine(stdout, CountsLine(report));
    }
    // For example, 0 errors and 2 warnings give kConverted, but kNotConverted under --strict.
    const bool refused = report.Errors() > 0 || (strict_ && report.Warnings() > 0);
    return refused ? kNotConverted : kConverted;
}

}  // namespace zorvan::cli
