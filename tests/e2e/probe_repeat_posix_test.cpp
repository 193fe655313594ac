// zorvan-convert --probe --repeat against a server whose value changes, and
// a read without --repeat, each ended with Ctrl+C (SIGINT) as an engineer
// ends it.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>

#include "probe/commissioning_record.h"
#include "tests/support/built_programs.h"
#include "tests/support/modbus_test_server.h"
#include "tests/support/temp_folder.h"
#include "tests/support/worked_example.h"

namespace zorvan {
namespace {

using testing::ModbusTestServer;

const std::string kWorkedExample = testing::WorkedExamplePath();

/// Waits until the server has had `requests` requests; false after 10 s.
bool WaitForRequests(const ModbusTestServer& server, std::size_t requests) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (server.Requests() < requests) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

/// Ends `program` with Ctrl+C and waits for it; fails the test unless it ends
/// within 3 s, far within the timeout that a request in flight would wait.
testing::ProgramResult InterruptPromptly(testing::RunningProgram& program) {
    const auto interrupted = std::chrono::steady_clock::now();
    program.Signal(SIGINT);
    testing::ProgramResult result = program.Wait();
    EXPECT_LT(std::chrono::steady_clock::now() - interrupted, std::chrono::seconds(3));
    return result;
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

/// zorvan-convert --probe of the worked example at `server`, started with `extra`
/// arguments; `temp` holds the export.
testing::RunningProgram StartProbe(const ModbusTestServer& server, const testing::TempFolder& temp,
                                   const std::vector<std::string>& extra) {
    const std::string exportPath = temp.Write("export.json", testing::ReadBytes(kWorkedExample));
    std::vector<std::string> arguments = {"--probe", exportPath, "--ip", server.Address()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return testing::StartZorvanConvert(arguments);
}

TEST(ProbeRepeat, ShowsWhatChangedPassAfterPassUntilInterrupted) {
    ModbusTestServer server(testing::WorkedExampleUnit());
    server.SetRegister(3, 9, 1234);
    server.Start();
    testing::TempFolder temp;
    auto program = StartProbe(server, temp, {"--repeat", "0.1", "--changes"});
    // Each pass sends three requests: coils, holding registers, input registers.
    ASSERT_TRUE(WaitForRequests(server, 3));
    server.SetRegister(3, 9, 4321);
    ASSERT_TRUE(WaitForRequests(server, 12));
    program.Signal(SIGINT);
    const auto result = program.Wait();

    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardOutput.find("-- pass 1 at "), 0u);
    EXPECT_GE(Count(result.standardOutput, "-- pass "), 3u);
    // The first pass shows every tag; later ones only the one that changed, once.
    EXPECT_EQ(Count(result.standardOutput, "\"TankLevel\""), 2u);
    EXPECT_EQ(Count(result.standardOutput, "\"ZORVAN\" \"TankLevel\" UInt16 400010 [10E1] 4321\n"), 1u);
    EXPECT_EQ(Count(result.standardOutput, "\"Running\""), 1u);
    EXPECT_EQ(Count(result.standardOutput, "\"FlowRate\""), 1u);
    const auto lines = result.ErrorLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find(" tags read, 0 failed"), std::string::npos) << result.standardError;
}

TEST(ProbeRepeat, TheExpectedTagsCandidatesFollowTheDeviceAndOneThatStopsIsMarked) {
    ModbusTestServer server(testing::WorkedExampleUnit());
    // FlowRate (300021) sits one register above, low word first: 21.5 at 300022.
    server.SetRegister(4, 21, 0x0000);
    server.SetRegister(4, 22, 0x41AC);
    server.Start();
    testing::TempFolder temp;
    auto program = StartProbe(server, temp, {"--tags", "FlowRate", "--expect", "FlowRate=21.5", "--repeat", "0.1"});
    // Each pass: the tag's request, and one for the registers around it.
    ASSERT_TRUE(WaitForRequests(server, 4));
    server.SetRegister(4, 22, 0x41B0);  // 22 now
    const std::size_t moved = server.Requests();
    ASSERT_TRUE(WaitForRequests(server, moved + 6));
    program.Signal(SIGINT);
    const auto result = program.Wait();

    EXPECT_EQ(result.exitCode, 1) << "the last pass found nothing that gives 21.5";
    const std::string found =
        "  1. Float32MLE at 300022 gives 21.5: type Float32MLE instead of Float32 (the device sends the low word "
        "first); register 300022, one above the export's: the manual may count from 0\n";
    EXPECT_EQ(result.standardOutput.find("-- pass 1 at "), 0u);
    EXPECT_GE(Count(result.standardOutput, found), 1u) << result.standardOutput;
    const std::regex marked(
        R"(  1\. Float32MLE at 300022 gives 22, no longer 21\.5 \(since pass ([0-9]+)\): type Float32MLE)");
    std::smatch since;
    ASSERT_TRUE(std::regex_search(result.standardOutput, since, marked)) << result.standardOutput;
    EXPECT_GE(std::stoi(since[1]), 2);
}

/// The value of `tag` in the record at `path`, once it is `value`; false after 10 s.
bool WaitForRecordedValue(const std::string& path, const std::string& tag, const std::string& value) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::filesystem::exists(path)) {
            for (const auto& row : ParseRecordCsv(testing::ReadBytes(path))) {
                if (row.tag == tag && row.value == value) return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(ProbeRepeat, RewritesTheRecordAfterEachPassAndStampsEachRowWithItsPass) {
    ModbusTestServer server(testing::WorkedExampleUnit());
    server.SetRegister(3, 9, 1234);
    server.Start();
    const std::string time = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)";
    const struct {
        const char* format;
        std::string header;  ///< the first line, or empty
        std::regex tankLevel;
    } kFormats[] = {
        {"--csv", "device,name,type,register,words,value,status,note,pass,time",
         std::regex("ZORVAN,TankLevel,UInt16,400010,[0-9A-F]{4},[0-9]+,ok,,([0-9]+)," + time)},
        {"--json", "",
         std::regex(
             R"(\{"kind": "tag", "device": "ZORVAN", "name": "TankLevel", .*"error": null, "request": \{"first": "400010", "last": "400010"\}, "pass": ([0-9]+), "time": ")" +
             time + "\"\\}")},
    };
    for (const auto& format : kFormats) {
        SCOPED_TRACE(format.format);
        server.SetRegister(3, 9, 1234);
        testing::TempFolder temp;
        const std::string recordPath = temp.File("record.csv");
        auto program = StartProbe(server, temp, {"--repeat", "0.1", format.format, "--record", recordPath});
        ASSERT_TRUE(WaitForRecordedValue(recordPath, "TankLevel", "1234"));
        server.SetRegister(3, 9, 4321);
        ASSERT_TRUE(WaitForRecordedValue(recordPath, "TankLevel", "4321"));
        program.Signal(SIGINT);
        const auto result = program.Wait();
        EXPECT_EQ(result.exitCode, 0) << result.standardError;

        const auto rows = ParseRecordCsv(testing::ReadBytes(recordPath));
        ASSERT_EQ(rows.size(), 3u);
        for (const auto& row : rows) EXPECT_FALSE(row.lastGoodAt.empty()) << row.tag;

        // Every pass's TankLevel, numbered from 1 up, one pass after another.
        auto lines = Lines(result.standardOutput);
        if (!format.header.empty()) {
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.front(), format.header);
            lines.erase(lines.begin());
        }
        int expectedPass = 1;
        for (const auto& line : lines) {
            std::smatch match;
            if (line.find("TankLevel") == std::string::npos) continue;
            ASSERT_TRUE(std::regex_match(line, match, format.tankLevel)) << line;
            EXPECT_EQ(std::stoi(match[1]), expectedPass++) << line;
        }
        EXPECT_GE(expectedPass, 3) << result.standardOutput;
    }
}

