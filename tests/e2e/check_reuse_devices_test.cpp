// End-to-end runs of zorvan-convert with --check, --reuse-ids and --devices.
#include <gtest/gtest.h>
#include <simdjson.h>

#include <filesystem>
#include <map>
#include <regex>

#include "json/json_read.h"
#include "json/json_text.h"
#include "scada/import_reader.h"
#include "tests/support/built_programs.h"
#include "tests/support/system_error_text.h"
#include "tests/support/temp_folder.h"

namespace zorvan {
namespace {

using testing::ReadBytes;
using testing::RunZorvanConvert;
using testing::TempFolder;
using Arguments = std::vector<std::string>;

// The worked example's bytes, read once from the source tree at static initialisation. Tests write
// copies into their own temp folders. Its conversion has 3 variables, as the "Clean" summary line
// shows.
const std::string kWorkedExample = ReadBytes(std::string(ZORVAN_SOURCE_DIR) + "/examples/rio8-export.json");

// Lists only the entries directly in the temp folder. Sorting makes two snapshots comparable
// whatever order the directory iterator returns. Tests compare a snapshot taken before and after a
// run to prove that the run created or removed nothing.
std::vector<std::string> FilesIn(const TempFolder& temp) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(temp.Path()))
        names.push_back(testing::Utf8Text(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

// ---- --check ----

struct CheckRun {
    const char* name;
    std::string exportText;  ///< empty: no export file at all
    // Expected exit status of `--check`. In these cases it is 0 when no error is found (warnings
    // alone still give 0) and 1 once any error is found.
    int exitCode;
    // Exact standard output: one line per finding in the order reported, then a summary line. The
    // summary says "1 errors" without changing the plural, so the expected text keeps that form.
    std::string output;

    // Makes googletest print only the case name, instead of the whole export text, when a case
    // fails.
    friend void PrintTo(const CheckRun& c, std::ostream* out) { *out << c.name; }
};

class CheckCommand : public ::testing::TestWithParam<CheckRun> {};

// When `exportText` is empty the path points at "absent.json", which is never written, so the
// command must report a read failure. Findings go to standard output and standard error must stay
// empty, even when the exit status is 1.
TEST_P(CheckCommand, PrintsFindingsAndCountsAndWritesNothing) {
    TempFolder temp;
    const std::string exportPath =
        GetParam().exportText.empty() ? temp.File("absent.json") : temp.Write("export.json", GetParam().exportText);
    // Snapshot taken after the export is written, so only files created by the command itself
    // would change it.
    const auto before = FilesIn(temp);
    const auto result = RunZorvanConvert({"--check", exportPath});
    EXPECT_EQ(result.exitCode, GetParam().exitCode);
    EXPECT_EQ(result.standardOutput, GetParam().output);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(FilesIn(temp), before);
}

// Each case is named by its `name` field. "WarningsOnly" exits 0 with two warnings: no
// modbusSlave, and a dataType that maps to no SCADA type. "Errors" exits 1 with one line per bad
// variable. "NoFile" builds the operating system's message through SystemErrorText, so the
// expected text matches on each platform.
INSTANTIATE_TEST_SUITE_P(
    Exports, CheckCommand,
    ::testing::Values(
        CheckRun{"Clean", kWorkedExample, 0, "3 variables, 0 errors, 0 warnings\n"},
        CheckRun{
            "WarningsOnly",
            R"({"variables": [{"variable": "T", "dataType": "int32_le", "modbusAddress": "0", "modbusRegType": "coil"}]})",
            0,
            "warning: export: modbusSlave is missing; the device gets slave id \"1\"\n"
            "warning: variables[0] \"T\": dataType \"int32_le\" gives type \"Int32_Le\", not a SCADA Modbus type; "
            "nearest: Int32LE?\n"
            "1 variables, 0 errors, 2 warnings\n"},
        CheckRun{
            "Errors",
            R"j({"modbusSlave": "1", "variables": [{"variable": "A", "modbusAddress": "n/a", "dataType": "bool", "modbusRegType": "coil"},
                                                      {"variable": "B", "modbusAddress": "1", "dataType": "bool", "modbusRegType": "coil",
                                                       "valueConverters": ["cast(v,)"]}]})j",
            1,
            "error: variables[0] \"A\": modbusAddress \"n/a\" is not a number\n"
            "error: variables[1] \"B\": valueConverters \"cast(v,)\" names no type\n"
            "2 variables, 2 errors, 0 warnings\n"},
        CheckRun{
            "NothingImportable", R"({"modbusSlave": "1", "variables": []})", 1,
            "error: export: \"variables\" is empty, so no file would be written\n0 variables, 1 errors, 0 warnings\n"},
        CheckRun{"NoFile", "", 1,
                 "error: export: cannot read the export: " +
                     testing::SystemErrorText(std::errc::no_such_file_or_directory, testing::kWindowsFileNotFound) +
                     "\n0 variables, 1 errors, 0 warnings\n"}),
    [](const auto& p) { return std::string(p.param.name); });

