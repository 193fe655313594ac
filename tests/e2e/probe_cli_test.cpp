// End-to-end runs of zorvan-convert --probe against a Modbus TCP server in this process.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

#include "conversion/run_messages.h"
#include "probe/commissioning_record.h"
#include "tests/support/built_programs.h"
#include "tests/support/modbus_test_server.h"
#include "tests/support/scada_rules_device.h"
#include "tests/support/temp_folder.h"
#include "tests/support/worked_example.h"

namespace zorvan {
namespace {

using testing::ModbusTestServer;
using testing::ReadBytes;
using testing::RunZorvanConvert;
using testing::TempFolder;
using Arguments = std::vector<std::string>;

// Read once when the program starts; each test writes these bytes into its own temporary folder,
// so every run reads a fresh copy and FileCount can tell what a run left beside it.
const std::string kWorkedExample = testing::WorkedExamplePath();

/// The worked example's device: unit 5, a coil at 1, a UInt16 at 400010 and
/// a Float32 at 300021, with other values around them.
std::unique_ptr<ModbusTestServer> WorkedExampleDevice() {
    // Table 1 holds coils, table 3 the 4xxxxx holding registers and table 4 the 3xxxxx input
    // registers, with zero-based offsets, so 400010 is table 3 offset 9 and 300021 is table 4
    // offset 20. The values set next to each target, at offsets 8, 10 and 22, make a read that
    // lands one register off show a wrong value instead of zero.
    auto server = std::make_unique<ModbusTestServer>(testing::WorkedExampleUnit());
    server->SetBit(1, 0, true);
    server->SetBit(1, 1, false);
    server->SetRegister(3, 8, 1);
    // 1234 is 0x04D2, the "[04D2] 1234" the expected lines show for TankLevel.
    server->SetRegister(3, 9, 1234);
    server->SetRegister(3, 10, 2);
    // 0x4148 then 0x0000, high word first, is the Float32 12.5: exponent 130 gives 2^3 and the
    // mantissa 1.5625, and 8 × 1.5625 = 12.5.
    server->SetRegister(4, 20, 0x4148);
    server->SetRegister(4, 21, 0x0000);
    server->SetRegister(4, 22, 0x4000);
    // Started only after every value is set, so the first request already sees them all.
    server->Start();
    return server;
}

/// `output` less the lines of the devices' counts, which a pass of --json ends with.
std::string TagObjects(const std::string& output) {
    // Keeps each line with its own newline; a last line without one is kept whole.
    std::string tags;
    std::size_t start = 0;
    while (start < output.size()) {
        // With no newline left, find gives npos and the min clamps it to size - 1, so end becomes
        // size. For "a\nb": the first pass takes "a\n" (end 2), the second finds none, clamps to 2
        // and takes "b" (end 3).
        const std::size_t end = std::min(output.find('\n', start), output.size() - 1) + 1;
        const std::string line = output.substr(start, end - start);
        // rfind with position 0 is a starts-with test: only lines opening with the device-kind
        // prefix are dropped, since those carry response times that change from run to run.
        if (line.rfind("{\"kind\": \"device\"", 0) != 0) tags += line;
        start = end;
    }
    return tags;
}

std::size_t FileCount(const std::filesystem::path& folder) {
    // Counts the folder's direct entries, so a test can show that a probe left no file beside the
    // ones it was given.
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// Runs the same probe twice, as plain text and as --json, and expects the same three reads in
// export order both times.
TEST(ProbeCommand, ReadsEveryTagOfAnExportAndWritesNothing) {
    const auto server = WorkedExampleDevice();
    TempFolder temp;
    const std::string exportPath = temp.Write("export.json", ReadBytes(kWorkedExample));
    struct Run {
        Arguments extra;
        std::string output;
    };
    // In the text form each line is device, tag, type, register, the words read in hex within
    // brackets, then the value; --json splits the register into memaddress and address and gives
    // the words in decimal, so 0x4148 appears as 16712.
    const Run kRuns[] = {
        {{},
         "\"ZORVAN\" \"Running\" Bool 000001 [1] 1\n"
         "\"ZORVAN\" \"TankLevel\" UInt16 400010 [04D2] 1234\n"
         "\"ZORVAN\" \"FlowRate\" Float32 300021 [4148 0000] 12.5\n"},
        {{"--json"},
         "{\"kind\": \"tag\", \"device\": \"ZORVAN\", \"name\": \"Running\", \"type\": \"Bool\", \"memaddress\": "
         "\"000000\", \"address\": "
         "\"1\", \"words\": [1], "
         "\"value\": 1, \"note\": null, \"error\": null, \"request\": {\"first\": \"000001\", \"last\": \"000001\"}}\n"
         "{\"kind\": \"tag\", \"device\": \"ZORVAN\", \"name\": \"TankLevel\", \"type\": \"UInt16\", \"memaddress\": "
         "\"400000\", "
         "\"address\": \"10\", "
         "\"words\": [1234], \"value\": 1234, \"note\": null, \"error\": null, "
         "\"request\": {\"first\": \"400010\", \"last\": \"400010\"}}\n"
         "{\"kind\": \"tag\", \"device\": \"ZORVAN\", \"name\": \"FlowRate\", \"type\": \"Float32\", \"memaddress\": "
         "\"300000\", "
         "\"address\": \"21\", "
         "\"words\": [16712, 0], \"value\": 12.5, \"note\": null, \"error\": null, "
         "\"request\": {\"first\": \"300021\", \"last\": \"300022\"}}\n"},
    };
    // Each pass reads the export at the server's address; only the format options differ.
    for (const auto& run : kRuns) {
        Arguments arguments = {"--probe", exportPath, "--ip", server->Address()};
        arguments.insert(arguments.end(), run.extra.begin(), run.extra.end());
        const auto result = RunZorvanConvert(arguments);
        EXPECT_EQ(result.exitCode, 0);
        // TagObjects drops the trailing device-count lines, whose timings vary, so only the tag
        // objects are compared exactly.
        EXPECT_EQ(TagObjects(result.standardOutput), run.output);
        // The summary goes to standard error, so standard output holds only the reads and stays
        // fit for parsing.
        EXPECT_EQ(result.standardError, "3 tags read, 0 failed\n");
    }
    // Only export.json remains: neither run wrote an output or record file.
    EXPECT_EQ(FileCount(temp.Path()), 1u);
}

// The address is given by host name and port, so the run has to look the name up before it can
// connect.
TEST(ProbeCommand, ReadsADeviceNamedByItsHostAndEndsWithTheLookupsThread) {
    // The name is looked up on a thread of its own, which the program's end waits for before main returns.
    const auto server = WorkedExampleDevice();
    TempFolder temp;
    const std::string exportPath = temp.Write("export.json", ReadBytes(kWorkedExample));
    const auto result =
        RunZorvanConvert({"--probe", exportPath, "--ip", "localhost:" + std::to_string(server->Port())});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "3 tags read, 0 failed\n");
}

// The import file is probed with its own address and slave id 5, which matches the server's unit,
// so no --ip is given.
TEST(ProbeCommand, ProbesTheModbusDevicesOfAnImportFileAsTheyStand) {
    const auto server = WorkedExampleDevice();
    TempFolder temp;
    // Level is UInt16LE, so the word 0x04D2 is read with its bytes swapped as 0xD204 = 53764; Gone
    // lacks memaddress and cannot be placed; Panel is not ModbusTCP and is skipped.
    const std::string import =
        "[{\"id\": \"d_1\", \"name\": \"PLC\", \"type\": \"ModbusTCP\",\n"
        "  \"property\": {\"address\": \"" +
        server->Address() +
        "\", \"slaveid\": 5},\n"
        "  \"tags\": {\"t_1\": {\"id\": \"t_1\", \"name\": \"Level\", \"type\": \"UInt16LE\", \"address\": \"10\", "
        "\"memaddress\": \"400000\"},\n"
        "           \"t_2\": {\"id\": \"t_2\", \"name\": \"Gone\", \"type\": \"UInt16\", \"address\": \"10\"}}},\n"
        " {\"id\": \"d_2\", \"name\": \"Panel\", \"type\": \"OPCUA\", \"tags\": {}}]";
    const std::string path = temp.Write("devices.json", import);
    const auto result = RunZorvanConvert({"--probe", path});
    // One failed tag is enough for exit code 1, though Level was read.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardOutput,
              "\"PLC\" \"Level\" UInt16LE 400010 [04D2] 53764\n"
              "\"PLC\" \"Gone\" UInt16 (no memaddress)+10 [] error: no register type (the tag has no memaddress)\n");
    // The skipped device and the summary go to standard error, and "1 tags read, 1 failed" counts
    // Level and Gone but not Panel's tags.
    EXPECT_EQ(result.standardError,
              "device \"Panel\" is of type \"OPCUA\", not ModbusTCP: not probed\n1 tags read, 1 failed\n");

