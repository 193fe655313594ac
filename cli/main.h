// The whole of zorvan-convert, shared by the POSIX main and the Windows wmain.
#pragma once

namespace zorvan::cli {

/// The whole of zorvan-convert, which main (POSIX) and wmain (Windows) hand
/// the UTF-8 command line: parses `argv` (`argc` arguments, the program's
/// name first), runs the command it names and returns the exit status
/// (exit_codes.h). Prints --help, --version and usage errors as CLI11 says
/// them, usage errors with status 2, and fails a run whose output did not
/// reach standard output. Before it returns, the threads the run started
/// are stopped or waited for a while (BackgroundThreads).
int Run(int argc, const char* const* argv);

}  // namespace zorvan::cli