// With `--json` the findings come as one array of objects. Each object carries "severity" and
// "message", and the message has no "variables[0]" location prefix. The missing modbusSlave
// warning comes before the address error.
TEST(CheckCommand, JsonPrintsTheFindingsAsAnArray) {
    TempFolder temp;
    const auto result = RunZorvanConvert(
        {"--check", "--json",
         temp.Write(
             "export.json",
             R"({"variables": [{"variable": "A", "modbusAddress": "x", "dataType": "bool", "modbusRegType": "coil"}]})")});
    EXPECT_EQ(result.exitCode, 1);
    simdjson::dom::parser parser;
    simdjson::dom::array findings;
    // ASSERT stops the test before any element is indexed if the output is not an array, and it
    // streams the raw output so it can be read.
    ASSERT_EQ(parser.parse(result.standardOutput).get_array().get(findings), simdjson::SUCCESS)
        << result.standardOutput;
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_EQ(std::string_view(findings.at(0)["severity"]), "warning");
    EXPECT_EQ(std::string_view(findings.at(1)["severity"]), "error");
    EXPECT_EQ(std::string_view(findings.at(1)["message"]), "modbusAddress \"x\" is not a number");
}

// A clean export still prints a JSON array, the empty one followed by a newline, rather than
// printing nothing.
TEST(CheckCommand, JsonOfACleanExportIsEmptyAndExitsZero) {
    TempFolder temp;
    const auto result = RunZorvanConvert({"--check", "--json", temp.Write("export.json", kWorkedExample)});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardOutput, "[]\n");
}

// Each row runs the same export three ways: plain, `--strict`, and `--strict --json`. The text
// output must not differ between plain and strict runs. Only the exit status may differ: it
// becomes 1 once any warning is found.
TEST(CheckCommand, StrictCountsWarningsAsErrorsForTheExitStatus) {
    struct StrictRun {
        const char* name;
        std::string exportText;
        int exitCode;        ///< without --strict
        int strictExitCode;  ///< with it
    };
    const std::vector<StrictRun> runs{
        {"Clean", kWorkedExample, 0, 0},
        {"WarningsOnly",
         R"({"modbusSlave": "1", "variables": [{"variable": "T", "dataType": "int16", "modbusAddress": "0", "modbusRegType": "coil"}]})",
         0, 1},
        {"Errors",
         R"({"modbusSlave": "1", "variables": [{"variable": "A", "modbusAddress": "x", "dataType": "bool", "modbusRegType": "coil"}]})",
         1, 1},
    };
    // Every row gets a fresh folder. SCOPED_TRACE tags each failure with the row's name.
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        TempFolder temp;
        const std::string exportPath = temp.Write("export.json", run.exportText);
        const auto plain = RunZorvanConvert({"--check", exportPath});
        const auto strict = RunZorvanConvert({"--check", "--strict", exportPath});
        EXPECT_EQ(plain.exitCode, run.exitCode);
        EXPECT_EQ(strict.exitCode, run.strictExitCode);
        EXPECT_EQ(strict.standardOutput, plain.standardOutput) << "--strict changes the exit status only";
        // The JSON form under `--strict` must give the same exit status as the text form.
        EXPECT_EQ(RunZorvanConvert({"--check", "--strict", "--json", exportPath}).exitCode, run.strictExitCode);
    }
}