    // --ip stands for the one device's address: here it points at nothing.
    const auto moved = RunZorvanConvert({"--probe", path, "--ip", "127.0.0.1:1", "--timeout", "300"});
    EXPECT_EQ(moved.exitCode, 1);
    // find returning 0 means the output begins with this line, whatever follows it.
    EXPECT_EQ(moved.standardOutput.find("\"PLC\" \"Level\" UInt16LE 400010 [] error: connection refused\n"), 0u);
}

// Each expected line shows the value as the SCADA would compute it, with a note naming the rule
// applied.
TEST(ProbeCommand, ShowsTheScadasValueWhereTagsShareARegisterOrCarryOptions) {
    ModbusTestServer server;
    // HoldScadaRulesWords fills the server with the words that ScadaRulesImport's tags read.
    testing::HoldScadaRulesWords(server);
    server.Start();
    TempFolder temp;
    const std::string path = temp.Write("devices.json", testing::ScadaRulesImport(server.Address()));

    const auto text = RunZorvanConvert({"--probe", path});
    EXPECT_EQ(text.exitCode, 0) << text.standardError;
    // Temp's 0xFB2E is -1234 as Int16, and divisor 10 gives -123.4; Level's 0xBEEF is 48879,
    // scaled as 48879 / 65535 × 100 = 74.58457…; Count shares 400011 with Pi and is shown with
    // Pi's Float32 value, as the note says.
    EXPECT_EQ(text.standardOutput,
              "\"PLC\" \"Pi\" Float32 400011 [4049 0FD0] 3.141590118408203\n"
              "\"PLC\" \"Count\" Int32 400011 [4049 0FD0] 3.141590118408203 "
              "(the SCADA reads 400011 as Float32, the type of \"Pi\")\n"
              "\"PLC\" \"Temp\" Int16 400021 [FB2E] -123.4 (divisor 10)\n"
              "\"PLC\" \"Level\" UInt16 400022 [BEEF] 74.58457312886244 (scale 0..65535 to 0..100)\n"
              "\"PLC\" \"Flow\" Float64 300001 [C093 4A45 6D5C FAAD] -1234.57 (format 2)\n"
              "\"PLC\" \"Run\" Bool 300010 [0001] 0 (the SCADA reads bit 8 of this register)\n"
              "\"PLC\" \"Mode\" UInt16 300011 [0007] 7 (the SCADA then runs its read script)\n");
    EXPECT_EQ(text.standardError, "7 tags read, 0 failed\n");

    // --tags names Count before Pi, but the output keeps the file's order, Pi first; the note
    // inside the JSON string has its quotes escaped.
    const auto json = RunZorvanConvert({"--probe", path, "--json", "--tags", "Count", "--tags", "Pi"});
    EXPECT_EQ(TagObjects(json.standardOutput),
              "{\"kind\": \"tag\", \"device\": \"PLC\", \"name\": \"Pi\", \"type\": \"Float32\", \"memaddress\": "
              "\"400000\", \"address\": "
              "\"11\", "
              "\"words\": [16457, 4048], \"value\": 3.141590118408203, \"note\": null, \"error\": null, "
              "\"request\": {\"first\": \"400011\", \"last\": \"400012\"}}\n"
              "{\"kind\": \"tag\", \"device\": \"PLC\", \"name\": \"Count\", \"type\": \"Int32\", \"memaddress\": "
              "\"400000\", "
              "\"address\": \"11\", "
              "\"words\": [16457, 4048], \"value\": 3.141590118408203, "
              "\"note\": \"the SCADA reads 400011 as Float32, the type of \\\"Pi\\\"\", \"error\": null, "
              "\"request\": {\"first\": \"400011\", \"last\": \"400012\"}}\n");

    // CSV writes the words without brackets and the note without parentheses, and adds a status
    // column that holds "ok" for a good read.
    const auto csv = RunZorvanConvert({"--probe", path, "--csv", "--tags", "Temp"});
    EXPECT_EQ(csv.standardOutput,
              "device,name,type,register,words,value,status,note\n"
              "PLC,Temp,Int16,400021,FB2E,-123.4,ok,divisor 10\n");
}

// A cell opening with =, -, @, a tab or + gets a leading apostrophe, and a cell that holds a quote
// is wrapped in quotes with each inner quote doubled.
TEST(ProbeCommand, WritesTextCellsOfCsvThatASpreadsheetNeverRunsAsFormulas) {
    ModbusTestServer server;
    server.SetRegister(3, 0, 0xFB2E);  // -1234
    server.Start();
    TempFolder temp;
    // slaveid is the string "1" here, and tags is an array, not an object keyed by id.
    const std::string path = temp.Write(
        "devices.json",
        R"j([{"id": "d_1", "name": "=HYPERLINK(\"x\")", "type": "ModbusTCP", "property": {"address": ")j" +
            server.Address() +
            R"(", "slaveid": "1"}, "tags": [)"
            R"({"id": "t_1", "name": "-Level", "type": "Int16", "memaddress": "400000", "address": "1"},)"
            R"({"id": "t_2", "name": "@Flow", "type": "Int16", "memaddress": "400000", "address": "1"},)"
            R"({"id": "t_3", "name": "\tTab", "type": "+Int16", "memaddress": "400000", "address": "2"}]}])");
    const auto csv = RunZorvanConvert({"--probe", path, "--csv"});
    // The "+Int16" row keeps its register but has empty words and value, and its status column
    // carries the error message instead of "ok".
    EXPECT_EQ(
        csv.standardOutput,
        "device,name,type,register,words,value,status,note\n"
        "\"'=HYPERLINK(\"\"x\"\")\",'-Level,Int16,400001,FB2E,-1234,ok,\n"
        "\"'=HYPERLINK(\"\"x\"\")\",'@Flow,Int16,400001,FB2E,-1234,ok,\n"
        "\"'=HYPERLINK(\"\"x\"\")\",'\tTab,'+Int16,400002,,,\"type \"\"+Int16\"\" is not a SCADA Modbus type\",\n");
}

// Each bad export must end the probe with exit code 1, no output and the conversion's own
// messages, before any device is asked.
TEST(ProbeCommand, FailsLikeTheConversionWhenTheExportDoesNotConvert) {
    TempFolder temp;
    const struct {
        const char* name;
        // The "no file" case relies on this: its path names absent.json, which is never written.
        std::string exportText;  ///< empty: no export file at all
        std::string error;
    } kCases[] = {
        {"not JSON", R"({"variables": [)",
         std::string(kFailedMessage) +
             "\nthe export is not valid JSON: The JSON document has an improper structure: "
             "missing or superfluous commas, braces, missing keys, etc.\n" +
             std::string(kNothingWrittenMessage) + "\n"},
        {"nothing importable", R"({"variables": [{"unit": "cm"}]})", std::string(kNothingWrittenMessage) + "\n"},
        {"no file", "", "no file at " + temp.File("absent.json") + "\n"},
    };
    // export.json is rewritten for each case, so a case never reads the previous case's text.
    for (const auto& c : kCases) {
        const std::string path =
            c.exportText.empty() ? temp.File("absent.json") : temp.Write("export.json", c.exportText);
        // The --ip port has no listener, so a probe that did reach a read would print a refused
        // read, which the empty output rules out.
        const auto result = RunZorvanConvert({"--probe", path, "--ip", "127.0.0.1:1"});
        EXPECT_EQ(result.exitCode, 1) << c.name;
        EXPECT_EQ(result.standardOutput, "") << c.name;
        EXPECT_EQ(result.standardError, c.error) << c.name;
    }
}

// Variables that do not convert must be named on standard error while every one that converts is
// still read.
TEST(ProbeCommand, ReadsEveryVariableThatConvertsAndNamesTheOthers) {
    const auto server = WorkedExampleDevice();
    TempFolder temp;
    // The worked example with variables that do not convert before, between and after its own.
    std::string exportText = ReadBytes(kWorkedExample);
    const std::string variables = "\"variables\": [";
    // Pressure goes first in the variables array, so it becomes variables[0] and shifts the worked
    // example's own entries by one.
    exportText.insert(exportText.find(variables) + variables.size(),
                      R"({"variable": "Pressure", "dataType": "uint16", "modbusAddress": "n/a"},)");
    // Inserted before FlowRate's entry, Count becomes variables[3]; the search text must match the
    // example's layout exactly, or find gives npos and insert throws std::out_of_range.
    exportText.insert(exportText.find(R"(    {
      "variable": "FlowRate")"),
                      R"({"variable": "Count", "modbusAddress": 7},)");
    // Inserted before the text's last ']', with a leading comma so it follows the last entry; it
    // becomes variables[5].
    exportText.insert(exportText.rfind(']'), R"j(,{"variable": "Mode", "valueConverters": ["cast(x,)"]})j");
    const std::string exportPath = temp.Write("export.json", exportText);
    // The indexes count every entry in the array, including those that failed.
    const std::string unconverted =
        "variables[0] \"Pressure\": modbusAddress \"n/a\" is not a number\n"
        "variables[3] \"Count\": modbusAddress is a JSON number, not a string\n"
        "variables[5] \"Mode\": valueConverters \"cast(x,)\" names no type\n";

    const auto result = RunZorvanConvert({"--probe", exportPath, "--ip", server->Address()});
    // All three reads succeed, yet the run fails because not every variable converted.
    EXPECT_EQ(result.exitCode, 1) << "a variable that does not convert is a failure";
    EXPECT_EQ(result.standardOutput,
              "\"ZORVAN\" \"Running\" Bool 000001 [1] 1\n"
              "\"ZORVAN\" \"TankLevel\" UInt16 400010 [04D2] 1234\n"
              "\"ZORVAN\" \"FlowRate\" Float32 300021 [4148 0000] 12.5\n");
    EXPECT_EQ(result.standardError, unconverted + "3 tags read, 0 failed\n");

    // With no variable that converts there is nothing to read, and the failures are named all the same.
    const std::string failing =
        temp.Write("failing.json", R"({"modbusSlave": "1", "variables": [{"variable": "a", "modbusAddress": "n/a"}]})");
    const auto none = RunZorvanConvert({"--probe", failing, "--ip", server->Address()});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.standardOutput, "");
    // The failure is named and the summary still printed, with zero tags read.
    EXPECT_EQ(none.standardError, "variables[0] \"a\": modbusAddress \"n/a\" is not a number\n0 tags read, 0 failed\n");
}

/// An import file of devices, each {name, address, port (or empty), slave id} with one UInt16 "Level" at 400001.
std::string ImportOfDevices(const std::vector<std::array<std::string, 4>>& devices) {
    // Each device gets one UInt16 "Level" at memaddress 400000 and address 1, which is register
    // 400001, table 3 offset 0.
    std::string text = "[";
    for (const auto& [name, address, port, slave] : devices) {
        // Once more than "[" has been written a device is already in, so a separator goes before
        // the next one.
        if (text.size() > 1) text += ",\n";
        // The "port" key is written only when a port is given; slaveid is always a JSON string.
        text +=
            R"({"id": "d_)" + name + R"(", "name": ")" + name + R"(", "type": "ModbusTCP", "property": {"address": ")" +
            address + "\"" + (port.empty() ? "" : ", \"port\": " + port) + R"(, "slaveid": ")" + slave +
            R"("}, "tags": {"t_1": {"id": "t_1", "name": "Level", "type": "UInt16", "address": "1", "memaddress": "400000"}}})";
    }
    return text + "]";
}

