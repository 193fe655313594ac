#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "console_report.h"
#include "console_stream.h"
#include "conversion/convert_export.h"
#include "exit_codes.h"
#include "power_commands.h"
#include "probe_command.h"
#include "system_separators.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#endif

namespace zorvan::cli {
namespace {

constexpr std::string_view kStandardOutput = "-";

struct Options {
    ConversionInputs inputs;
    std::optional<std::string> decimalSeparator;
    std::optional<std::string> thousandsSeparator;
    PowerOptions power;
    ProbeOptions probe;
};

BaseOptions DefineOptions(CLI::App& app, Options& options) {
    // "/data/x.json" is a path on every platform, never a Windows-style switch.
    app.allow_windows_style_options(false);
    app.description("Converts a Zorvan device export (JSON) into a Zorvan SCADA device-import file.");
    // EXPORT is required unless --devices names the exports; CheckPowerOptions checks.
    auto* exportPath = app.add_option("EXPORT", options.inputs.exportPath, "The export document to convert");
    auto* ipAddress = app.add_option("--ip", options.inputs.ipAddress, "IP address of the device (default: empty)");
    auto* deviceName = app.add_option("--name", options.inputs.deviceName, "Device name (default: ZORVAN)");
    app.add_option("-o,--output", options.inputs.outputPath,
                   "Import file to write, or - for standard output (default: devicescadaYYYYMMDDhhmm.JSON "
                   "beside the export)");
    app.add_option("--decimal-separator", options.decimalSeparator,
                   "Decimal separator for reading addresses (default: from the locale)");
    app.add_option("--thousands-separator", options.thousandsSeparator,
                   "Thousands separator for reading addresses (default: from the locale)");
    DefinePowerOptions(app, options.power);
    DefineProbeOptions(app, options.probe);
    app.set_version_flag("--version", std::string("zorvan-convert ") + ZORVAN_VERSION);
    return {exportPath, ipAddress, deviceName};
}

Separators ChosenSeparators(const Options& options) {
    Separators separators = SystemSeparators();
    if (options.decimalSeparator) separators.decimal = *options.decimalSeparator;
    if (options.thousandsSeparator) separators.thousands = *options.thousandsSeparator;
    return separators;
}

int Convert(const Options& options) {
    const bool toStandardOutput = options.inputs.outputPath == kStandardOutput;
    ConsoleReport report(toStandardOutput);
    RandomIdSource ids;
    std::unique_ptr<IdReuse> reuse;
    if (options.power.reuseIds) {
        reuse = LoadIdReuse(*options.power.reuseIds, 1, ids);
        if (!reuse) return kNotConverted;
    }
    SystemClock clock;
    const ConversionEnvironment env{ids, clock, ChosenSeparators(options)};
    try {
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
    if (reuse) PrintReuseCounts(*reuse);
    if (!toStandardOutput) PrintLine(stdout, report.WrittenPath());
    return kConverted;
}

/// Has CLI11 answer `error` (help, version or a usage error, which may
/// quote an argument) and prints what it says as every other text is printed.
int ExitWith(const CLI::App& app, const CLI::Error& error) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = app.exit(error, out, err);
    WriteText(stdout, out.str());
    WriteText(stderr, err.str());
    return status;
}

/// `status`, unless what the command printed did not reach standard output:
/// then the run failed, and says so, whatever the command found.
int CheckedOutput(int status) {
    if (std::fflush(stdout) == 0 && !StandardOutputFailed()) return status;
    const std::string reason = StandardOutputFailure();
    PrintLine(stderr, "cannot write to standard output" + (reason.empty() ? "" : ": " + reason));
    return kNotConverted;
}

int RunCommand(const Options& options, const BaseOptions& base) {
    if (options.probe.probe) {
        std::optional<std::string> ipAddress;
        if (base.ipAddress->count() > 0) ipAddress = options.inputs.ipAddress;
        return RunProbe(options.inputs.exportPath, ipAddress, options.power.json, options.probe,
                        ChosenSeparators(options));
    }
    if (options.power.check) {
        return RunCheck(options.inputs.exportPath, options.power.json, options.power.strict, ChosenSeparators(options));
    }
    if (options.power.devices) {
        return RunDevices(*options.power.devices, options.inputs.outputPath, options.power.reuseIds,
                          ChosenSeparators(options));
    }
    return Convert(options);
}

int Run(int argc, const char* const* argv) {
    CLI::App app{"zorvan-convert"};
    Options options;
    const BaseOptions base = DefineOptions(app, options);
    try {
        app.parse(argc, argv);
        CheckPowerOptions(options.power, base);
        CheckProbeOptions(app, options.probe);
    } catch (const CLI::CallForHelp& e) {
        return ExitWith(app, e);
    } catch (const CLI::CallForAllHelp& e) {
        return ExitWith(app, e);
    } catch (const CLI::CallForVersion& e) {
        return ExitWith(app, e);
    } catch (const CLI::ParseError& e) {
        ExitWith(app, e);
        return kUsageError;
    }
    // An import file written to standard output says itself when it cannot be.
    if (options.inputs.outputPath == kStandardOutput && !options.probe.probe && !options.power.check) {
        return RunCommand(options, base);
    }
    return CheckedOutput(RunCommand(options, base));
}

}  // namespace
}  // namespace zorvan::cli

#ifdef _WIN32
// Arguments come from the UTF-16 command line so that any file name works.
int wmain(int argc, wchar_t** wargv) {
    // The streams carry bytes, as on every platform: in text mode every LF of
    // an import file written with -o - would come out as CR LF (CR CR LF).
    // A stream that is a console gets its text as UTF-16 instead (WriteText),
    // so that it shows right in any console code page.
    for (std::FILE* stream : {stdin, stdout, stderr}) _setmode(_fileno(stream), _O_BINARY);
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wargv[i], -1, nullptr, 0, nullptr, nullptr);
        std::string utf8(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
        WideCharToMultiByte(CP_UTF8, 0, wargv[i], -1, utf8.data(), size, nullptr, nullptr);
        arguments.push_back(std::move(utf8));
    }
    std::vector<const char*> argv;
    for (const auto& argument : arguments) argv.push_back(argument.c_str());
    return zorvan::cli::Run(argc, argv.data());
}
#else
int main(int argc, char** argv) {
    // A closed pipe is a failed write that the run reports, not a silent end.
    std::signal(SIGPIPE, SIG_IGN);
    return zorvan::cli::Run(argc, argv);
}
#endif