// ---- usage errors ----

class UsageErrors : public ::testing::TestWithParam<Arguments> {};

// Every command line here is refused: exit status 2, nothing on standard output, some message on
// standard error, and no file created.
TEST_P(UsageErrors, ExitTwoAndWriteNothing) {
    TempFolder temp;
    Arguments arguments = GetParam();
    for (auto& argument : arguments) {
        // The "LIST" placeholder becomes a real, well-formed device list. This way the refusal
        // comes from the combination of arguments, not from an unreadable list. The list is
        // written before the snapshot, so it does not count as output.
        if (argument == "LIST") argument = temp.Write("list.csv", "export,ip,name\nx.json,1,y\n");
    }
    const auto before = FilesIn(temp);
    const auto result = RunZorvanConvert(arguments);
    EXPECT_EQ(result.exitCode, 2) << result.standardError;
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_FALSE(result.standardError.empty());
    EXPECT_EQ(FilesIn(temp), before);
}

// The rejected combinations are: no arguments at all; `--check` without an export; `--json` or
// `--strict` without `--check`; `--reuse-ids` or `--devices` without its value; and `--devices`
// combined with an export path, `--ip`, `--name` or `--check`.
INSTANTIATE_TEST_SUITE_P(CommandLines, UsageErrors,
                         ::testing::Values(Arguments{}, Arguments{"--check"}, Arguments{"--json", "x.json"},
                                           Arguments{"--strict", "x.json"}, Arguments{"--reuse-ids"},
                                           Arguments{"--devices"}, Arguments{"--devices", "LIST", "x.json"},
                                           Arguments{"--devices", "LIST", "--ip", "1.2.3.4"},
                                           Arguments{"--devices", "LIST", "--name", "P"},
                                           Arguments{"--devices", "LIST", "--check"}));

// Only checks that each option text appears somewhere in the help. It does not check its position
// or the description.
TEST(Help, ShowsTheCheckIdReuseAndDeviceListOptions) {
    const auto result = RunZorvanConvert({"--help"});
    EXPECT_EQ(result.exitCode, 0);
    for (const char* option : {"--check", "--json", "--reuse-ids PREVIOUS", "--devices LIST", "--ip", "--name"}) {
        EXPECT_NE(result.standardOutput.find(option), std::string::npos) << option;
    }
}

// ---- --reuse-ids ----

TEST(ReuseIdsCommand, ReconvertingKeepsEveryIdAndSaysSo) {
    TempFolder temp;
    const std::string exportPath = temp.Write("rio8.json", kWorkedExample);
    const std::string first = temp.File("first.JSON");
    // The first conversion fixes the device and tag ids that the second run must take over.
    ASSERT_EQ(RunZorvanConvert({exportPath, "--name", "PLC-1", "-o", first}).exitCode, 0);
    const std::string second = temp.File("second.JSON");
    // Standard output holds just the written path. The id report goes to standard error.
    const auto result = RunZorvanConvert({exportPath, "--name", "PLC-1", "-o", second, "--reuse-ids", first});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardOutput, second + "\n");
    EXPECT_EQ(result.standardError, "device \"PLC-1\": id reused, tag ids: 3 reused, 0 new\n");
    // Byte-identical files show that every id came from the earlier import and nothing else in the
    // output changed.
    EXPECT_EQ(ReadBytes(second), ReadBytes(first));
}

