// Running a built program with its own input and environment, and collecting what it leaves.
#pragma once

#include <map>
#include <memory>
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
    std::string workingDirectory;  ///< the child's current folder (UTF-8); empty for this process's
    long fileSizeLimit = -1;  ///< RLIMIT_FSIZE in bytes for the child, with SIGXFSZ ignored; -1 for none (POSIX only)
    /// Fills the standard output pipe before the program starts, so that its
    /// first write there blocks until Wait reads: the program stays alive at
    /// that point for as long as the caller needs (POSIX only).
    bool stallStandardOutput = false;
};

/// The platform's handle of a started program and its three pipes.
struct ChildProcess;
/// Frees a ChildProcess (its type is complete in the platform's file only).
struct ChildProcessDeleter {
    void operator()(ChildProcess* child) const;
};
using ChildProcessPointer = std::unique_ptr<ChildProcess, ChildProcessDeleter>;

/// A program started by StartProgram. Its outputs are collected only in
/// Wait, so it may stall once it has filled a pipe (64 KiB) before then.
class RunningProgram {
public:
    RunningProgram(ChildProcessPointer child, std::string input);
    /// Waits for the program when Wait was not called.
    ~RunningProgram();
    RunningProgram(RunningProgram&&) noexcept;
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    /// Whether the program has not ended yet (it is not reaped until Wait).
    bool Running() const;
    /// Sends `signal` to the program, unless it has already been waited for.
    /// On Windows the program is ended with exit code 128 + `signal`.
    void Signal(int signal) const;
    /// Feeds standard input, collects both outputs and waits for the end.
    /// Call it once.
    ProgramResult Wait();

private:
    ChildProcessPointer child_;
    std::string input_;
    bool waited_ = false;
};

/// Starts `program` with `arguments` and returns while it runs. Throws
/// std::runtime_error when it cannot be started.
RunningProgram StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                            const RunOptions& options = {});

/// Runs `program` with `arguments` and waits for it to end.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const RunOptions& options = {});

}  // namespace zorvan::testing
