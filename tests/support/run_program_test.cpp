// The test support's program runner: what a started program inherits.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_program.h"

namespace zorvan {
namespace {

using testing::RunProgram;

/// The set of ignored signals of a program started by RunProgram, as the
/// kernel shows it for that program.
std::string IgnoredSignalsOfAChild(const testing::RunOptions& options) {
    const auto result = RunProgram("/bin/grep", {"^SigIgn:", "/proc/self/status"}, options);
    return result.standardOutput;
}

// However this process has set its own signals (it ignores SIGPIPE once it
// has started a program), a started program begins with every signal at its
// default, and with SIGXFSZ ignored when it runs under a file size limit.
TEST(StartedProgram, BeginsWithDefaultSignalsWhateverThisProcessSet) {
    EXPECT_EQ(IgnoredSignalsOfAChild({}), "SigIgn:\t0000000000000000\n");
    EXPECT_EQ(IgnoredSignalsOfAChild({}), "SigIgn:\t0000000000000000\n");
    testing::RunOptions limited;
    limited.fileSizeLimit = 1 << 20;
    EXPECT_EQ(IgnoredSignalsOfAChild(limited), "SigIgn:\t0000000001000000\n");  // bit 25 - 1: SIGXFSZ
}

}  // namespace
}  // namespace zorvan