// The screens the SCADA binds to those tags stop updating: both commands name them.
TEST(ReuseIdsCommand, NamesTheEarlierTagsTheNewFileNoLongerHas) {
    TempFolder temp;
    std::string withPumpAndValve = kWorkedExample;
    // Inserting before the last ']' in the text assumes that this bracket closes the worked
    // example's "variables" array. The two extra variables then end up last in that array.
    withPumpAndValve.insert(
        withPumpAndValve.rfind(']'),
        R"(, {"variable": "OldPump", "dataType": "bool", "modbusAddress": "1", "modbusRegType": "coil"},
             {"variable": "OldValve", "dataType": "bool", "modbusAddress": "2", "modbusRegType": "coil"})");
    const std::string first = temp.File("first.JSON");
    ASSERT_EQ(RunZorvanConvert({temp.Write("before.json", withPumpAndValve), "--name", "PLC-1", "-o", first}).exitCode,
              0);
    const std::string exportPath = temp.Write("rio8.json", kWorkedExample);
    const std::string list = temp.Write("plant.csv", "export,ip,name\nrio8.json,,PLC-1\n");
    // Both the single-export form and the `--devices` form must report the dropped tags in exactly
    // the same words. The list row leaves the ip column empty.
    for (const Arguments& command : {Arguments{exportPath, "--name", "PLC-1"}, Arguments{"--devices", list}}) {
        // The trace shows either the export path or "--devices", so a failure names which form
        // broke.
        SCOPED_TRACE(command.front());
        Arguments arguments = command;
        // Both iterations write the same second.JSON. The second iteration overwrites the first
        // one's output.
        arguments.insert(arguments.end(), {"-o", temp.File("second.JSON"), "--reuse-ids", first});
        const auto result = RunZorvanConvert(arguments);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.standardOutput, temp.File("second.JSON") + "\n");
        // With two dropped tags the message uses the plural: "tags", "their", "them".
        EXPECT_EQ(result.standardError,
                  "device \"PLC-1\": id reused, tag ids: 3 reused, 0 new\n"
                  "device \"PLC-1\": no longer has tags \"OldPump\", \"OldValve\"; their settings go with them\n");
    }
}

/// `text` with every "@NAME@" replaced by `values`' NAME.
std::string Filled(std::string text, const std::map<std::string, std::string>& values) {
    // Each NAME is handled in turn, and every occurrence of "@NAME@" is replaced. For example,
    // "@D@-@D@" with D = "7" gives "7-7". Markers with no entry in `values` stay as they are.
    for (const auto& [name, value] : values) {
        for (std::size_t at; (at = text.find("@" + name + "@")) != std::string::npos;) {
            // `name.size() + 2` covers the name and its two '@' signs.
            text.replace(at, name.size() + 2, value);
        }
    }
    return text;
}

