// zorvan-convert --probe --expect against a Modbus TCP server in this
// process, and conversions that write the tags as corrected on the bench.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "plant/tag_corrections.h"
#include "scada/import_reader.h"
#include "tests/support/built_programs.h"
#include "tests/support/modbus_test_server.h"
#include "tests/support/temp_folder.h"
#include "tests/support/worked_example.h"

namespace zorvan {
namespace {

using testing::ModbusTestServer;
using testing::ReadBytes;
using testing::RunZorvanConvert;
using testing::TempFolder;
using Arguments = std::vector<std::string>;

// This is the worked example's path, not its contents. Each test copies the bytes into its own
// folder, so a corrections file written there sits beside the copy.
const std::string kWorkedExample = testing::WorkedExamplePath();

/// The worked example's device, unit 5, whose FlowRate (300021 in the
/// export) sits one register above, low word first: 21.5 at 300022.
std::unique_ptr<ModbusTestServer> SwappedFlowRateDevice() {
    // A fresh server answering as the worked example's unit.
    auto server = std::make_unique<ModbusTestServer>(testing::WorkedExampleUnit());
    // The plain read of FlowRate covers offsets 20 and 21, which hold 7E7E 0000, as the expected
    // probe line shows. Offsets 21 and 22 hold 0000 then 41AC, which read low word first give the
    // 21.5 named above.
    server->SetRegister(4, 20, 0x7E7E);
    server->SetRegister(4, 21, 0x0000);
    server->SetRegister(4, 22, 0x41AC);
    // Started only after the registers are set, so the first request already sees them.
    server->Start();
    return server;
}

// The one candidate line that both accepted forms of the value must print.
const std::string kFlowRateCandidate =
    "  1. Float32MLE at 300022 gives 21.5: type Float32MLE instead of Float32 (the device sends the low word "
    "first); register 300022, one above the export's: the manual may count from 0\n";

// Three runs: a comma value with `--decimal-separator ","`; the same value with a point; and 99,
// which no type gives. The run with 99 exits 1 and lists what every type makes of the words read.
TEST(ExpectCommand, FindsTheTypeAndRegisterThatGiveTheFieldValueInOneMoreRequest) {
    TempFolder temp;
    const std::string exportPath = temp.Write("export.json", ReadBytes(kWorkedExample));
    struct Run {
        Arguments extra;
        int exitCode;
        std::string expectLines;
    };
    const Run runs[] = {
        {{"--expect", "FlowRate=21,5", "--decimal-separator", ","},
         0,
         "\"FlowRate\" should read 21,5: 1 candidate\n" + kFlowRateCandidate},
        {{"--expect", "FlowRate=21.5"}, 0, "\"FlowRate\" should read 21.5: 1 candidate\n" + kFlowRateCandidate},
        // Nothing gives it: the words at the tag and what each type makes of them.
        {{"--expect", "FlowRate=99"},
         1,
         "\"FlowRate\": no type, order or neighbouring register gives 99; the words read are 7E7E 0000\n"
         "  under each type: Bool 0, Int16 32382, UInt16 32382, Int32 2122186752, UInt32 2122186752, Float32 "
         "8.440597773234216e+37, Float64 2.009078900615402e+301, Int64 9114722696946254000, Int16LE 32382, UInt16LE "
         "32382, Int32LE 32382, UInt32LE 32382, Float32LE 4.5376846871766226e-41, Float64LE 9.35736484101944e-310, "
         "Int64LE 189395172884094, Int32MLE 32382, UInt32MLE 32382, Float32MLE 4.5376846871766226e-41, Float64MLE "
         "234881087.24609375\n"},
    };
    // Every run gets its own server, so its request count starts at zero.
    for (const auto& run : runs) {
        // The trace shows the TAG=VALUE text of the run.
        SCOPED_TRACE(run.extra[1]);
        const auto server = SwappedFlowRateDevice();
        // `--tags FlowRate` limits the probe to that one tag, so the first output line is the tag
        // as exported.
        Arguments arguments = {"--probe", exportPath, "--ip", server->Address(), "--tags", "FlowRate"};
        arguments.insert(arguments.end(), run.extra.begin(), run.extra.end());
        const auto result = RunZorvanConvert(arguments);
        EXPECT_EQ(result.exitCode, run.exitCode) << result.standardError;
        EXPECT_EQ(result.standardOutput,
                  "\"ZORVAN\" \"FlowRate\" Float32 300021 [7E7E 0000] 8.440597773234216e+37\n" + run.expectLines);
        // The pass's one request, and one for the search.
        EXPECT_EQ(server->Requests(), 2u);
    }
}

// Every refusal exits 2 before anything is sent. The three cases are an unread tag name, a value
// followed by a unit, and a text without "=".
TEST(ExpectCommand, RefusesATagItDoesNotReadOrAValueThatIsNoNumber) {
    TempFolder temp;
    const std::string exportPath = temp.Write("export.json", ReadBytes(kWorkedExample));
    const auto server = SwappedFlowRateDevice();
    const struct {
        std::string expect, error;
    } cases[] = {
        {"Nothing=1", "--expect: no tag named \"Nothing\" is read\n"},
        {"FlowRate=21.5 l/s",
         "--expect: \"FlowRate=21.5 l/s\" is not TAG=VALUE with a number (a point or \".\" "
         "before the decimals) or on/off\n"},
        {"21.5",
         "--expect: \"21.5\" is not TAG=VALUE with a number (a point or \".\" before the decimals) or on/off\n"},
    };
    for (const auto& c : cases) {
        const auto result = RunZorvanConvert({"--probe", exportPath, "--ip", server->Address(), "--expect", c.expect});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.standardError, c.error);
        EXPECT_EQ(result.standardOutput, "");
    }
    // A single server is shared by all cases, so the count of zero covers every one of them.
    EXPECT_EQ(server->Requests(), 0u);
}

/// The tags of the single device of the import file at `path`, by name: type and address.
std::map<std::string, std::pair<std::string, std::string>> TagsOf(const std::string& path) {
    // Entries are keyed by tag name across every device. A missing name, type or address becomes
    // "", and a later tag with the same name overwrites the earlier one.
    std::map<std::string, std::pair<std::string, std::string>> tags;
    const auto devices = ParseImportFile(ReadBytes(path));
    for (const auto& device : devices) {
        for (const auto& tag : device.tags) {
            tags[tag.identity.name.value_or("")] = {tag.type.value_or(""), tag.identity.address.value_or("")};
        }
    }
    return tags;
}

// The exact header a corrections file must have, ending in CRLF.
const std::string kCorrectionsHeader = "device,tag,type,address,what changed,when,value seen\r\n";

// The corrections file is found because it sits beside the export as "<export
// name>-corrections.csv". There are three rows: one is applied, one names a tag the export lacks,
// and one names a device that is not converted. The report shows the time as hours and minutes.
TEST(Corrections, ConvertWritesTheCorrectedTagsAndNamesTheStaleOnes) {
    TempFolder temp;
    const std::string exportPath = temp.Write("rio8-export.json", ReadBytes(kWorkedExample));
    temp.Write("rio8-export-corrections.csv",
               kCorrectionsHeader +
                   "PLC-1,FlowRate,Float32MLE,22,\"type Float32MLE instead of Float32; register 300022\","
                   "2026-12-17 14:02:11,\"21,5\"\r\n"
                   "PLC-1,Gone,UInt16,5,,2026-12-17 14:03:00,7\r\n"
                   "Other,TankLevel,Int16,10,,2026-12-17 14:04:00,7\r\n");
    const auto result = RunZorvanConvert({exportPath, "--name", "PLC-1", "-o", temp.File("out.JSON")});
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(result.standardError,
              "\"FlowRate\": written as Float32MLE at address 22, corrected on the bench at 14:02 (the export says "
              "Float32 at address 21)\n"
              "\"Gone\": the correction is not applied: the export no longer has this tag on device \"PLC-1\"\n"
              "\"TankLevel\": the correction is not applied: no device named \"Other\" is converted\n");
    const auto tags = TagsOf(temp.File("out.JSON"));
    EXPECT_EQ(tags.at("FlowRate"), (std::pair<std::string, std::string>{"Float32MLE", "22"}));
    // Tags without an applicable correction keep the plain conversion's type and address.
    EXPECT_EQ(tags.at("TankLevel"), (std::pair<std::string, std::string>{"UInt16", "10"}));
    EXPECT_EQ(tags.at("Running"), (std::pair<std::string, std::string>{"Bool", "1"}));

    // The corrected fields keep their place: only their values differ from the plain conversion's.
    std::filesystem::remove(temp.File("rio8-export-corrections.csv"));
    const auto plain = RunZorvanConvert({exportPath, "--name", "PLC-1", "-o", temp.File("plain.JSON")});
    ASSERT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.standardError, "");
    std::string corrected = ReadBytes(temp.File("out.JSON"));
    std::string uncorrected = ReadBytes(temp.File("plain.JSON"));
    // Float32MLE is 3 characters longer than Float32, and "22" is as long as "21". So a difference
    // of exactly 3 bytes leaves room for nothing but those two values.
    EXPECT_EQ(corrected.size(), uncorrected.size() + 3);  // "MLE"; "22" for "21"
}

