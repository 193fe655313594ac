// The whole of zorvan-convert: its options, and the command the command line names.
#include "main.h"

#include <CLI/CLI.hpp>

#include <array>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include "check_command.h"
#include "command.h"
#include "command_help.h"
#include "console_report.h"
#include "console_stream.h"
#include "convert_command.h"
#include "devices_command.h"
#include "exit_codes.h"
#include "platform/background_thread.h"
#include "probe_command.h"
#include "write_command.h"

namespace zorvan::cli {
namespace {

/// Every command of zorvan-convert, in the order they add their options
/// (which decides which of several usage errors CLI11 tells, and the order
/// of the help's groups). Each later command narrows or stands for an
/// earlier one (--devices a conversion, --probe a conversion or a
/// --devices list), so the last one asked for is the one that runs.
class Commands {
public:
    Commands()
        : check_(convert_), devices_(convert_, check_), probe_(convert_, check_, devices_), write_(convert_, probe_) {}

    void Define(CLI::App& app, CommandHelp& help) {
        // "/data/x.json" is a path on every platform, never a Windows-style switch.
        app.allow_windows_style_options(false);
        app.description("Converts a Zorvan device export (JSON) into a Zorvan SCADA device-import file.");
        for (Command* command : table_) command->Define(app, help);
        app.set_version_flag("--version", std::string("zorvan-convert ") + ZORVAN_VERSION);
    }

    void Check() const {
        for (const Command* command : table_) command->Check();
    }

    /// The command the command line asks for.
    Command& Asked() {
        for (auto it = table_.rbegin(); it != table_.rend(); ++it) {
            if ((*it)->Asked()) return **it;
        }
        return convert_;
    }

private:
    ConvertCommand convert_;
    CheckCommand check_;
    DevicesCommand devices_;
    ProbeCommand probe_;
    WriteCommand write_;
    const std::array<Command*, 5> table_{&convert_, &check_, &devices_, &probe_, &write_};
};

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

}  // namespace

int Run(int argc, const char* const* argv) {
    // Ends last: the name lookups a read left going are waited for before main returns.
    BackgroundThreads backgroundThreads;
    CLI::App app{"zorvan-convert"};
    const auto help = std::make_shared<CommandHelp>();
    app.formatter(help);
    Commands commands;
    commands.Define(app, *help);
    try {
        app.parse(argc, argv);
        commands.Check();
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
    Command& command = commands.Asked();
    return command.ChecksStandardOutput() ? CheckedOutput(command.Run()) : command.Run();
}

}  // namespace zorvan::cli