// Whatever was set in the SCADA after the first import lives only in its
// device export; converting again over that export keeps all of it.
TEST(ReuseIdsCommand, ARoundTripThroughTheScadasExportKeepsEverySetting) {
    TempFolder temp;
    const std::string first = temp.File("first.JSON");
    ASSERT_EQ(
        RunZorvanConvert({temp.Write("rio8.json", kWorkedExample), "--ip", "10.0.0.5", "--name", "PLC-1", "-o", first})
            .exitCode,
        0);
    // `.at(0)` throws if the file holds no device. The map below relies on the tags coming in the
    // order Running, TankLevel, FlowRate.
    const ScadaDevice imported = ParseImportFile(ReadBytes(first)).at(0);
    ASSERT_EQ(imported.tags.size(), 3u);
    // Placeholders for the ids the first conversion gave the device ("D") and its three tags ("R",
    // "T", "F").
    std::map<std::string, std::string> ids{
        {"D", imported.id}, {"R", imported.tags[0].id}, {"T", imported.tags[1].id}, {"F", imported.tags[2].id}};
    // The device export after the SCADA's editors saved settings on the
    // device and its tags: its own member order, no layout, a tag the
    // export no longer has.
    const std::string kDaq = R"({"enabled":false,"interval":60,"changed":false,"restored":false})";
    // Device settings as edited in the SCADA: disabled, polling 250, a port in the address,
    // options, delay and forceFC16. The slave id stays a placeholder because the export changes it
    // between the two runs.
    const std::string deviceHead =
        R"({"id":"@D@","name":"PLC-1","type":"ModbusTCP","enabled":false,"polling":250,"property":{"address":"10.0.0.5:1502","port":null,"slot":null,"rack":null,"slaveid":"@SLAVE@","baudrate":9600,"databits":8,"stopbits":1,"parity":"None","options":{"tokenized":true}},"delay":20,"forceFC16":true,"tags":{)";
    // In this fragment "daq" comes before "name", so the member order differs from the converter's
    // own. The tag also carries a description and an init value.
    const std::string running =
        R"("@R@":{"id":"@R@","daq":)" + kDaq +
        R"(,"name":"Running","type":"Bool","address":"1","memaddress":"000000","description":"Bomba 1 en marcha","init":""})";
    // TankLevel's address is a placeholder. Here it is set to the first conversion's value, and
    // later to the moved one. The tag also has scale, format, deadband and null options.
    const std::string tank =
        R"("@T@":{"id":"@T@","name":"TankLevel","type":"UInt16","address":"@TADDR@","memaddress":"400000","daq":{"enabled":true,"interval":10,"changed":true,"restored":false},"scale":{"mode":"linear","rawLow":0,"rawHigh":1000,"scaledLow":0,"scaledHigh":1.50},"format":1,"deadband":{"value":0.5},"options":null})";
    // FlowRate was retyped to Float32MLE in the SCADA, and it was given a divisor and a scale-read
    // function with its parameters.
    const std::string flow =
        R"("@F@":{"id":"@F@","name":"FlowRate","type":"Float32MLE","address":"21","memaddress":"300000","daq":)" +
        kDaq + R"(,"divisor":1e3,"scaleReadFunction":"s_flow","scaleReadParams":"[{\"k\":2}]"})";
    // Values as they stood in the SCADA export: slave 5, and TankLevel at the address the first
    // conversion wrote.
    ids["SLAVE"] = "5";
    ids["TADDR"] = "10";
    // The array closes with an extra tag, "t_old" (OldValve), that the export no longer has. Then
    // come the closing braces of the tag map, the device and the array.
    const std::string scadaExport = temp.Write(
        "export-of-the-scada.json",
        Filled(
            "[" + deviceHead + running + "," + tank + "," + flow +
                R"(,"t_old":{"id":"t_old","name":"OldValve","type":"Bool","address":"4","memaddress":"000000","description":"gone"}}}])",
            ids));

    // The export changed: another slave, TankLevel moved, a new pump.
    std::string changed = kWorkedExample;
    // Replaces the first quoted "5" in the worked example, which has to be its modbusSlave. The
    // written slave then becomes "6".
    changed.replace(changed.find("\"5\""), 3, "\"6\"");
    // Moves TankLevel from export address 9 to 11. The written address goes from 10 to 12, one
    // above the export's each time.
    changed.replace(changed.find("\"9\""), 3, "\"11\"");
    // The new pump at export address 5 is written at address "6", following the same one-above
    // rule.
    changed.insert(changed.rfind(']'),
                   R"(, {"variable": "NewPump", "dataType": "bool", "modbusAddress": "5", "modbusRegType": "coil"})");
    const std::string second = temp.File("second.JSON");
    const auto result = RunZorvanConvert({temp.Write("changed.json", changed), "--ip", "10.0.0.5", "--name", "PLC-1",
                                          "-o", second, "--reuse-ids", scadaExport});
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    // The report counts 3 reused ids and 1 new one. It lists the device settings kept from the
    // SCADA and how many tags keep each kind of setting. It notes FlowRate's kept type against the
    // export's Float32, and names the dropped OldValve.
    EXPECT_EQ(result.standardError,
              "device \"PLC-1\": id reused, tag ids: 3 reused, 1 new\n"
              "device \"PLC-1\": kept the SCADA's enabled, polling, port, options, delay, FC16; 3 tags keep their "
              "settings (logging 1, scale 1, decimals 1, divisor 1, deadband 1, description 1, init 1, options 1, "
              "scaleReadFunction 1, scaleReadParams 1); \"FlowRate\" keeps type Float32MLE (the export says Float32)\n"
              "device \"PLC-1\": no longer has tag \"OldValve\"; its settings go with it\n");

    // Every setting as the SCADA had it; the slave, the moved address and the new tag from the export.
    const ScadaDevice written = ParseImportFile(ReadBytes(second)).at(0);
    // Four tags: the three kept ones, then NewPump last.
    ASSERT_EQ(written.tags.size(), 4u);
    ids["SLAVE"] = "6";
    ids["TADDR"] = "12";
    // The new tag's id is freshly made, so the expectation takes it from the written file.
    ids["N"] = written.tags[3].id;
    // The expectation is built from the same fragments with the new slave, address and tag filled
    // in. It is then parsed and re-serialised with JsonText. The byte comparison therefore needs
    // the same members and values in the order JsonText emits them, inside the file's CRLF array
    // framing.
    const auto expected = ReadObjectsOfArray(
        Filled("[" + deviceHead + running + "," + tank + "," + flow + "," +
                   R"("@N@":{"id":"@N@","name":"NewPump","type":"Bool","address":"6","memaddress":"000000","daq":)" +
                   kDaq + "}}}]",
               ids));
    EXPECT_EQ(ReadBytes(second), "[\r\n" + JsonText(*expected.at(0), expected.at(0)->Root()) + "\r\n]\r\n");
}

