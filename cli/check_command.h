// The --check command: an export's findings and counts, without writing anything.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

#include "command.h"
#include "command_help.h"
#include "convert_command.h"

namespace zorvan::cli {

/// --check: checks EXPORT without converting it.
class CheckCommand final : public Command {
public:
    explicit CheckCommand(const ConvertCommand& convert) : convert_(convert) {}
    /// Adds --check, --json and --strict (which needs --check) to the help
    /// group "Check", with its example.
    void Define(CLI::App& app, CommandHelp& help) override;
    bool Asked() const override { return check_; }
    /// Prints one line per finding and the counts line (or, with --json, a
    /// JSON array) on standard output and writes nothing. Returns 0 without
    /// errors, 1 with; with --strict, warnings count as errors too.
    int Run() override;

    /// --json, which --probe shares, and the --check option, for the checks of other commands.
    bool Json() const { return json_; }
    const CLI::Option& JsonOption() const { return *jsonOption_; }
    const CLI::Option& CheckOption() const { return *checkOption_; }

private:
    const ConvertCommand& convert_;
    bool check_ = false;
    bool json_ = false;
    bool strict_ = false;
    CLI::Option* checkOption_ = nullptr;
    CLI::Option* jsonOption_ = nullptr;
};

}  // namespace zorvan::cli