// A silent device listed first must not keep the one after it from being read, and each line names
// its device.
TEST(ProbeCommand, ProbesEveryDeviceInFileOrderAndNamesItOnEachLine) {
    ModbusTestServer::Options silent;
    silent.behaviour = ModbusTestServer::Behaviour::NeverAnswer;
    ModbusTestServer north(silent);
    north.Start();
    ModbusTestServer south;
    south.SetRegister(3, 0, 42);
    south.Start();
    TempFolder temp;
    const std::string path = temp.Write(
        "plant.json", ImportOfDevices({{"North", north.Address(), "", "1"}, {"South", south.Address(), "", "1"}}));
    // --timeout 300 bounds how long North is awaited.
    const auto text = RunZorvanConvert({"--probe", path, "--timeout", "300"});
    EXPECT_EQ(text.exitCode, 1);
    // South's 42 is 0x002A; North's line comes first because it is first in the file.
    EXPECT_EQ(text.standardOutput,
              "\"North\" \"Level\" UInt16 400001 [] error: timeout\n"
              "\"South\" \"Level\" UInt16 400001 [002A] 42\n");
    EXPECT_EQ(text.standardError, "1 tags read, 1 failed\n");
    const auto json = RunZorvanConvert({"--probe", path, "--timeout", "300", "--json"});
    // A failed read still shows its request range, with an empty words array and a null value.
    EXPECT_EQ(TagObjects(json.standardOutput),
              "{\"kind\": \"tag\", \"device\": \"North\", \"name\": \"Level\", \"type\": \"UInt16\", \"memaddress\": "
              "\"400000\", "
              "\"address\": \"1\", \"words\": [], \"value\": null, \"note\": null, \"error\": \"timeout\", "
              "\"request\": {\"first\": \"400001\", \"last\": \"400001\"}}\n"
              "{\"kind\": \"tag\", \"device\": \"South\", \"name\": \"Level\", \"type\": \"UInt16\", \"memaddress\": "
              "\"400000\", "
              "\"address\": \"1\", \"words\": [42], \"value\": 42, \"note\": null, \"error\": null, "
              "\"request\": {\"first\": \"400001\", \"last\": \"400001\"}}\n");
}

