// The whole of zorvan-convert: its options, and the command the command line names.
#include "main.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include "check_command.h"
#include "command_help.h"
#include "console_report.h"
#include "console_stream.h"
#include "convert_command.h"
#include "devices_command.h"
#include "exit_codes.h"
#include "id_reuse_options.h"
#include "probe_command.h"

namespace zorvan::cli {
namespace {

/// Every command's options.
struct Options {
    ConvertOptions convert;
    CheckOptions check;
    IdReuseOptions reuse;
    DevicesOptions devices;
    ProbeOptions probe;
};

void DefineOptions(CLI::App& app, CommandHelp& help, Options& options) {
    // "/data/x.json" is a path on every platform, never a Windows-style switch.
    app.allow_windows_style_options(false);
    app.description("Converts a Zorvan device export (JSON) into a Zorvan SCADA device-import file.");
    // This order decides which of several usage errors CLI11 tells, and the order of the help's groups.
    DefineConvertOptions(app, options.convert, help);
    DefineCheckOptions(app, options.check, help);
    DefineIdReuseOptions(app, options.reuse, kConvertGroup);
    DefineDevicesOptions(app, options.devices, help);
    DefineProbeOptions(app, options.probe, help);
    app.set_version_flag("--version", std::string("zorvan-convert ") + ZORVAN_VERSION);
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

int RunCommand(const Options& options) {
    const ConvertOptions& convert = options.convert;
    if (options.probe.probe && options.devices.listPath) {
        return RunDevicesProbe(*options.devices.listPath, options.check.json, options.probe, ChosenSeparators(convert));
    }
    if (options.probe.probe) {
        return RunProbe(convert.inputs.exportPath, GivenIpAddress(convert), options.check.json, options.probe,
                        ChosenSeparators(convert));
    }
    if (options.check.check) {
        return RunCheck(convert.inputs.exportPath, options.check.json, options.check.strict, ChosenSeparators(convert));
    }
    if (options.devices.listPath) {
        return RunDevices(*options.devices.listPath, convert.inputs.outputPath, options.reuse,
                          ChosenSeparators(convert));
    }
    return RunConvert(convert, options.reuse);
}

}  // namespace

int Run(int argc, const char* const* argv) {
    CLI::App app{"zorvan-convert"};
    const auto help = std::make_shared<CommandHelp>();
    app.formatter(help);
    Options options;
    DefineOptions(app, *help, options);
    try {
        app.parse(argc, argv);
        CheckDevicesOptions(options.devices, options.convert, options.check);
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
    if (options.convert.inputs.outputPath == kStandardOutput && !options.probe.probe && !options.check.check) {
        return RunCommand(options);
    }
    return CheckedOutput(RunCommand(options));
}

}  // namespace zorvan::cli
