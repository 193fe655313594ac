// Output that cannot be written, a full disk or a closed pipe, fails the run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/built_programs.h"
#include "tests/support/temp_folder.h"

namespace zorvan {
namespace {

using Arguments = std::vector<std::string>;

const std::string kWorkedExample = std::string(ZORVAN_SOURCE_DIR) + "/examples/rio8-export.json";

/// Runs zorvan-convert with `arguments` and its standard output sent where
/// `how` says: "full" to /dev/full, "closed pipe" to a pipe nobody reads.
testing::ProgramResult RunWithOutput(const std::string& how, const Arguments& arguments) {
    Arguments command;
    if (how == "full") {
        command = {"-c", "exec \"$0\" \"$@\" >/dev/full", testing::ZorvanConvertProgram()};
    } else {
        command = {"-c",
                   "exec python3 -c 'import os, subprocess, sys\n"
                   "r, w = os.pipe()\nos.close(r)\n"
                   "sys.exit(subprocess.run(sys.argv[1:], stdout=w).returncode)' \"$0\" \"$@\"",
                   testing::ZorvanConvertProgram()};
    }
    command.insert(command.end(), arguments.begin(), arguments.end());
    return testing::RunProgram("/bin/sh", command);
}

TEST(UnwritableOutput, EndsWithExitStatus1AndSaysWhy) {
    testing::TempFolder temp;
    const std::string clean =
        temp.Write("clean.json", R"({"modbusSlave": "1", "variables": [{"variable": "a", "dataType": "uint16", )"
                                 R"("modbusAddress": "0", "modbusRegType": "holding_register"}]})");
    const struct {
        const char* how;
        const char* reason;
    } kOutputs[] = {{"full", "No space left on device"}, {"closed pipe", "Broken pipe"}};
    for (const auto& output : kOutputs) {
        for (const Arguments& arguments : {Arguments{"--check", clean}, Arguments{"--check", clean, "--json"},
                                           Arguments{"--check", kWorkedExample}}) {
            // Written to a file that takes it, the same check ends well.
            if (arguments[1] == clean) {
                ASSERT_EQ(testing::RunProgram(testing::ZorvanConvertProgram(), arguments).exitCode, 0);
            }
            const auto result = RunWithOutput(output.how, arguments);
            EXPECT_EQ(result.exitCode, 1) << output.how << " " << arguments.back();
            EXPECT_EQ(result.ErrorLines().back(), std::string("cannot write to standard output: ") + output.reason)
                << output.how << " " << result.standardError;
        }
    }
}

}  // namespace
}  // namespace zorvan
