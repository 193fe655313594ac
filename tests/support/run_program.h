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
    /// Fills the standard output pipe before the program starts, so that its
    /// first write there blocks until Wait reads: the program stays alive at
    /// that point for as long as the caller needs.
    bool stallStandardOutput = false;
};

/// A program started by StartProgram. Its outputs are collected only in
/// Wait, so it may stall once it has filled a pipe (64 KiB) before then.
class RunningProgram {
public:
    RunningProgram(int pid, int in, int out, int err, std::string input);
    /// Waits for the program when Wait was not called.
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    /// Whether the program has not ended yet (it is not reaped until Wait).
    bool Running() const;
    /// Sends `signal` to the program, unless it has already been waited for.
    void Signal(int signal) const;
    /// Feeds standard input, collects both outputs and waits for the end.
    /// Call it once.
    ProgramResult Wait();

private:
    int pid_;
    int in_, out_, err_;
    std::string input_;
    bool waited_ = false;
};

/// Starts `program` with `arguments` and returns while it runs.
RunningProgram StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                            const RunOptions& options = {});

/// Runs `program` with `arguments` and waits for it to end.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const RunOptions& options = {});

/// The path of a binary built into build/bin/ (the folder of the test binary).
std::string BuiltProgram(const std::string& name);

}  // namespace zorvan::testing
