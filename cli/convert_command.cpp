// The plain conversion of one export, and the options the other commands share with it.
#include "convert_command.h"

#include <cstdio>
#include <exception>
#include <memory>

#include "console_report.h"
#include "exit_codes.h"
#include "system_separators.h"

namespace zorvan::cli {

void ConvertCommand::Define(CLI::App& app, CommandHelp& help) {
    ConvertOptions& options = options_;
    // The Option pointers are kept so that, after parsing, other commands can test with count()
    // whether EXPORT, --ip or --name was given.
    options.exportPath = app.add_option("EXPORT", options.inputs.exportPath, "The export document to convert");
    options.ipAddress = app.add_option("--ip", options.inputs.ipAddress, "IP address of the device (default: empty)")
                            ->group(kConvertGroup);
    options.deviceName =
        app.add_option("--name", options.inputs.deviceName, "Device name (default: ZORVAN)")->group(kConvertGroup);
    output_ = app.add_option("-o,--output", options.inputs.outputPath,
                             "Import file to write, or - for standard output (default: devicescadaYYYYMMDDhhmm.JSON "
                             "beside the export)")
                  ->group(kConvertGroup);
    reuseOption_ = DefineIdReuseOptions(app, reuse_, kConvertGroup);
    // These two go to the common group because the other commands read addresses with them as
    // well.
    app.add_option("--decimal-separator", options.decimalSeparator,
                   "Decimal separator for reading addresses (default: from the locale)")
        ->group(kCommonGroup);
    app.add_option("--thousands-separator", options.thousandsSeparator,
                   "Thousands separator for reading addresses (default: from the locale)")
        ->group(kCommonGroup);
    help.SetExample(kConvertGroup, "zorvan-convert rio8-export.json --ip 192.168.1.50 --name PLC-1 -o PLC-1.JSON");
    help.SetExample(kCommonGroup, "zorvan-convert rio8-export.json --decimal-separator , --thousands-separator .");
}

Separators ConvertCommand::ChosenSeparators() const {
    // Each separator falls back to the locale's on its own, e.g. a locale giving "," and "." with
    // only --thousands-separator " " yields decimal "," and thousands " ".
    Separators separators = SystemSeparators();
    if (options_.decimalSeparator) separators.decimal = *options_.decimalSeparator;
    if (options_.thousandsSeparator) separators.thousands = *options_.thousandsSeparator;
    return separators;
}

std::optional<std::string> ConvertCommand::GivenIpAddress() const {
    // count() tells "--ip not given" apart from "--ip ''", which leave inputs.ipAddress empty
    // alike.
    if (options_.ipAddress->count() == 0) return std::nullopt;
    return options_.inputs.ipAddress;
}

int ConvertCommand::Run() {
    const ConvertOptions& options = options_;
    const IdReuseOptions& reuseOptions = reuse_;
    // Only the exact text "-" means standard output; any other -o value is a path.
    const bool toStandardOutput = options.inputs.outputPath == kStandardOutput;
    ConsoleReport report(toStandardOutput);
    RandomIdSource ids;
    std::unique_ptr<IdReuse> reuse;
    // The previous file is loaded before converting, expecting one device; when it cannot be
    // loaded the run ends with exit status 1 and nothing is converted.
    if (reuseOptions.previousPath) {
        reuse = LoadIdReuse(*reuseOptions.previousPath, 1, ids);
        if (!reuse) return kNotConverted;
    }
    SystemClock clock;
    const ConversionEnvironment env{ids, clock, ChosenSeparators()};
    try {
        // Any outcome but Written returns 1; only a missing export gets its own line here, and a
        // thrown exception is printed by its what() text.
        const ConversionOutcome outcome = ConvertExport(options.inputs, env, report, reuse.get());
        if (outcome == ConversionOutcome::NoExportFile) {
            PrintLine(stderr, "no file at " + options.inputs.exportPath);
            return kNotConverted;
        }
        if (outcome != ConversionOutcome::Written) return kNotConverted;
    } catch (const std::exception& failure) {
        PrintLine(stderr, failure.what());
        return kNotConverted;
    }
    // Reuse counts are printed only once the file has been written.
    if (reuse) PrintReuseCounts(*reuse);
    // With -o - standard output carries only the import file, so the written path is not printed
    // there.
    if (!toStandardOutput) PrintLine(stdout, report.WrittenPath());
    return kConverted;
}

}  // namespace zorvan::cli
