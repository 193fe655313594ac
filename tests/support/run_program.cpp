// Running a built program with its own input and environment, and collecting what it leaves.
#include "run_program.h"

#include <sstream>

namespace zorvan::testing {

// Splits on '\n' only, so on Windows each line keeps any '\r' before its break; a last line
// without a break still comes back, and an empty standardError gives no lines.
std::vector<std::string> ProgramResult::ErrorLines() const {
    std::vector<std::string> lines;
    std::istringstream stream(standardError);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

RunningProgram::RunningProgram(ChildProcessPointer child, std::string input)
    : child_(std::move(child)), input_(std::move(input)) {}

RunningProgram::~RunningProgram() {
    // A moved-from object holds no child and skips this; otherwise the child's outputs are drained
    // and it is reaped even when the caller never called Wait.
    if (child_ && !waited_) Wait();
}

RunningProgram::RunningProgram(RunningProgram&& other) noexcept
    : child_(std::move(other.child_)), input_(std::move(other.input_)), waited_(other.waited_) {}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const RunOptions& options) {
    return StartProgram(program, arguments, options).Wait();
}

}  // namespace zorvan::testing
