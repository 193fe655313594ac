// End-to-end runs of the real zorvan-convert binary.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "tests/support/built_programs.h"
#include "tests/support/system_error_text.h"
#include "tests/support/temp_folder.h"

namespace zorvan {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using Lines = std::vector<std::string>;

// The last line of every conversion that writes nothing, in Spanish as the program prints it.
const std::string kNothingWritten = "No se ha generado el fichero por no encontrar datos de importación válidos";
// Read once when the program starts; each test writes its own copy into its temporary folder.
const std::string kWorkedExample = ReadBytes(std::string(ZORVAN_SOURCE_DIR) + "/examples/rio8-export.json");

/// Runs zorvan-convert in the C locale.
constexpr auto& Convert = testing::RunZorvanConvert;

/// The import file with its random identifiers replaced by a fixed text.
std::string WithoutIds(const std::string& bytes) {
    // Any run of eight hex digits, a hyphen and eight more is treated as a random identifier, so
    // two conversions compare equal apart from them.
    return std::regex_replace(bytes, std::regex("[0-9a-f]{8}-[0-9a-f]{8}"), "<id>");
}

// With -o the program prints only the written path and nothing on standard error.
TEST(ZorvanConvert, WritesTheFileAndPrintsItsPath) {
    TempFolder temp;
    const std::string exportPath = temp.Write("rio8.json", kWorkedExample);
    const std::string out = temp.File("out.JSON");
    const auto result = Convert({exportPath, "--ip", "192.168.1.50", "--name", "PLC-1", "-o", out});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardOutput, out + "\n");
    EXPECT_EQ(result.standardError, "");
    // The golden file was made with the same IP address and name given here.
    const std::string golden = ReadBytes(std::string(ZORVAN_SOURCE_DIR) + "/tests/golden/rio8/expected.JSON");
    EXPECT_EQ(WithoutIds(ReadBytes(out)), WithoutIds(golden));
}

TEST(ZorvanConvert, DashWritesOnlyTheFileToStandardOutput) {
    TempFolder temp;
    const auto result = Convert({temp.Write("rio8.json", kWorkedExample), "-o", "-"});
    EXPECT_EQ(result.exitCode, 0);
    // The worked example's 1089 bytes, with ZORVAN for PLC-1 and no IP address.
    EXPECT_EQ(result.standardOutput.size(), 1089u - 5 + 6 - 12);
    // The outer brackets end their lines with CR LF while the device object inside uses bare LF.
    EXPECT_TRUE(result.standardOutput.starts_with("[\r\n{\n"));
    EXPECT_TRUE(result.standardOutput.ends_with("\n}\r\n]\r\n"));
    EXPECT_NE(result.standardOutput.find("\"name\": \"ZORVAN\""), std::string::npos);
    // Only the export is in the folder: "-" writes no file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.Path()), {}), 1);
}

// Without -o the output is named devicescada plus twelve digits in the export's folder.
TEST(ZorvanConvert, NamesTheOutputBesideTheExport) {
    TempFolder temp;
    const auto result = Convert({temp.Write("rio8.json", kWorkedExample)});
    EXPECT_EQ(result.exitCode, 0);
    // temp.File("") is the folder path ending in its separator; every regular expression
    // metacharacter in it is escaped so it matches literally.
    const std::regex named(std::regex_replace(temp.File(""), std::regex("[.^$|()\\[\\]{}*+?\\\\]"), "\\$&") +
                           "devicescada[0-9]{12}\\.JSON\n");
    EXPECT_TRUE(std::regex_match(result.standardOutput, named)) << result.standardOutput;
}

TEST(ZorvanConvert, TheDefaultNameReplacingAFileSaysWhatItHeld) {
    TempFolder temp;
    const std::string first = temp.Write("first.json", kWorkedExample);
    const std::string second = temp.Write("second.json", kWorkedExample);
    // Two exports of one folder within a minute get one name; a minute that turns between them is tried again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The two runs go back to back; equal printed paths mean the second replaced the first's
        // file.
        const auto earlier = Convert({first, "--name", "RIO-A"});
        const auto later = Convert({second, "--name", "RIO-B"});
        ASSERT_EQ(later.exitCode, 0);
        // Different paths mean the minute turned between the runs, so the pair is tried once more.
        if (earlier.standardOutput != later.standardOutput) continue;
        std::string path = later.standardOutput;
        path.pop_back();  // the line break
        // The note names the device the replaced file held, RIO-A from the earlier run, and its
        // three tags.
        EXPECT_EQ(later.ErrorLines(), Lines{path + " replaced: it held device \"RIO-A\" with 3 tags"});
        const auto given = Convert({first, "--name", "RIO-C", "-o", path});
        // A path given with -o is overwritten with no note, even when it held another device.
        EXPECT_EQ(given.standardError, "") << "-o writes over without a note";
        return;
    }
    // Reached only when both attempts straddled a turning minute.
    ADD_FAILURE() << "the minute turned twice";
}