// The earlier import and the output are the same path, so that file has to be read before it is
// replaced. The result must equal what it held before.
TEST(ReuseIdsCommand, PreviousMayBeTheFileBeingReplaced) {
    TempFolder temp;
    const std::string exportPath = temp.Write("rio8.json", kWorkedExample);
    const std::string out = temp.File("out.JSON");
    ASSERT_EQ(RunZorvanConvert({exportPath, "-o", out}).exitCode, 0);
    const std::string before = ReadBytes(out);
    const auto result = RunZorvanConvert({exportPath, "-o", out, "--reuse-ids", out});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(ReadBytes(out), before);
}

// With `-o -` the file goes to standard output, and the id report must stay on standard error.
// Without `--name` the device is named "ZORVAN".
TEST(ReuseIdsCommand, StandardOutputHoldsOnlyTheFile) {
    TempFolder temp;
    const std::string exportPath = temp.Write("rio8.json", kWorkedExample);
    const std::string first = temp.File("first.JSON");
    ASSERT_EQ(RunZorvanConvert({exportPath, "-o", first}).exitCode, 0);
    const auto result = RunZorvanConvert({exportPath, "-o", "-", "--reuse-ids", first});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardOutput, ReadBytes(first));
    EXPECT_EQ(result.standardError, "device \"ZORVAN\": id reused, tag ids: 3 reused, 0 new\n");
}

struct BadPrevious {
    const char* name;
    std::string bytes;  ///< empty: no file
    // Expected standard error without its final newline. "PREVIOUS" stands for the earlier
    // import's path and is filled in by the test.
    std::string error;

    friend void PrintTo(const BadPrevious& c, std::ostream* out) { *out << c.name; }
};

class ReuseIdsFailures : public ::testing::TestWithParam<BadPrevious> {};

