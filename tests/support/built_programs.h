// The built programs a test program runs, at the paths its build gives them:
// zorvan_runs_programs(target PROGRAMS ...) in tests/unit_tests.cmake defines
// ZORVAN_PROGRAM_<name> for each program the target declares. A program
// it does not declare has no function here, so that its use fails to compile.
#pragma once

#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace zorvan::testing {

#ifdef ZORVAN_PROGRAM_zorvan_convert
/// The command-line converter, zorvan-convert.
inline std::string ZorvanConvertProgram() { return ZORVAN_PROGRAM_zorvan_convert; }

/// zorvan-convert's options for the end-to-end runs: the C locale, so that
/// the separators are the same on every machine.
inline RunOptions InCLocale() {
    RunOptions options;
    options.environment["LC_ALL"] = "C";
    return options;
}

/// Runs zorvan-convert with `arguments` in the C locale and waits for it.
inline ProgramResult RunZorvanConvert(const std::vector<std::string>& arguments) {
    return RunProgram(ZorvanConvertProgram(), arguments, InCLocale());
}

/// Starts zorvan-convert with `arguments` in the C locale and returns while it runs.
inline RunningProgram StartZorvanConvert(const std::vector<std::string>& arguments) {
    return StartProgram(ZorvanConvertProgram(), arguments, InCLocale());
}
#endif

#ifdef ZORVAN_PROGRAM_ZorvanConvert
/// The desktop window's program, ZorvanConvert.
inline std::string ZorvanConvertWindowProgram() { return ZORVAN_PROGRAM_ZorvanConvert; }
#endif

#ifdef ZORVAN_PROGRAM_zorvan_bench_generate
/// The benchmark's export generator, zorvan-bench-generate.
inline std::string ExportGeneratorProgram() { return ZORVAN_PROGRAM_zorvan_bench_generate; }
#endif

}  // namespace zorvan::testing