// One failing export: its exact text and every line expected on standard error, in order.
struct FailureCase {
    const char* name;
    std::string exportText;
    Lines errorLines;
};

class ZorvanConvertFailures : public ::testing::TestWithParam<FailureCase> {};

// Every failure exits with 1, prints nothing on standard output and creates no out.JSON.
TEST_P(ZorvanConvertFailures, PrintsTheMessagesAndWritesNothing) {
    TempFolder temp;
    const std::string out = temp.File("out.JSON");
    const auto result = Convert({temp.Write("export.json", GetParam().exportText), "-o", out});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.ErrorLines(), GetParam().errorLines);
    EXPECT_FALSE(std::filesystem::exists(out));
}

// Most cases print "Error!", a reason and the final line; an empty root prints a Spanish message
// instead, and an export with no variables prints only the final line. The number beyond 64 bits
// outside the variables is no error; only the modbusAddress given as a number is.
INSTANTIATE_TEST_SUITE_P(
    Table, ZorvanConvertFailures,
    ::testing::Values(
        FailureCase{
            "AddressNotANumber",
            "{\"variables\": [{\"variable\": \"a\"}, {\"variable\": \"TankLevel\", \"modbusAddress\": \"n/a\"}]}",
            {"Error!", "variables[1] \"TankLevel\": modbusAddress \"n/a\" is not a number", kNothingWritten}},
        FailureCase{"AddressAsJsonNumber",
                    "{\"variables\": [{\"modbusAddress\": 3}]}",
                    {"Error!", "variables[0]: modbusAddress is a JSON number, not a string", kNothingWritten}},
        FailureCase{"AddressAsNumberBeyond64Bits",
                    "{\"big\": -99999999999999999999, \"variables\": [{\"modbusAddress\": 1e999}]}",
                    {"Error!", "variables[0]: modbusAddress is a JSON number, not a string", kNothingWritten}},
        FailureCase{"ConverterWithoutType",
                    "{\"variables\": [7, {\"variable\": \"F#Flow\", \"valueConverters\": [\"cast(x,)\"]}]}",
                    {"Error!", "variables[1] \"F#Flow\": valueConverters \"cast(x,)\" names no type", kNothingWritten}},
        FailureCase{"ByteOrderMark",
                    "\xEF\xBB\xBF{}",
                    {"Error!", "the export begins with a UTF-8 byte-order mark", kNothingWritten}},
        FailureCase{
            "ScalarRoot", "42", {"Error!", "the export's root is neither an object nor an array", kNothingWritten}},
        FailureCase{"EmptyRoot", "{}", {"El Fichero no contiene datos adecuados", kNothingWritten}},
        FailureCase{"NoVariables", "{\"variables\": []}", {kNothingWritten}}),
    [](const auto& p) { return std::string(p.param.name); });

// The parser's own wording may vary, so only the program's prefix is compared.
TEST(ZorvanConvert, ReportsTheParsersErrorForInvalidJson) {
    TempFolder temp;
    const auto result = Convert({temp.Write("export.json", "{\"variables\": [}"), "-o", temp.File("out.JSON")});
    EXPECT_EQ(result.exitCode, 1);
    const Lines lines = result.ErrorLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Error!");
    EXPECT_TRUE(lines[1].starts_with("the export is not valid JSON: ")) << lines[1];
    EXPECT_EQ(lines[2], kNothingWritten);
}

// A path that does not exist and a folder both get the same "no file at" answer.
TEST(ZorvanConvert, MissingExportIsNoFile) {
    TempFolder temp;
    for (const std::string& path : {temp.File("missing.json"), temp.Path().string()}) {
        const auto result = Convert({path});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.ErrorLines(), Lines{"no file at " + path});
        EXPECT_EQ(result.standardOutput, "");
    }
}

// Each argument reaches the program exactly as given: on Windows through a
// quoted UTF-16 command line (blanks, quotes, backslashes before a quote or
// at the end), everywhere unchanged. The program repeats the export path.
TEST(ZorvanConvert, ArgumentsArriveExactlyAsGiven) {
    // None of these names exists, so each run fails and echoes the path, letting the test compare
    // it character for character.
    for (const std::string path : {"with blank.json", "tab\there.json", "quote\"inside.json", "ends in backslash\\",
                                   "backslashes\\\\\"then quote", "a\\b c\\", "año 中 \xF0\x9F\x98\x80.json"}) {
        const auto result = Convert({path});
        EXPECT_EQ(result.exitCode, 1) << path;
        EXPECT_EQ(result.ErrorLines(), Lines{"no file at " + path});
    }
}

