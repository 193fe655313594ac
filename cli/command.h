// One command of zorvan-convert: what each command class gives the command table.
#pragma once

#include <CLI/CLI.hpp>

#include "command_help.h"

namespace zorvan::cli {

/// One command of zorvan-convert. The commands share one command line (the
/// plain conversion's EXPORT and separators serve them all), so each adds
/// its own options to it, checks after parsing that what was given goes
/// together, says whether it was asked for, and runs.
class Command {
public:
    virtual ~Command() = default;
    /// Adds the command's options to `app`, in the command's help group, with
    /// its example.
    virtual void Define(CLI::App& app, CommandHelp& help) = 0;
    /// After parsing: throws a CLI::ParseError when options given do not go
    /// together.
    virtual void Check() const {}
    /// After parsing: whether the command line asks for this command.
    virtual bool Asked() const = 0;
    /// Runs the command and returns its exit status (exit_codes.h).
    virtual int Run() = 0;
    /// Whether a run that did not reach standard output fails: true unless
    /// the command writes an import file there, which says itself when it
    /// cannot be written.
    virtual bool ChecksStandardOutput() const { return true; }
};

}  // namespace zorvan::cli
