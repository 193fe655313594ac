// The --write command: tags of the live device written as the SCADA writes them, and read back.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

#include "command.h"
#include "command_help.h"
#include "conversion/separators.h"
#include "convert_command.h"
#include "probe_command.h"

namespace zorvan::cli {

/// The options of writing tags of the live device.
struct WriteOptions {
    std::vector<std::string> writes;  ///< --write TAG=VALUE, in the order given
    bool yes = false;                 ///< --yes: write without asking
    std::string checkedBy;            ///< --checked-by: who writes, for the record
};

/// --probe EXPORT --write TAG=VALUE...: writes each value to the tag of
/// that name of the file's one device, exactly as the SCADA writes it
/// (PlanBenchWrite), one request each, each followed by a read back of the
/// tag in a request of its own, and prints per tag the request
/// ("FC16 to 400021–400022: 4144 CCCD") and the outcome ("wrote 12.3, read
/// back 12.300000190734863"). It stands for --probe when --write is given.
class WriteCommand final : public Command {
public:
    WriteCommand(const ConvertCommand& convert, const ProbeCommand& probe) : convert_(convert), probe_(probe) {}
    /// Adds --write and --yes to the help group "Probe"; --write needs --probe.
    void Define(CLI::App& app, CommandHelp& help) override;
    /// Throws CLI::ExcludesError when --write comes with --repeat, --changes,
    /// --devices, --tags, --csv or --json, and CLI::RequiresError for --yes
    /// without --write.
    void Check() const override;
    bool Asked() const override { return probe_.Asked() && !options_.writes.empty(); }
    /// Nothing is written when any value is refused, when a tag is not named
    /// exactly once, or without --yes unless a yes is typed on the terminal.
    /// With --record FILE the record of the tags written goes to FILE.
    /// Returns 0 when every write was taken, 1 when any was refused, failed
    /// or not taken, or the question was answered no, 2 when the command
    /// line is wrong or there is no terminal to ask and no --yes.
    int Run() override;

private:
    const ConvertCommand& convert_;
    const ProbeCommand& probe_;
    WriteOptions options_;
    const CLI::App* app_ = nullptr;
};

}  // namespace zorvan::cli