// Each device's count line must agree with what its server recorded: good answers, silent never
// replies, refused has no listener, excepting replies with exception code 2 at once.
TEST(ProbeCommand, EndsEachPassWithEachDevicesCountsAsTheDeviceSawThem) {
    ModbusTestServer good;
    good.SetRegister(3, 0, 42);
    good.Start();
    ModbusTestServer::Options silentOptions;
    silentOptions.behaviour = ModbusTestServer::Behaviour::NeverAnswer;
    ModbusTestServer silent(silentOptions);
    silent.Start();
    ModbusTestServer::Options refusing;
    refusing.exceptionCode = 2;
    refusing.behaviour = ModbusTestServer::Behaviour::ExceptionAfterDelay;
    refusing.delay = std::chrono::milliseconds(0);
    ModbusTestServer excepting(refusing);
    excepting.Start();
    TempFolder temp;
    const std::string path = temp.Write("plant.json", ImportOfDevices({{"Good", good.Address(), "", "1"},
                                                                       {"Silent", silent.Address(), "", "1"},
                                                                       {"Refused", "127.0.0.1:1", "", "1"},
                                                                       {"Excepting", excepting.Address(), "", "1"}}));
    // --json ends the pass with one device line per device; those are collected here in order.
    const auto json = RunZorvanConvert({"--probe", path, "--timeout", "300", "--json"});
    std::vector<std::string> devices;
    std::istringstream printed(json.standardOutput);
    for (std::string line; std::getline(printed, line);) {
        if (line.rfind("{\"kind\": \"device\"", 0) == 0) devices.push_back(line);
    }
    ASSERT_EQ(devices.size(), 4u) << json.standardOutput;
    // Builds a regex for one device line; a device that never answered has null timings, one that
    // did has times with one decimal place.
    const auto counts = [](const std::string& requests, const std::string& answers, const std::string& timeouts,
                           const std::string& exceptions, const std::string& errors, bool timed,
                           const std::string& failure) {
        const std::string time = timed ? R"([0-9]+\.[0-9])" : "null";
        return std::regex(R"(.*"requests": )" + requests + R"(, "answers": )" + answers + R"(, "timeouts": )" +
                          timeouts + R"(, "exceptions": )" + exceptions + R"(, "errors": )" + errors +
                          R"(, "discarded": 0, "last_ms": )" + time + R"(, "slowest_ms": )" + time +
                          R"(, "last_failure": )" + failure + "\\}");
    };
    // The program's request count is checked against the number the server itself received, here
    // 1.
    const std::string sent = std::to_string(good.Requests());
    EXPECT_EQ(sent, "1");
    EXPECT_TRUE(std::regex_match(devices[0], counts(sent, sent, "0", "0", "0", true, "null"))) << devices[0];
    EXPECT_EQ(devices[0].find("{\"kind\": \"device\", \"device\": \"Good\", \"address\": \"" + good.Address() + "\""),
              0u);
    // Timeouts must equal the requests the silent server received, whatever that number is.
    const std::string asked = std::to_string(silent.Requests());
    EXPECT_TRUE(std::regex_match(devices[1], counts(asked, "0", asked, "0", "0", false, "\"timeout\"")))
        << devices[1] << " against " << asked << " requests";
    // Nothing listens on port 1, so no request is sent; the errors may be 1 or 2, so the regex
    // allows either.
    EXPECT_TRUE(std::regex_match(devices[2], counts("0", "0", "0", "0", "[12]", false, "\"connection refused\"")))
        << devices[2];
    const std::string excepted = std::to_string(excepting.Requests());
    // An exception is the device's answer: it answers, and no request failed to arrive.
    EXPECT_TRUE(std::regex_match(devices[3], counts(excepted, excepted, "0", excepted, "0", true, "null")))
        << devices[3];

    // --verbose prints the same counts as a plain line on standard error; only its prefix is
    // compared, since times follow "last".
    const auto verbose = RunZorvanConvert({"--probe", path, "--timeout", "300", "--verbose"});
    const auto lines = verbose.ErrorLines();
    const std::string goodLine =
        "\"Good\" " + good.Address() + ": requests 1, answers 1, timeouts 0, exceptions 0, errors 0, last ";
    EXPECT_NE(
        std::find_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(goodLine, 0) == 0; }),
        lines.end())
        << verbose.standardError;
}

