// zorvan-convert --probe FILE --write TAG=VALUE against the test server on
// 127.0.0.1: nothing without --yes when no terminal can ask, and with it the
// request and the read back of each tag.
#include <gtest/gtest.h>

#include "probe/commissioning_record.h"
#include "tests/support/built_programs.h"
#include "tests/support/modbus_test_server.h"
#include "tests/support/scada_rules_device.h"
#include "tests/support/temp_folder.h"

namespace zorvan {
namespace {

using testing::ModbusTestServer;
using testing::ReadBytes;
using testing::RunZorvanConvert;
using testing::TempFolder;

// The test's standard input is no terminal, so without --yes the run must stop with usage status 2
// before any request reaches the server.
TEST(WriteCommand, WritesNothingWithoutYesWhenNoTerminalCanAsk) {
    ModbusTestServer server;
    server.Start();
    TempFolder temp;
    const std::string path = temp.Write("plant.json", testing::OutputsImport(server.Address()));
    const auto result = RunZorvanConvert({"--probe", path, "--write", "Setpoint=12.3"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.standardError.find("--write: nothing written: no terminal to ask; give --yes to write"),
              std::string::npos)
        << result.standardError;
    // Requests() counts reads as well as writes, so zero shows the refusal came before the probe
    // read anything.
    EXPECT_EQ(server.Requests(), 0u) << "not even a read";

    // Each refused run pairs its trailing arguments with the exit status and a piece of standard
    // error: status 2 where the command line itself is rejected, status 1 where a tag's rules
    // refuse the value.
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
        const char* says;
    } kRefused[] = {
        {{"--write", "Level=5", "--yes"},
         1,
         "\"PLC-1\" \"Level\": not written: the SCADA never writes an input register"},
        {{"--write", "Setpoint=1", "--write", "Valve=2", "--yes"}, 1, "the SCADA writes \"2\" to a Bool as false"},
        {{"--write", "Pump=1", "--yes"},
         2,
         "--write: 0 tags of \"PLC-1\" are named \"Pump\"; a write needs exactly one"},
        {{"--write", "Setpoint", "--yes"}, 2, "--write: \"Setpoint\" is not TAG=VALUE"},
        {{"--write", "Setpoint=1", "--repeat", "1", "--yes"}, 2, "--write excludes --repeat"},
        {{"--yes"}, 2, "--yes requires --write"},
    };
    // Every case starts with --probe and the same import, so only the trailing arguments differ.
    for (const auto& refused : kRefused) {
        std::vector<std::string> arguments = {"--probe", path};
        arguments.insert(arguments.end(), refused.arguments.begin(), refused.arguments.end());
        const auto run = RunZorvanConvert(arguments);
        EXPECT_EQ(run.exitCode, refused.exitCode) << refused.says;
        EXPECT_NE(run.standardError.find(refused.says), std::string::npos) << run.standardError;
    }
    // The log stays empty even for the case where Setpoint=1 was acceptable and only Valve=2 was
    // refused, so one refused value stops the whole set.
    EXPECT_TRUE(server.WriteLog().empty());
}

TEST(WriteCommand, WithYesSendsTheRequestAndReadsEachTagBack) {
    ModbusTestServer server;
    // Seeds the register the Setpoint tag reads, so that the record has a value from before the
    // write to report.
    server.SetRegister(3, 20, 0x4148);
    server.Start();
    TempFolder temp;
    const std::string path = temp.Write("plant.json", testing::OutputsImport(server.Address()));
    // The record goes beside the import in the temporary folder.
    const std::string record = temp.Path().string() + "/record.csv";
    const auto result = RunZorvanConvert({"--probe", path, "--write", "Setpoint=12.3", "--write", "Valve=on", "--yes",
                                          "--checked-by", "JS", "--record", record});
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    // The first two lines describe each request before it is sent, the last two the read back;
    // 12.3 has no exact Float32, so both the preview and the read back show the nearest one.
    EXPECT_EQ(result.standardOutput,
              "\"PLC-1\" \"Setpoint\": FC16 to 400021\xE2\x80\x93"
              "400022: 4144 CCCD; the SCADA will show "
              "12.300000190734863 (the SCADA writes the nearest Float32, 12.300000190734863)\n"
              "\"PLC-1\" \"Valve\": FC5 to 000003: FF00; the SCADA will show 1\n"
              "\"PLC-1\" \"Setpoint\": wrote 12.3, read back 12.300000190734863\n"
              "\"PLC-1\" \"Valve\": wrote on, read back 1\n");
    // The server logs one frame per write, in the order the --write options were given.
    EXPECT_EQ(server.WriteLog(),
              (std::vector<std::string>{"0000 000B 01 10 0014 0002 04 4144 CCCD", "0000 0006 01 05 0002 FF00"}));

    // The record holds one row per written tag, in the same order as the writes.
    const std::vector<RecordRow> rows = ParseRecordCsv(ReadBytes(record));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].tag, "Setpoint");
    EXPECT_EQ(rows[0].value, "12.5") << "the value before the write";
    EXPECT_EQ(rows[0].forced, "12.3");
    EXPECT_EQ(rows[0].readBack, "12.300000190734863");
    // The time of the write varies from run to run, so only its presence is checked.
    EXPECT_FALSE(rows[0].forcedAt.empty());
    EXPECT_EQ(rows[0].forcedBy, "JS");
    EXPECT_EQ(rows[1].forced, "on");
    EXPECT_EQ(rows[1].readBack, "1");

    // A record named as the export is refused before anything is sent.
    const std::string exportBytes = ReadBytes(path);
    // The record path is the export's own path, which must be refused.
    const auto overExport = RunZorvanConvert({"--probe", path, "--write", "Setpoint=12.3", "--yes", "--record", path});
    EXPECT_EQ(overExport.exitCode, 1);
    EXPECT_NE(overExport.standardError.find("--record: not writing " + path + ": the record file is the export itself"),
              std::string::npos)
        << overExport.standardError;
    // The export is byte for byte what it was before the refused run.
    EXPECT_EQ(ReadBytes(path), exportBytes);
    // Still the two frames from the first run, so the refusal came before any write.
    EXPECT_EQ(server.WriteLog().size(), 2u) << "nothing more written";
}

}  // namespace
}  // namespace zorvan
