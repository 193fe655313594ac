// --reuse-ids: keeping the ids of an earlier import file, for the conversion and --devices.
#include "id_reuse_options.h"

#include <cstdio>

#include "console_report.h"
#include "plant/previous_import.h"
#include "plant/reuse_report.h"

namespace zorvan::cli {

CLI::Option* DefineIdReuseOptions(CLI::App& app, IdReuseOptions& options, const std::string& group) {
    // Each chained call returns the same option, so the caller gets --reuse-ids itself, placed in
    // the help group `group`.
    return app
        .add_option("--reuse-ids", options.previousPath,
                    "Give the device and its tags the ids they have in PREVIOUS, an earlier device-import file "
                    "(ours or the SCADA's device export)")
        ->option_text("PREVIOUS")
        ->group(group);
}

std::unique_ptr<IdReuse> LoadIdReuse(const std::string& previousPath, std::size_t devicesInRun, IdSource& fresh) {
    try {
        // Only PreviousImportError is caught: its text, prefixed with the option's name, goes to
        // standard error, and null tells the caller to stop; other exceptions pass through.
        return IdReuseFromFile(previousPath, devicesInRun, fresh);
    } catch (const PreviousImportError& failure) {
        PrintLine(stderr, std::string("--reuse-ids: ") + failure.what());
        return nullptr;
    }
}

void PrintReuseCounts(const IdReuse& reuse) {
    // Each report line is printed as it stands.
    for (const auto& line : ReuseReportLines(reuse)) PrintLine(stderr, line);
}

}  // namespace zorvan::cli