// In `--devices` form the correction beside the export is applied too. A given `--corrections`
// file is used instead of the one beside the export.
TEST(Corrections, DevicesAndAGivenFileApplyThemAndABrokenFileWritesNothing) {
    TempFolder temp;
    temp.Write("rio8-export.json", ReadBytes(kWorkedExample));
    temp.Write("rio8-export-corrections.csv",
               kCorrectionsHeader + "PLC-1,TankLevel,Int16,11,,2026-12-17 09:30:00,-4\r\n");
    const std::string list = temp.Write("plant.csv", "export,ip,name\r\nrio8-export.json,127.0.0.1,PLC-1\r\n");
    const auto devices = RunZorvanConvert({"--devices", list, "-o", temp.File("plant.JSON")});
    ASSERT_EQ(devices.exitCode, 0) << devices.standardError;
    EXPECT_EQ(devices.standardError,
              "\"TankLevel\": written as Int16 at address 11, corrected on the bench at 09:30 (the export says "
              "UInt16 at address 10)\n");
    EXPECT_EQ(TagsOf(temp.File("plant.JSON")).at("TankLevel"), (std::pair<std::string, std::string>{"Int16", "11"}));

    // --corrections FILE stands for the file beside the export.
    const std::string given =
        temp.Write("given.csv", kCorrectionsHeader + "ZORVAN,Running,Bool,2,,2026-12-17 10:00:00,on\r\n");
    // The given file names device "ZORVAN", the name used when `--name` is left out.
    const auto convert =
        RunZorvanConvert({temp.File("rio8-export.json"), "--corrections", given, "-o", temp.File("given.JSON")});
    ASSERT_EQ(convert.exitCode, 0) << convert.standardError;
    const auto tags = TagsOf(temp.File("given.JSON"));
    EXPECT_EQ(tags.at("Running"), (std::pair<std::string, std::string>{"Bool", "2"}));
    // TankLevel stays UInt16 at 10, so the file beside the export was not read on this run.
    EXPECT_EQ(tags.at("TankLevel"), (std::pair<std::string, std::string>{"UInt16", "10"}));

    // Each broken file exits 1 with "--corrections: PATH: " before the message, and writes no
    // output. The cases are a wrong header, register 0 outside 1 to 65536, and a row with 3 fields
    // instead of 7.
    const struct {
        std::string text, error;
    } broken[] = {
        {"device,tag\r\n", "line 1: the header is not device,tag,type,address,what changed,when,value seen"},
        {kCorrectionsHeader + "ZORVAN,Running,Bool,0,,,\r\n",
         "line 2: address \"0\" is not a register number from 1 to 65536"},
        {kCorrectionsHeader + "ZORVAN,Running,Bool\r\n", "line 2: 3 fields, 7 expected"},
    };
    for (const auto& b : broken) {
        const std::string path = temp.Write("broken.csv", b.text);
        const auto result =
            RunZorvanConvert({temp.File("rio8-export.json"), "--corrections", path, "-o", temp.File("broken.JSON")});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.standardError, "--corrections: " + path + ": " + b.error + "\n");
        EXPECT_FALSE(std::filesystem::exists(temp.File("broken.JSON")));
    }
    // A given corrections file that does not exist is an error, not an empty set of corrections.
    const auto missing = RunZorvanConvert(
        {temp.File("rio8-export.json"), "--corrections", temp.File("none.csv"), "-o", temp.File("none.JSON")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.standardError, "--corrections: no corrections file at " + temp.File("none.csv") + "\n");
}

}  // namespace
}  // namespace zorvan