// The devices of a list are read side by side, yet their lines must come out in the list's row
// order.
TEST(ProbeCommand, ReadsEveryDeviceOfAListSideBySideAndPrintsThemInRowOrder) {
    const auto answering = WorkedExampleDevice();
    ModbusTestServer silent(testing::WorkedExampleUnit(ModbusTestServer::Behaviour::NeverAnswer));
    silent.Start();
    TempFolder temp;
    temp.Write("rio8.json", ReadBytes(kWorkedExample));
    // The South row is kept apart so the second run below can use it alone.
    const std::string south = "rio8.json," + answering->Address() + ",South\n";
    const std::string southLines =
        "\"South\" \"Running\" Bool 000001 [1] 1\n"
        "\"South\" \"TankLevel\" UInt16 400010 [04D2] 1234\n"
        "\"South\" \"FlowRate\" Float32 300021 [4148 0000] 12.5\n";

    // A silent device first, an answering one, and a row with no export.
    const std::string list = temp.Write(
        "plant.csv", "export,ip,name\nrio8.json," + silent.Address() + ",North\n" + south + "absent.json,,Gone\n");
    // North's timeouts would come last if lines were printed as reads finished; the expected order
    // shows row order.
    const auto result = RunZorvanConvert({"--devices", list, "--probe", "--timeout", "300"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardOutput,
              "\"North\" \"Running\" Bool 000001 [] error: timeout\n"
              "\"North\" \"TankLevel\" UInt16 400010 [] error: timeout\n"
              "\"North\" \"FlowRate\" Float32 300021 [] error: timeout\n" +
                  southLines);
    const auto lines = result.ErrorLines();
    ASSERT_EQ(lines.size(), 2u) << result.standardError;
    EXPECT_EQ(lines[0].rfind(list + ": line 4 (absent.json): no file at ", 0), 0u) << lines[0];
    // Gone adds nothing to the totals: three reads timed out and three succeeded.
    EXPECT_EQ(lines[1], "3 tags read, 3 failed");

    // With only the answering device the list probes cleanly, exit 0 and the same three lines.
    const auto whole = RunZorvanConvert({"--devices", temp.Write("south.csv", "export,ip,name\n" + south), "--probe"});
    EXPECT_EQ(whole.exitCode, 0);
    EXPECT_EQ(whole.standardOutput, southLines);
    EXPECT_EQ(whole.standardError, "3 tags read, 0 failed\n");
}

// The "port" key is ignored as the SCADA ignores it: the probe uses port 502 and warns how to name
// another port.
TEST(ProbeCommand, ReadsAtThePortOfTheAddressAsTheScadaDoesAndSaysWhenPortDiffers) {
    ModbusTestServer server;
    server.Start();
    TempFolder temp;
    const std::string port = std::to_string(server.Port());
    // The address has no port of its own, so the server's port goes only into the ignored "port"
    // key.
    const std::string path = temp.Write("plant.json", ImportOfDevices({{"PLC", "127.0.0.1", port, "1"}}));
    const auto result = RunZorvanConvert({"--probe", path, "--timeout", "300"});
    const std::string warning = "device \"PLC\": \"port\" is \"" + port +
                                "\", which the SCADA ignores for Modbus TCP: it will use port 502, and so does this "
                                "probe; to use another port, write the address as ip:port (127.0.0.1:" +
                                port + ")";
    ASSERT_FALSE(result.ErrorLines().empty());
    EXPECT_EQ(result.ErrorLines().front(), warning);
    // The server received no request, which shows the read went to port 502 and not to "port".
    EXPECT_EQ(server.Requests(), 0u);  // "port" was not used

    // Written as ip:port, the address is read where it says, and nothing is said about "port".
    const std::string written = temp.Write("written.json", ImportOfDevices({{"PLC", server.Address(), "1502", "1"}}));
    const auto read = RunZorvanConvert({"--probe", written});
    EXPECT_EQ(read.exitCode, 0);
    EXPECT_EQ(read.standardError, "1 tags read, 0 failed\n");
}

// Each run's standard error must hold errorPart as one whole line; std::find compares lines for
// equality, not prefixes.
TEST(ProbeCommand, NarrowsPicksTheUnitAndWritesCsvOrFrames) {
    const auto server = WorkedExampleDevice();
    TempFolder temp;
    const std::string exportPath = temp.Write("export.json", ReadBytes(kWorkedExample));
    const std::string wrongSlave =
        temp.Write("wrong-slave.json", ImportOfDevices({{"PLC", server->Address(), "", "9"}}));
    const struct {
        const char* name;
        Arguments arguments;
        std::string output;
        std::string errorPart;  ///< a line standard error must hold
        int exitCode = 0;
    } kRuns[] = {
        {"tags by pattern",
         {"--probe", exportPath, "--ip", server->Address(), "--tags", "T*", "--tags", "Flow?ate"},
         "\"ZORVAN\" \"TankLevel\" UInt16 400010 [04D2] 1234\n"
         "\"ZORVAN\" \"FlowRate\" Float32 300021 [4148 0000] 12.5\n",
         "2 tags read, 0 failed"},
        {"no tag matches",
         {"--probe", exportPath, "--ip", server->Address(), "--tags", "none*"},
         "",
         "--tags: no tag of " + exportPath + " matches",
         1},
        {"csv",
         {"--probe", exportPath, "--ip", server->Address(), "--csv"},
         "device,name,type,register,words,value,status,note\n"
         "ZORVAN,Running,Bool,000001,1,1,ok,\n"
         "ZORVAN,TankLevel,UInt16,400010,04D2,1234,ok,\n"
         "ZORVAN,FlowRate,Float32,300021,4148 0000,12.5,ok,\n",
         "3 tags read, 0 failed"},
        {"the file's unit",
         {"--probe", wrongSlave, "--timeout", "200"},
         "\"PLC\" \"Level\" UInt16 400001 [] error: timeout\n",
         "0 tags read, 1 failed",
         1},
        {"--unit",
         {"--probe", wrongSlave, "--unit", "5"},
         "\"PLC\" \"Level\" UInt16 400001 [0000] 0\n",
         "1 tags read, 0 failed"},
        {"frames",
         {"--probe", exportPath, "--ip", server->Address(), "--verbose", "--tags", "Running"},
         "\"ZORVAN\" \"Running\" Bool 000001 [1] 1\n",
         "\"ZORVAN\" <- 00 01 00 00 00 04 05 01 01 01"},
    };
    // Each run is checked for its exit code, its exact standard output and one line of its
    // standard error.
    for (const auto& run : kRuns) {
        const auto result = RunZorvanConvert(run.arguments);
        EXPECT_EQ(result.exitCode, run.exitCode) << run.name;
        EXPECT_EQ(result.standardOutput, run.output) << run.name;
        const auto lines = result.ErrorLines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), run.errorPart), lines.end())
            << run.name << ": " << result.standardError;
    }
    // A fresh run is needed, since the table keeps only one line per run and the order of the
    // first two lines is checked here.
    const auto frames =
        RunZorvanConvert({"--probe", exportPath, "--ip", server->Address(), "--verbose", "--tags", "Running"});
    // Each request as the SCADA sends it, then its frame.
    const auto frameLines = frames.ErrorLines();
    ASSERT_GE(frameLines.size(), 2u) << frames.standardError;
    EXPECT_EQ(frameLines[0], "\"ZORVAN\" the SCADA's request 000001 (1 coil)");
    // Coil 000001 is sent as start address 0000 and quantity 0001, in transaction 1 for unit 5
    // with function 1.
    EXPECT_EQ(frameLines[1], "\"ZORVAN\" -> 00 01 00 00 00 06 05 01 00 00 00 01");
}