// Every bad earlier import makes the run exit 1, with no output file created and nothing on
// standard output.
TEST_P(ReuseIdsFailures, ExitOneAndWriteNothing) {
    TempFolder temp;
    const std::string exportPath = temp.Write("rio8.json", kWorkedExample);
    const std::string previous =
        GetParam().bytes.empty() ? temp.File("absent.JSON") : temp.Write("previous.JSON", GetParam().bytes);
    const std::string out = temp.File("out.JSON");
    const auto result = RunZorvanConvert({exportPath, "-o", out, "--reuse-ids", previous});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardOutput, "");
    // Puts the actual path in place of every "PREVIOUS" in the expected message.
    const std::string error = std::regex_replace(GetParam().error, std::regex("PREVIOUS"), previous);
    EXPECT_EQ(result.standardError, error + "\n");
    EXPECT_FALSE(std::filesystem::exists(out));
}

// The cases are: a missing file; "[" alone, which simdjson rejects with TAPE_ERROR; an export
// object where an array is expected; and a device record with no "id" text.
INSTANTIATE_TEST_SUITE_P(
    Files, ReuseIdsFailures,
    ::testing::Values(
        BadPrevious{"Missing", "",
                    "--reuse-ids: cannot read the earlier import \"PREVIOUS\": " +
                        testing::SystemErrorText(std::errc::no_such_file_or_directory, testing::kWindowsFileNotFound)},
        BadPrevious{"NotJson", "[",
                    "--reuse-ids: the earlier import is not valid JSON: " +
                        std::string(simdjson::error_message(simdjson::TAPE_ERROR))},
        BadPrevious{"AnExportInstead", kWorkedExample,
                    "--reuse-ids: the earlier import is not an array of device records"},
        BadPrevious{
            "RecordWithoutId", "[{\"name\": \"x\"}]",
            "--reuse-ids: the earlier import is not an array of device records: device [0] has no \"id\" text"}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- --devices ----

TEST(DevicesCommand, WritesAllDevicesBesideTheList) {
    // The list uses ';' as separator and CRLF line ends, and it quotes a name that contains the
    // separator. Its second row has no name. Without `-o`, one file named devicescada plus twelve
    // digits is written in the list's folder, and its path is printed.
    TempFolder temp;
    std::filesystem::create_directory(temp.Path() / "exports");
    temp.Write("exports/a.json", kWorkedExample);
    temp.Write("exports/b.json", kWorkedExample);
    const std::string list =
        temp.Write("plant.csv", "export;ip;name\r\nexports/a.json;10.0.0.1;\"PLC; A\"\r\nexports/b.json;10.0.0.2;\r\n");
    const auto result = RunZorvanConvert({"--devices", list});
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");
    std::smatch named;
    // The regular expression accepts both '/' and '\' before the file name, so it matches on every
    // platform.
    ASSERT_TRUE(std::regex_match(result.standardOutput, named, std::regex("(.*[/\\\\]devicescada[0-9]{12}\\.JSON)\n")))
        << result.standardOutput;
    EXPECT_EQ(std::filesystem::path(named[1].str()).parent_path(), temp.Path());
    const std::string bytes = ReadBytes(named[1].str());
    // Records are framed with CRLF between them, while each record's inside uses bare LF:
    // "[\r\n{\n" at the start, "\n},\r\n{\n" between records, "\n}\r\n]\r\n" at the end.
    EXPECT_TRUE(bytes.starts_with("[\r\n{\n"));
    EXPECT_NE(bytes.find("\n},\r\n{\n"), std::string::npos);
    EXPECT_TRUE(bytes.ends_with("\n}\r\n]\r\n"));
    simdjson::dom::parser parser;
    simdjson::dom::array devices = parser.parse(bytes).get_array();
    ASSERT_EQ(devices.size(), 2u);
    // The quotes are removed and the ';' inside them stays part of the name.
    EXPECT_EQ(std::string_view(devices.at(0)["name"]), "PLC; A");
    EXPECT_EQ(std::string_view(devices.at(0)["property"]["address"]), "10.0.0.1");
    EXPECT_EQ(std::string_view(devices.at(1)["name"]), "ZORVAN");
    // Two devices converted from the same export still get distinct ids.
    EXPECT_NE(std::string_view(devices.at(0)["id"]), std::string_view(devices.at(1)["id"]));
}

#ifndef _WIN32
// On POSIX systems only "/" ends a folder: "plant/site:1.csv" lies in "plant/".
TEST(DevicesCommand, AListNamedWithAColonFindsItsExportsInItsFolder) {
    // The list's name contains ':'. Its row's "a.json" must still resolve inside "plant/", and the
    // devices written to standard output must start with the usual framing.
    TempFolder temp;
    std::filesystem::create_directory(temp.Path() / "plant");
    temp.Write("plant/a.json", kWorkedExample);
    const std::string list = temp.Write("plant/site:1.csv", "export,ip,name\na.json,10.0.0.1,A\n");
    const auto result = RunZorvanConvert({"--devices", list, "-o", "-"});
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_TRUE(result.standardOutput.starts_with("[\r\n{\n")) << result.standardOutput;
}
#endif

TEST(DevicesCommand, AFailingRowWritesNothingAndIsNamed) {
    TempFolder temp;
    temp.Write("a.json", kWorkedExample);
    temp.Write("bad.json", R"({"variables": [{"variable": "T", "modbusAddress": "n/a"}]})");
    const std::string list = temp.Write("plant.csv", "export,ip,name\na.json,1,A\nbad.json,2,B\nabsent.json,3,C\n");
    const std::string out = temp.File("out.JSON");
    const auto result = RunZorvanConvert({"--devices", list, "-o", out});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError,
              list + ": line 3 (bad.json): variables[0] \"T\": modbusAddress \"n/a\" is not a number\n" + list +
                  ": line 4 (absent.json): no file at " + temp.File("absent.json") + "\n" +
                  "nothing written: 2 of 3 devices failed\n");
    EXPECT_FALSE(std::filesystem::exists(out));
}

// The list may be the only record of which export belongs to which device.
TEST(DevicesCommand, AnOutputThatIsTheListIsRefused) {
    // Writing the output over the device list is refused with exit 1. The list keeps its bytes,
    // and no other file appears in the folder.
    TempFolder temp;
    temp.Write("a.json", kWorkedExample);
    const std::string listText = "export,ip,name\na.json,10.0.0.1,A\n";
    const std::string list = temp.Write("plant.csv", listText);
    const auto result = RunZorvanConvert({"--devices", list, "-o", list});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError,
              "Unable to create file \"" + list + "\": the output file is the device list itself\n");
    EXPECT_EQ(ReadBytes(list), listText);
    EXPECT_EQ(FilesIn(temp), (std::vector<std::string>{"a.json", "plant.csv"}));
}