TEST(ProbeRepeat, EndsAtCtrlCWhileARequestWaitsForItsAnswer) {
    ModbusTestServer server(testing::WorkedExampleUnit(ModbusTestServer::Behaviour::NeverAnswer));
    server.Start();
    testing::TempFolder temp;
    auto program = StartProbe(server, temp, {"--repeat", "1", "--timeout", "20000"});
    ASSERT_TRUE(WaitForRequests(server, 1));
    const auto result = InterruptPromptly(program);
    EXPECT_EQ(result.standardOutput.find("error: stopped"), std::string::npos) << result.standardOutput;
    const auto lines = result.ErrorLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "0 tags read, 0 failed, 3 stopped")
        << result.standardError;  // stopped: neither read nor failed
    EXPECT_EQ(server.Requests(), 1u);
}

TEST(ProbeRepeat, EndsAtCtrlCWhileTheDevicesOfAListWaitSideBySide) {
    ModbusTestServer server(testing::WorkedExampleUnit(ModbusTestServer::Behaviour::NeverAnswer));
    server.Start();
    testing::TempFolder temp;
    temp.Write("rio8.json", testing::ReadBytes(kWorkedExample));
    std::string list = "export,ip,name\n";
    for (const char* name : {"North", "South", "East"}) list += "rio8.json," + server.Address() + "," + name + "\n";
    auto program = testing::StartZorvanConvert(
        {"--devices", temp.Write("plant.csv", list), "--probe", "--repeat", "1", "--timeout", "20000"});
    // Each device's first request, all waiting at once.
    ASSERT_TRUE(WaitForRequests(server, 3));
    const auto result = InterruptPromptly(program);
    // Only the pass's header: stopped tags are not printed.
    EXPECT_TRUE(result.standardOutput.starts_with("-- pass 1 at ")) << result.standardOutput;
    EXPECT_EQ(Count(result.standardOutput, "\n"), 1u) << result.standardOutput;
    const auto lines = result.ErrorLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "0 tags read, 0 failed, 9 stopped") << result.standardError;
    EXPECT_EQ(server.Requests(), 3u);
}