TEST(ProbeCommand, ShowsEachFrameItDiscardsAndWhy) {
    // The server sends a frame of transaction 0 ahead of its reply; the tag must still read
    // correctly.
    ModbusTestServer server(testing::WorkedExampleUnit(ModbusTestServer::Behaviour::FrameFirst));
    server.SetRegister(3, 9, 1234);
    server.Start();
    TempFolder temp;
    const std::string exportPath = temp.Write("export.json", ReadBytes(kWorkedExample));
    const auto result =
        RunZorvanConvert({"--probe", exportPath, "--ip", server.Address(), "--verbose", "--tags", "TankLevel"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardOutput, "\"ZORVAN\" \"TankLevel\" UInt16 400010 [04D2] 1234\n");
    // The frame came before the request: drained before it was sent, or discarded while its answer was awaited.
    const std::string frame = "\"ZORVAN\" <- 00 00 00 00 00 05 05 03 02 BA D0 discarded: ";
    const auto lines = result.ErrorLines();
    const auto discarded =
        std::find_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(frame, 0) == 0; });
    ASSERT_NE(discarded, lines.end()) << result.standardError;
    const std::string why = discarded->substr(frame.size());
    // Timing decides which of these two the program reports, so either reason is accepted.
    EXPECT_TRUE(why == "11 bytes left on the connection before the request" || why == "transaction 0, expected 1")
        << why;
}

