// End-to-end runs of zorvan-convert --probe against a Modbus TCP server in this process.
#include <gtest/gtest.h>

#include <filesystem>

#include "conversion/run_messages.h"
#include "tests/probe/modbus_test_server.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace zorvan {
namespace {

using testing::BuiltProgram;
using testing::ModbusTestServer;
using testing::ProgramResult;
using testing::ReadBytes;
using testing::TempFolder;
using Arguments = std::vector<std::string>;

// The tests that use this example copy it into a temporary folder and probe the copy.
const std::string kWorkedExample = std::string(ZORVAN_SOURCE_DIR) + "/examples/rio8-export.json";

ProgramResult Zorvan(const Arguments& arguments) {
    testing::RunOptions options;
    // LC_ALL=C fixes the child's locale, so its number formatting and messages do not depend on
    // the machine that runs the tests.
    options.environment["LC_ALL"] = "C";
    return testing::RunProgram(BuiltProgram("zorvan-convert"), arguments, options);
}

/// The worked example's device: unit 5, a coil at 1, a UInt16 at 400010 and
/// a Float32 at 300021, with other values around them.
std::unique_ptr<ModbusTestServer> WorkedExampleDevice() {
    ModbusTestServer::Options options;
    options.unitId = 5;
    auto server = std::make_unique<ModbusTestServer>(options);
    // Coil 0-based 0 is 000001 and is on; the coil after it is off.
    server->SetBit(1, 0, true);
    server->SetBit(1, 1, false);
    // 0-based 9 is 400010 and holds 1234 (0x04D2); the values 1 and 2 on either side would show up
    // if the wrong register were read.
    server->SetRegister(3, 8, 1);
    server->SetRegister(3, 9, 1234);
    server->SetRegister(3, 10, 2);
    // Input registers 20–21 are 300021–300022. Taken high word first, 0x4148 and 0x0000 form the
    // IEEE 754 single 12.5; 0x4000 at 22 sits just after them.
    server->SetRegister(4, 20, 0x4148);
    server->SetRegister(4, 21, 0x0000);
    server->SetRegister(4, 22, 0x4000);
    server->Start();
    return server;
}

std::size_t FileCount(const std::filesystem::path& folder) {
    // Counts only the folder's direct entries, not those of subfolders.
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

TEST(ProbeCommand, ReadsEveryTagOfAnExportAndWritesNothing) {
    const auto server = WorkedExampleDevice();
    TempFolder temp;
    const std::string exportPath = temp.Write("export.json", ReadBytes(kWorkedExample));
    struct Run {
        Arguments extra;
        std::string output;
    };
    const Run kRuns[] = {
        {{},
         "\"ZORVAN\" \"Running\" Bool 000001 [1] 1\n"
         "\"ZORVAN\" \"TankLevel\" UInt16 400010 [04D2] 1234\n"
         "\"ZORVAN\" \"FlowRate\" Float32 300021 [4148 0000] 12.5\n"},
        {{"--json"},
         "{\"device\": \"ZORVAN\", \"name\": \"Running\", \"type\": \"Bool\", \"memaddress\": \"000000\", \"address\": \"1\", \"words\": [1], "
         "\"value\": 1, \"error\": null}\n"
         "{\"device\": \"ZORVAN\", \"name\": \"TankLevel\", \"type\": \"UInt16\", \"memaddress\": \"400000\", \"address\": \"10\", "
         "\"words\": [1234], \"value\": 1234, \"error\": null}\n"
         "{\"device\": \"ZORVAN\", \"name\": \"FlowRate\", \"type\": \"Float32\", \"memaddress\": \"300000\", \"address\": \"21\", "
         "\"words\": [16712, 0], \"value\": 12.5, \"error\": null}\n"},
    };
    // Both output forms run against the same server. Standard error gets the same summary each
    // time, and only the per-tag lines on standard output differ.
    for (const auto& run : kRuns) {
        Arguments arguments = {"--probe", exportPath, "--ip", server->Address()};
        arguments.insert(arguments.end(), run.extra.begin(), run.extra.end());
        const auto result = Zorvan(arguments);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.standardOutput, run.output);
        EXPECT_EQ(result.standardError, "3 tags read, 0 failed\n");
    }
    // The one file is the export.json the test wrote itself, so neither run added a file.
    EXPECT_EQ(FileCount(temp.Path()), 1u);
}

TEST(ProbeCommand, ProbesTheModbusDevicesOfAnImportFileAsTheyStand) {
    const auto server = WorkedExampleDevice();
    TempFolder temp;
    // Level is little-endian, so the word 0x04D2 reads as 0xD204, which is 53764. Gone has no
    // memaddress and fails with its own error, and the OPCUA device is skipped with a line on
    // standard error.
    const std::string import =
        "[{\"id\": \"d_1\", \"name\": \"PLC\", \"type\": \"ModbusTCP\",\n"
        "  \"property\": {\"address\": \"" + server->Address() + "\", \"slaveid\": 5},\n"
        "  \"tags\": {\"t_1\": {\"id\": \"t_1\", \"name\": \"Level\", \"type\": \"UInt16LE\", \"address\": \"10\", "
        "\"memaddress\": \"400000\"},\n"
        "           \"t_2\": {\"id\": \"t_2\", \"name\": \"Gone\", \"type\": \"UInt16\", \"address\": \"10\"}}},\n"
        " {\"id\": \"d_2\", \"name\": \"Panel\", \"type\": \"OPCUA\", \"tags\": {}}]";
    const std::string path = temp.Write("devices.json", import);
    const auto result = Zorvan({"--probe", path});
    // The exit code is 1 because one tag failed, even though the other one read.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardOutput,
              "\"PLC\" \"Level\" UInt16LE 400010 [04D2] 53764\n"
              "\"PLC\" \"Gone\" UInt16 -+10 [] error: no register type (the tag has no memaddress)\n");
    EXPECT_EQ(result.standardError,
              "device \"Panel\" is of type \"OPCUA\", not ModbusTCP: not probed\n1 tags read, 1 failed\n");