TEST(DevicesCommand, AMalformedListWritesNothing) {
    TempFolder temp;
    const std::string list = temp.Write("plant.csv", "export,ip\na.json,1\n");
    const auto result = RunZorvanConvert({"--devices", list, "-o", temp.File("out.JSON")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardError, list + ": line 1: the header has no column \"name\"\n");
    EXPECT_EQ(FilesIn(temp), (std::vector<std::string>{"plant.csv"}));
}

// A list with one device gives the same bytes as the single-export conversion with the same ip and
// name. `--reuse-ids` works in this form too.
TEST(DevicesCommand, OneDeviceGivesTheNormalFileAndReusesItsIds) {
    TempFolder temp;
    const std::string exportPath = temp.Write("a.json", kWorkedExample);
    const std::string single = temp.File("single.JSON");
    ASSERT_EQ(RunZorvanConvert({exportPath, "--ip", "10.0.0.1", "--name", "PLC-1", "-o", single}).exitCode, 0);
    const std::string list = temp.Write("plant.csv", "export,ip,name\na.json,10.0.0.1,PLC-1\n");
    const auto result = RunZorvanConvert({"--devices", list, "-o", "-", "--reuse-ids", single});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardOutput, ReadBytes(single));
    EXPECT_EQ(result.standardError, "device \"PLC-1\": id reused, tag ids: 3 reused, 0 new\n");
}

}  // namespace
}  // namespace zorvan