// 253 characters is the longest host name, so a 300-character name is refused before any lookup.
TEST(ProbeCommand, RefusesAHostNameLongerThanAnyOnce) {
    TempFolder temp;
    const std::string exportPath = temp.Write("export.json", ReadBytes(kWorkedExample));
    const std::string host(300, 'a');
    // Given with --ip it is a usage error: exit code 2 and nothing read.
    const auto given = RunZorvanConvert({"--probe", exportPath, "--ip", host + ":502", "--verbose"});
    EXPECT_EQ(given.exitCode, 2);
    EXPECT_EQ(given.standardOutput, "");
    EXPECT_EQ(given.standardError, "--ip: the host name has 300 characters; a host name has at most 253\n");

    const std::string path = temp.Write("plant.json", ImportOfDevices({{"PLC", host, "", "1"}}));
    // Found in a file it fails only that device's tag, with exit code 1.
    const auto inFile = RunZorvanConvert({"--probe", path, "--verbose"});
    EXPECT_EQ(inFile.exitCode, 1);
    EXPECT_EQ(inFile.standardOutput,
              "\"PLC\" \"Level\" UInt16 400001 [] error: host name longer than 253 characters\n");
    // With --verbose the request is still announced and the lookup failure named; the device
    // counts one error, zero requests and "-" for the times.
    EXPECT_EQ(inFile.standardError,
              "\"PLC\" the SCADA's request 400001 (1 holding register)\n"
              "\"PLC\" look up: host name longer than 253 characters\n\"PLC\" " +
                  host +
                  ": requests 0, answers 0, timeouts 0, exceptions 0, errors 1, last -, slowest "
                  "-\n0 tags read, 1 failed\n");
}

/// The record's row of one of the worked example's tags, not checked, with no last good read.
RecordRow WorkedExampleRow(const std::string& device, const std::string& address, const std::string& tag,
                           const std::string& value, const std::string& words, const std::string& status) {
    // kTags.at throws std::out_of_range for a tag that is not one of these three.
    static const std::map<std::string, std::pair<std::string, std::string>> kTags = {
        {"Running", {"000001", "Bool"}}, {"TankLevel", {"400010", "UInt16"}}, {"FlowRate", {"300021", "Float32"}}};
    RecordRow row;
    row.device = device;
    row.address = address;
    // The worked example's unit, which every row built here shares.
    row.unitId = "5";
    row.tag = tag;
    row.reg = kTags.at(tag).first;
    row.type = kTags.at(tag).second;
    row.value = value;
    row.words = words;
    row.status = status;
    return row;
}

// A --record run must print exactly what the same run prints without it, and the record must hold
// each read with its status.
TEST(ProbeCommand, WritesTheRecordOfWhatItReadAndPrintsAsWithout) {
    const auto answering = WorkedExampleDevice();
    ModbusTestServer silent(testing::WorkedExampleUnit(ModbusTestServer::Behaviour::NeverAnswer));
    silent.Start();
    TempFolder temp;
    const std::string exportPath = temp.Write("rio8.json", ReadBytes(kWorkedExample));
    const std::string list = temp.Write("plant.csv", "export,ip,name\nrio8.json," + silent.Address() +
                                                         ",North\nrio8.json," + answering->Address() + ",South\n");
    // The three good rows for a device name and address; only the name differs from run to run.
    const auto south = [&](const std::string& device, const std::string& address) {
        return std::vector<RecordRow>{WorkedExampleRow(device, address, "Running", "1", "1", "ok"),
                                      WorkedExampleRow(device, address, "TankLevel", "1234", "04D2", "ok"),
                                      WorkedExampleRow(device, address, "FlowRate", "12.5", "4148 0000", "ok")};
    };
    // North's rows come first, as in the list, each with empty value and words and status
    // "timeout".
    std::vector<RecordRow> plant = {WorkedExampleRow("North", silent.Address(), "Running", "", "", "timeout"),
                                    WorkedExampleRow("North", silent.Address(), "TankLevel", "", "", "timeout"),
                                    WorkedExampleRow("North", silent.Address(), "FlowRate", "", "", "timeout")};
    for (auto& row : south("South", answering->Address())) plant.push_back(row);

    const struct {
        Arguments arguments;
        std::vector<RecordRow> rows;
    } kRuns[] = {
        {{"--probe", exportPath, "--ip", answering->Address()}, south("ZORVAN", answering->Address())},
        {{"--probe", exportPath, "--ip", answering->Address(), "--unit", "5", "--csv"},
         south("ZORVAN", answering->Address())},
        {{"--devices", list, "--probe", "--timeout", "300", "--json"}, plant},
    };
    // A good read stores its local time as YYYY-MM-DD hh:mm:ss; the exact value differs from run
    // to run.
    const std::regex localTime(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
    for (const auto& run : kRuns) {
        SCOPED_TRACE(run.arguments.front() + " " + run.arguments[1]);
        const std::string recordPath = temp.File("record.csv");
        // Removed before each run, so a record left by the previous run cannot pass for this one.
        std::filesystem::remove(recordPath);
        Arguments arguments = run.arguments;
        arguments.insert(arguments.end(), {"--record", recordPath});
        const auto recorded = RunZorvanConvert(arguments);
        // The same arguments without --record, to compare against.
        const auto plain = RunZorvanConvert(run.arguments);
        EXPECT_EQ(recorded.exitCode, plain.exitCode);
        // The devices' counts hold response times, which differ from run to run.
        EXPECT_EQ(TagObjects(recorded.standardOutput), TagObjects(plain.standardOutput));
        EXPECT_EQ(recorded.standardError, plain.standardError);

        const std::string bytes = ReadBytes(recordPath);
        auto rows = ParseRecordCsv(bytes);
        // Parsing then writing the record again must give its bytes back unchanged.
        EXPECT_EQ(RecordCsv(rows), bytes);
        ASSERT_EQ(rows.size(), run.rows.size()) << bytes;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // A good read has its local time; a failed one none.
            if (run.rows[i].status == "ok") {
                EXPECT_TRUE(std::regex_match(rows[i].lastGoodAt, localTime)) << rows[i].lastGoodAt;
            } else {
                EXPECT_EQ(rows[i].lastGoodAt, "");
            }
            // Cleared once checked, so the row comparison below ignores the time.
            rows[i].lastGoodAt.clear();
        }
        EXPECT_EQ(rows, run.rows) << bytes;
    }
}