// "/data/x.json" is a path on every platform (on Windows, on the current
// drive), never a Windows-style switch.
TEST(ZorvanConvert, APathBeginningWithASlashIsTheExport) {
    // A folder under the root that does not exist, so the run fails on the missing file.
    const auto result = Convert({"/zorvan-no-such-folder/rio8-export.json"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.ErrorLines(), Lines{"no file at /zorvan-no-such-folder/rio8-export.json"});
}

// The -o path lies in a folder that does not exist; the expected reason is the platform's text for
// that error.
TEST(ZorvanConvert, FailedWriteNamesThePathAndTheSystemsReason) {
    TempFolder temp;
    const std::string out = temp.File("missing/out.JSON");
    const auto result = Convert({temp.Write("rio8.json", kWorkedExample), "-o", out});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.ErrorLines(),
              Lines{"Unable to create file \"" + out + "\": " +
                    testing::SystemErrorText(std::errc::no_such_file_or_directory, testing::kWindowsPathNotFound)});
}

// The export is the engineer's only copy of the device's configuration:
// an output path that names it, as one device or in a device list, is
// refused and the export stays byte for byte.
TEST(ZorvanConvert, AnOutputThatIsTheExportIsRefused) {
    TempFolder temp;
    const std::string exportPath = temp.Write("rio8.json", kWorkedExample);
    // The device list names the export by its file name beside the list, with ";" between fields.
    const std::string list = temp.Write("devices.csv", "export;ip;name\nrio8.json;192.168.1.50;PLC-1\n");
    for (const Lines& arguments : {Lines{exportPath, "-o", exportPath}, Lines{"--devices", list, "-o", exportPath}}) {
        SCOPED_TRACE(arguments.front());
        const auto result = Convert(arguments);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.standardOutput, "");
        EXPECT_EQ(result.ErrorLines(),
                  Lines{"Unable to create file \"" + exportPath + "\": the output file is the export itself"});
        EXPECT_EQ(ReadBytes(exportPath), kWorkedExample);
        // Two entries, the export and the list, so no temporary or partial file was left.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.Path()), {}), 2) << "nothing left beside";
    }
}

// With explicit separators "7,5" is a number and the output address is one higher, "8,5"; in the C
// locale the comma is no decimal separator and the run fails.
TEST(ZorvanConvert, SeparatorOptionsOverrideTheLocale) {
    TempFolder temp;
    const std::string exportPath = temp.Write("export.json", "{\"variables\": [{\"modbusAddress\": \"7,5\"}]}");
    const auto spain = Convert({exportPath, "--decimal-separator", ",", "--thousands-separator", ".", "-o", "-"});
    EXPECT_EQ(spain.exitCode, 0);
    EXPECT_NE(spain.standardOutput.find("\"address\": \"8,5\""), std::string::npos);
    const auto point = Convert({exportPath, "-o", "-"});
    EXPECT_EQ(point.exitCode, 1);
    EXPECT_EQ(point.ErrorLines().front(), "Error!");
}

// An empty --name is handled like none, so the default name ZORVAN appears.
TEST(ZorvanConvert, EmptyNameGivesTheDefaultName) {
    TempFolder temp;
    const auto result = Convert({temp.Write("rio8.json", kWorkedExample), "--name", "", "-o", "-"});
    EXPECT_NE(result.standardOutput.find("\"name\": \"ZORVAN\""), std::string::npos);
}

// inOutput is searched for in standard output and standard error together.
struct UsageCase {
    std::vector<std::string> arguments;
    int exitCode;
    const char* inOutput;
};

class ZorvanConvertUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(ZorvanConvertUsage, AnswersHelpVersionAndUsageErrors) {
    const auto result = Convert(GetParam().arguments);
    EXPECT_EQ(result.exitCode, GetParam().exitCode);
    EXPECT_NE((result.standardOutput + result.standardError).find(GetParam().inOutput), std::string::npos)
        << result.standardOutput << result.standardError;
}

// Status 2 covers each usage error here: no EXPORT, an unknown option, a second positional and an
// option with no value.
INSTANTIATE_TEST_SUITE_P(Table, ZorvanConvertUsage,
                         ::testing::Values(UsageCase{{"--help"}, 0, "--decimal-separator"},
                                           UsageCase{{"--version"}, 0, "zorvan-convert 1.0.0"},
                                           UsageCase{{}, 2, "EXPORT is required"},
                                           UsageCase{{"a.json", "--colour"}, 2, "--colour"},
                                           UsageCase{{"a.json", "b.json"}, 2, "b.json"},
                                           UsageCase{{"a.json", "--ip"}, 2, "--ip"}));

/// A group of options as --help shows it: the names of its options and the
/// arguments of its example command line.
struct HelpGroup {
    std::set<std::string> options;
    // Filled from the line that starts with "  Example: ", split at whitespace.
    std::vector<std::string> example;  ///< empty when the group has no example line
};