    // --ip stands for the one device's address: here it points at nothing.
    const auto moved = Zorvan({"--probe", path, "--ip", "127.0.0.1:1", "--timeout", "300"});
    // The one device's address is replaced by a loopback port with no listener, so Level fails
    // with "connection refused".
    EXPECT_EQ(moved.exitCode, 1);
    // The find returning 0 checks that standard output begins with this line.
    EXPECT_EQ(moved.standardOutput.find("\"PLC\" \"Level\" UInt16LE 400010 [] error: connection refused\n"), 0u);
}

TEST(ProbeCommand, FailsLikeTheConversionWhenTheExportDoesNotConvert) {
    TempFolder temp;
    const struct {
        const char* name;
        std::string exportText;  ///< empty: no export file at all
        std::string error;
    } kCases[] = {
        {"a failing field rule",
         R"({"modbusSlave": "1", "variables": [{"variable": "a", "modbusAddress": "n/a"}]})",
         std::string(kFailedMessage) + "\nvariables[0] \"a\": modbusAddress \"n/a\" is not a number\n" +
             std::string(kNothingWrittenMessage) + "\n"},
        {"nothing importable", R"({"variables": [{"unit": "cm"}]})", std::string(kNothingWrittenMessage) + "\n"},
        {"no file", "", "no file at " + temp.File("absent.json") + "\n"},
    };
    for (const auto& c : kCases) {
        // An empty exportText makes the path absent.json, which is never written.
        const std::string path = c.exportText.empty() ? temp.File("absent.json") : temp.Write("export.json", c.exportText);
        // Each run must fail before any connection is tried, which leaves standard output empty.
        const auto result = Zorvan({"--probe", path, "--ip", "127.0.0.1:1"});
        EXPECT_EQ(result.exitCode, 1) << c.name;
        EXPECT_EQ(result.standardOutput, "") << c.name;
        EXPECT_EQ(result.standardError, c.error) << c.name;
    }
}

TEST(ProbeCommand, RejectsOptionsThatDoNotGoWithIt) {
    TempFolder temp;
    const std::string exportPath = temp.Write("export.json", ReadBytes(kWorkedExample));
    const std::string twoDevices =
        temp.Write("two.json", R"([{"id": "d_1", "type": "ModbusTCP"}, {"id": "d_2", "type": "ModbusTCP"}])");
    const Arguments kUsages[] = {
        {exportPath, "--json"},
        {exportPath, "--timeout", "100"},
        {"--probe", exportPath, "--timeout", "0"},
        {"--probe", exportPath, "--check"},
        {"--probe", exportPath, "-o", temp.File("out.json")},
        {"--probe", exportPath, "--reuse-ids", exportPath},
        {"--probe", twoDevices, "--ip", "127.0.0.1"},
    };
    for (const auto& usage : kUsages) {
        const auto result = Zorvan(usage);
        // Usage errors exit with 2, unlike the 1 of a failed probe or conversion. usage.back()
        // only labels which usage failed.
        EXPECT_EQ(result.exitCode, 2) << usage.back();
        EXPECT_EQ(result.standardOutput, "") << usage.back();
    }
    // Only export.json and two.json exist, so the -o run created no out.json.
    EXPECT_EQ(FileCount(temp.Path()), 2u);
}

TEST(ProbeCommand, HelpSaysAProbeOnlyReads) {
    const auto result = Zorvan({"--help"});
    // The help text must state that a probe uses only the read function codes 01–04.
    EXPECT_NE(result.standardOutput.find("only reads (function codes 01-04)"), std::string::npos);
    EXPECT_NE(result.standardOutput.find("safe on a running plant"), std::string::npos);
}

}  // namespace
}  // namespace zorvan