// A record that cannot be written must be reported before any device is asked.
TEST(ProbeCommand, SaysWhenTheRecordCannotBeWritten) {
    const auto server = WorkedExampleDevice();
    TempFolder temp;
    const std::string exportPath = temp.Write("export.json", ReadBytes(kWorkedExample));
    // The folder "absent" does not exist, so the file cannot be created.
    const std::string recordPath = temp.File("absent/record.csv");
    const auto result = RunZorvanConvert({"--probe", exportPath, "--ip", server->Address(), "--record", recordPath});
    EXPECT_EQ(result.exitCode, 1);
    const auto lines = result.ErrorLines();
    ASSERT_EQ(lines.size(), 1u) << result.standardError;
    // The reason after the path comes from the system and is not compared.
    EXPECT_EQ(lines[0].rfind("--record: cannot write " + recordPath + ": ", 0), 0u) << lines[0];
    // Said before the read, not after it.
    EXPECT_EQ(server->Requests(), 0u);
    EXPECT_EQ(result.standardOutput, "");
}

// Neither the export, nor the device list, nor an export the list names may serve as the record,
// even under another spelling of the path.
TEST(ProbeCommand, TheRecordNeverReplacesAFileTheReadTakesIn) {
    const auto server = WorkedExampleDevice();
    TempFolder temp;
    const std::string exportText = ReadBytes(kWorkedExample);
    const std::string exportPath = temp.Write("mine.json", exportText);
    const std::string listText = "export,ip,name\nmine.json," + server->Address() + ",South\n";
    const std::string list = temp.Write("list.csv", listText);
    const struct {
        Arguments arguments;
        std::string named;
        const char* what;
    } kRuns[] = {
        {{"--probe", exportPath, "--ip", server->Address(), "--record", exportPath}, exportPath, "the export"},
        {{"--devices", list, "--probe", "--record", list}, list, "the device list"},
        {{"--devices", list, "--probe", "--record", temp.Path().string() + "/./mine.json"},
         temp.Path().string() + "/./mine.json",
         "an export of the list"},
    };
    for (const auto& run : kRuns) {
        const auto result = RunZorvanConvert(run.arguments);
        EXPECT_EQ(result.exitCode, 1) << run.what;
        EXPECT_EQ(result.standardError,
                  "--record: not writing " + run.named + ": the record file is " + run.what + " itself\n");
        EXPECT_EQ(result.standardOutput, "") << "nothing read";
    }
    // Both inputs keep their bytes.
    EXPECT_EQ(ReadBytes(exportPath), exportText);
    EXPECT_EQ(ReadBytes(list), listText);
    // Only the two inputs remain, so no record or other file was started.
    EXPECT_EQ(FileCount(temp.Path()), 2u) << "and nothing left beside them";
}

// Two rows naming one device draw a warning from both the conversion and the probe, as the first
// line of standard error.
TEST(DevicesCommand, WarnsOfTwoDevicesOfOneName) {
    const auto server = WorkedExampleDevice();
    TempFolder temp;
    temp.Write("rio8.json", ReadBytes(kWorkedExample));
    const std::string list = temp.Write(
        "plant.csv", "export,ip,name\nrio8.json,127.0.0.1:1,rio8\nrio8.json," + server->Address() + ",rio8\n");
    const std::string warning = "warning: " + list +
                                ": lines 2 and 3 name their devices \"rio8\": give each device a "
                                "name of its own";
    const auto converted = RunZorvanConvert({"--devices", list, "-o", temp.File("out.JSON")});
    // The conversion still succeeds: a repeated name is not an error.
    EXPECT_EQ(converted.exitCode, 0) << "a warning, not an error";
    EXPECT_EQ(converted.ErrorLines().at(0), warning);
    // --timeout 300 bounds the wait; only the warning is checked, not the reads.
    const auto probed = RunZorvanConvert({"--devices", list, "--probe", "--timeout", "300"});
    EXPECT_EQ(probed.ErrorLines().at(0), warning);
}

// Every one of these argument lists is a usage error: exit code 2 and nothing printed.
TEST(ProbeCommand, RejectsOptionsThatDoNotGoWithIt) {
    TempFolder temp;
    const std::string exportPath = temp.Write("export.json", ReadBytes(kWorkedExample));
    const std::string twoDevices =
        temp.Write("two.json", R"([{"id": "d_1", "type": "ModbusTCP"}, {"id": "d_2", "type": "ModbusTCP"}])");
    // They mix probe options without --probe, conversion options with it, --ip with a list or a
    // file of two devices, out-of-range values, and --csv with --json.
    const Arguments kUsages[] = {
        {exportPath, "--json"},
        {exportPath, "--timeout", "100"},
        {"--probe", exportPath, "--timeout", "0"},
        {"--probe", exportPath, "--check"},
        {"--probe", exportPath, "-o", temp.File("out.json")},
        {"--probe", exportPath, "--reuse-ids", exportPath},
        {"--probe", "--devices", temp.File("plant.csv"), "--ip", "127.0.0.1"},
        {"--probe", "--devices", temp.File("plant.csv"), exportPath},
        {"--probe", twoDevices, "--ip", "127.0.0.1"},
        {exportPath, "--repeat", "1"},
        {"--probe", exportPath, "--changes"},
        {"--probe", exportPath, "--unit", "256"},
        {"--probe", exportPath, "--repeat", "-1"},
        {"--probe", exportPath, "--repeat", "nan"},
        {"--probe", exportPath, "--csv", "--json"},
        {exportPath, "--verbose"},
        {exportPath, "--record", temp.File("record.csv")},
    };
    for (const auto& usage : kUsages) {
        const auto result = RunZorvanConvert(usage);
        // usage.back() labels a failure by the last argument of the list.
        EXPECT_EQ(result.exitCode, 2) << usage.back();
        EXPECT_EQ(result.standardOutput, "") << usage.back();
    }
    // Only export.json and two.json remain: no -o or --record file was created.
    EXPECT_EQ(FileCount(temp.Path()), 2u);
}

// The help text must say that a probe uses only the read function codes 01 to 04.
TEST(ProbeCommand, HelpSaysAProbeOnlyReads) {
    const auto result = RunZorvanConvert({"--help"});
    EXPECT_NE(result.standardOutput.find("only reads (function codes 01-04)"), std::string::npos);
    EXPECT_NE(result.standardOutput.find("safe on a running plant"), std::string::npos);
}

}  // namespace
}  // namespace zorvan
