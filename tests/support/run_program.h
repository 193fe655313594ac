#pragma once

#include <map>
#include <string>
#include <vector>

namespace zorvan::testing {

/// What a finished program left behind.
struct ProgramResult {
    int exitCode = -1;  ///< exit status, or 128 + signal number when killed
    std::string standardOutput;
    std::string standardError;
    /// The lines of standard error, without their line breaks.
    std::vector<std::string> ErrorLines() const;
};

/// Options for RunProgram.
struct RunOptions {
    std::map<std::string, std::string> environment;  ///< added to (or replacing) the current environment
    std::string standardInput;
    long fileSizeLimit = -1;  ///< RLIMIT_FSIZE in bytes for the child, with SIGXFSZ ignored; -1 for none
};

/// Runs `program` with `arguments` and waits for it to end.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const RunOptions& options = {});

/// The path of a binary built into build/bin/ (the folder of the test binary).
std::string BuiltProgram(const std::string& name);

}  // namespace zorvan::testing