/// The groups of a --help text by heading; blocks that are no "Heading:" and
/// its lines, such as the usage line, are left out.
std::map<std::string, HelpGroup> HelpGroups(const std::string& help) {
    // A blank line closes the current group, an unindented line ending in ":" opens one, and
    // indented lines add either the example or an option's name.
    std::map<std::string, HelpGroup> groups;
    std::istringstream lines(help);
    std::string line;
    // Points into the map; std::map keeps element addresses valid as more groups are inserted.
    HelpGroup* group = nullptr;
    while (std::getline(lines, line)) {
        if (line.empty()) {
            group = nullptr;
        } else if (!line.starts_with(" ") && line.ends_with(":")) {
            // operator[] creates the group on its heading's first appearance.
            group = &groups[line.substr(0, line.size() - 1)];
        } else if (group != nullptr && line.starts_with("  Example: ")) {
            EXPECT_TRUE(group->example.empty()) << "a second example: " << line;
            // 11 is the length of "  Example: ", so only the command line's words are kept.
            std::istringstream words(line.substr(11));
            for (std::string word; words >> word;) group->example.push_back(word);
        } else if (group != nullptr && line.starts_with("  ")) {
            EXPECT_TRUE(group->example.empty()) << "an option after the example: " << line;
            // The option name is the text from column 2 to the next blank, for instance
            // "-o,--output" from "  -o,--output PATH ...".
            group->options.insert(line.substr(2, line.find(' ', 2) - 2));
        }
    }
    return groups;
}

TEST(ZorvanConvertHelp, GroupsTheOptionsByCommandEachWithAnExampleThatRuns) {
    struct Expected {
        const char* heading;
        std::set<std::string> options;
        bool exampleRuns;  ///< false: the example reads a device on the plant's network, out of a test's reach
    };
    const Expected kGroups[] = {
        {"Options", {"-h,--help", "--decimal-separator", "--thousands-separator", "--version"}, true},
        {"Convert", {"--ip", "--name", "-o,--output", "--reuse-ids", "--corrections"}, true},
        {"Check", {"--check", "--json", "--strict"}, true},
        {"Several devices", {"--devices"}, true},
        {"Probe",
         {"--probe", "--timeout", "--repeat", "--changes", "--unit", "--tags", "--csv", "--verbose", "--record",
          "--expect", "--write", "--yes", "--checked-by"},
         false},
    };
    const auto help = Convert({"--help"});
    ASSERT_EQ(help.exitCode, 0);
    const auto groups = HelpGroups(help.standardOutput);
    // Positionals is always shown by --help but is checked apart from the command groups.
    std::set<std::string> headings{"Positionals"};
    for (const auto& expected : kGroups) headings.insert(expected.heading);
    std::set<std::string> shown;
    for (const auto& [heading, group] : groups) shown.insert(heading);
    EXPECT_EQ(shown, headings) << help.standardOutput;
    EXPECT_EQ(groups.at("Positionals").options, std::set<std::string>{"EXPORT"});
    EXPECT_TRUE(groups.at("Positionals").example.empty());

    // The files the examples name, in the folder they run in.
    TempFolder temp;
    // The files named by the example lines, so that each example finds its input in the working
    // folder.
    temp.Write("rio8-export.json", kWorkedExample);
    temp.Write("plant.csv", "export,ip,name\nrio8-export.json,192.168.1.50,PLC-1\n");
    temp.Write("plant.JSON", ReadBytes(std::string(ZORVAN_SOURCE_DIR) + "/tests/golden/rio8/expected.JSON"));
    testing::RunOptions inTemp;
    // The C locale, as Convert uses, so the examples read numbers with a point.
    inTemp.environment["LC_ALL"] = "C";
    inTemp.workingDirectory = testing::Utf8Text(temp.Path());
    for (const auto& expected : kGroups) {
        SCOPED_TRACE(expected.heading);
        const auto group = groups.find(expected.heading);
        // A missing heading has already failed the comparison above; skipping it keeps at() and
        // the loop from breaking.
        if (group == groups.end()) continue;
        EXPECT_EQ(group->second.options, expected.options);
        // At least the program name and one argument, so the example has something to run.
        ASSERT_GE(group->second.example.size(), 2u);
        EXPECT_EQ(group->second.example.front(), "zorvan-convert");
        if (!expected.exampleRuns) continue;
        // The program name is dropped and the rest passed to the real binary in the temporary
        // folder.
        const std::vector<std::string> arguments(group->second.example.begin() + 1, group->second.example.end());
        const auto run = RunProgram(testing::ZorvanConvertProgram(), arguments, inTemp);
        EXPECT_EQ(run.exitCode, 0) << run.standardError;
    }
}

}  // namespace
}  // namespace zorvan