/// Waits until the file at `path` holds `part`; false after 10 s.
bool WaitForFileText(const std::string& path, const std::string& part) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::filesystem::exists(path) && testing::ReadBytes(path).find(part) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(ProbeInterrupt, PrintsEachTagAsItIsReadAndKeepsWhatWasReadAtCtrlC) {
    // The first request (the coil) is answered, the second waits for good.
    ModbusTestServer::Options options = testing::WorkedExampleUnit(ModbusTestServer::Behaviour::FallSilent);
    options.answered = 1;
    ModbusTestServer server(options);
    server.Start();
    testing::TempFolder temp;
    const std::string exportPath = temp.Write("export.json", testing::ReadBytes(kWorkedExample));
    const std::string recordPath = temp.File("record.csv");
    const std::string outputPath = temp.File("output.txt");
    // Standard output to a file, so that it can be read while the program runs.
    auto program = testing::StartProgram(
        "/bin/sh",
        {"-c", "out=$1; shift; exec \"$@\" > \"$out\"", "sh", outputPath, testing::ZorvanConvertProgram(), "--probe",
         exportPath, "--ip", server.Address(), "--timeout", "20000", "--record", recordPath},
        testing::InCLocale());
    ASSERT_TRUE(WaitForRequests(server, 2));
    // The coil's line is out while the read still waits for the second answer.
    EXPECT_TRUE(WaitForFileText(outputPath, "\"Running\"")) << testing::ReadBytes(outputPath);
    EXPECT_TRUE(program.Running());
    program.Signal(SIGINT);
    const auto result = program.Wait();
    EXPECT_EQ(result.exitCode, 1) << result.standardError;  // not every tag was read
    const auto lines = result.ErrorLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "1 tags read, 0 failed, 2 stopped") << result.standardError;
    EXPECT_EQ(Count(testing::ReadBytes(outputPath), "\n"), 1u) << testing::ReadBytes(outputPath);
    // The record holds what was read.
    const auto rows = ParseRecordCsv(testing::ReadBytes(recordPath));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].tag, "Running");
    EXPECT_EQ(rows[0].status, "ok");
    EXPECT_FALSE(rows[0].lastGoodAt.empty());
    EXPECT_EQ(rows[1].status, "stopped");
    EXPECT_EQ(rows[2].status, "stopped");
}

}  // namespace
}  // namespace zorvan
