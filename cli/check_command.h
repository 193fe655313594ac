// The --check command: an export's findings and counts, without writing anything.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

#include "command_help.h"
#include "conversion/separators.h"

namespace zorvan::cli {

/// The options of checking an export without converting it.
struct CheckOptions {
    bool check = false;
    bool json = false;  ///< --json, which --probe shares
    bool strict = false;
};

/// Adds --check, --json and --strict (which needs --check) to the help group
/// "Check", with its example.
void DefineCheckOptions(CLI::App& app, CheckOptions& options, CommandHelp& help);

/// --check: prints one line per finding and the counts line (or, with
/// `json`, a JSON array) on standard output and writes nothing. Returns 0
/// without errors, 1 with; with `strict`, warnings count as errors too.
int RunCheck(const std::string& exportPath, bool json, bool strict, const Separators& separators);

}  // namespace zorvan::cli
