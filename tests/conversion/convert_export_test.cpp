// Tests whole conversions of small exports: the messages, the file written and what is left alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "conversion/convert_export.h"
#include "conversion/export_document.h"
#include "conversion/export_walk.h"
#include "scada/import_reader.h"
#include "tests/support/recording_report.h"
#include "tests/support/system_error_text.h"
#include "tests/support/temp_folder.h"

namespace zorvan {
namespace {

using testing::ReadBytes;
using testing::RecordingReport;
using testing::ScriptedConversion;
using testing::TempFolder;
using Lines = std::vector<std::string>;

// The report texts the runs are checked against. In the table below, kFailed opens every failed
// load or mapping, kNoData answers an empty root, and kNothingWritten closes every run that writes
// nothing.
const std::string kFailed = "Error!";
const std::string kNoData = "El Fichero no contiene datos adecuados";
const std::string kNothingWritten = "No se ha generado el fichero por no encontrar datos de importación válidos";

/// One run of ConvertExport over an export text, into a temporary folder.
class ExportRun {
public:
    // Members start in declaration order, so temp_ exists before exportPath_ writes the export
    // into it. The device name is left empty, and the output path defaults to out.JSON in the same
    // folder.
    explicit ExportRun(std::string_view exportText, Separators separators = {})
        : exportPath_(temp_.Write("export.json", exportText)), scripted_({}, std::move(separators)) {
        inputs_.exportPath = exportPath_;
        inputs_.ipAddress = "192.168.1.50";
        inputs_.outputPath = OutputPath();
    }

    // This is worked out from the folder on each call, so Written and Output keep looking at
    // out.JSON even after a test points Inputs().outputPath elsewhere.
    std::string OutputPath() const { return temp_.File("out.JSON"); }
    ConversionInputs& Inputs() { return inputs_; }
    const TempFolder& Folder() const { return temp_; }

    // Passes the current inputs_, so edits made through Inputs() before the call take effect.
    ConversionOutcome Convert() { return scripted_.Convert(inputs_); }
    const RecordingReport& Report() const { return scripted_.report; }
    // Only the report's "message" events, in order and without their "message: " prefix, as the
    // comparisons with bare kFailed and kNothingWritten show.
    Lines Messages() const { return scripted_.report.Of("message"); }
    bool Written() const { return std::filesystem::exists(OutputPath()); }
    std::string Output() const { return ReadBytes(OutputPath()); }

private:
    // Must stay declared first: exportPath_ is initialised by writing into this folder.
    TempFolder temp_;
    std::string exportPath_;
    ScriptedConversion scripted_;
    ConversionInputs inputs_;
};

/// `depth` arrays nested in one another.
std::string Nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

/// An export whose one variable holds containers nested `depth` deep in all.
std::string VariableNested(std::size_t depth) {
    // Precondition: depth >= 3, since size_t subtraction cannot go below zero. For example, 1001
    // leaves 998 inner arrays, which the root object, the "variables" array and the variable
    // object bring back to 1001.
    const std::size_t inner = depth - 3;  // the root, "variables" and the variable object
    return "{\"variables\": [{\"variable\": \"a\", \"deep\": " + Nested(inner) + "}]}";
}

// One row: the name the test is listed under, the export text, and the messages expected in order.
struct NothingWrittenCase {
    const char* name;
    std::string exportText;
    Lines messages;
};

class NothingWritten : public ::testing::TestWithParam<NothingWrittenCase> {};

TEST_P(NothingWritten, ShowsTheMessagesInOrderAndWritesNoFile) {
    ExportRun run(GetParam().exportText);
    EXPECT_EQ(run.Convert(), ConversionOutcome::NothingWritten);
    EXPECT_EQ(run.Messages(), GetParam().messages);
    EXPECT_FALSE(run.Written());
    // A "detail" event comes only with a failure. The expected count is 1 when the first message
    // is kFailed and 0 otherwise, so "EmptyObject", which opens with kNoData, expects none.
    EXPECT_EQ(run.Report().Of("detail").size(), static_cast<std::size_t>(GetParam().messages[0] == kFailed));
}

// Rows in groups: texts that fail to load (bad JSON, a byte order mark, lone surrogates, invalid
// UTF-8, nesting past 1000), empty roots, roots with no usable variable, and variables whose
// mapping fails. The last lambda names each instance after its row.
INSTANTIATE_TEST_SUITE_P(
    Table, NothingWritten,
    ::testing::Values(
        NothingWrittenCase{"NotJson", "{\"variables\": [", {kFailed, kNothingWritten}},
        NothingWrittenCase{"Empty", "", {kFailed, kNothingWritten}},
        NothingWrittenCase{"TrailingGarbage", "{\"variables\": [{\"variable\": \"a\"}]} x", {kFailed, kNothingWritten}},
        NothingWrittenCase{
            "ByteOrderMark", "\xEF\xBB\xBF{\"variables\": [{\"variable\": \"a\"}]}", {kFailed, kNothingWritten}},
        NothingWrittenCase{"ScalarRoot", "\"variables\"", {kFailed, kNothingWritten}},
        NothingWrittenCase{
            "LoneSurrogate", "{\"variables\": [{\"variable\": \"\\ud800\"}]}", {kFailed, kNothingWritten}},
        NothingWrittenCase{
            "LoneLowSurrogate", "{\"variables\": [{\"variable\": \"\\udc00x\"}]}", {kFailed, kNothingWritten}},
        NothingWrittenCase{
            "InvalidUtf8", "{\"variables\": [{\"variable\": \"\xC3\x28\"}]}", {kFailed, kNothingWritten}},
        NothingWrittenCase{"TooDeep", Nested(1001), {kFailed, kNothingWritten}},
        NothingWrittenCase{"VariableTooDeep", VariableNested(1001), {kFailed, kNothingWritten}},
        NothingWrittenCase{"EmptyObject", "{}", {kNoData, kNothingWritten}},
        NothingWrittenCase{"EmptyArray", " [ ] ", {kNoData, kNothingWritten}},
        NothingWrittenCase{"ArrayRoot", "[{\"variables\": [{\"variable\": \"a\"}]}]", {kNothingWritten}},
        NothingWrittenCase{"NoVariables", "{\"device\": \"x\"}", {kNothingWritten}},
        NothingWrittenCase{"EmptyVariables", "{\"variables\": []}", {kNothingWritten}},
        NothingWrittenCase{"VariablesNotAnArray", "{\"variables\": {\"variable\": \"a\"}}", {kNothingWritten}},
        NothingWrittenCase{"OnlyEmptyObjectsAndOthers", "{\"variables\": [{}, 1, \"x\", [], null]}", {kNothingWritten}},
        NothingWrittenCase{"OnlyOtherNames",
                           "{\"variables\": [{\"name\": \"a\", \"type\": \"b\", \"address\": \"c\"}]}",
                           {kNothingWritten}},
        NothingWrittenCase{"NamesAreCaseSensitive",
                           "{\"Variables\": [{\"variable\": \"a\"}], \"variables\": [{\"Variable\": \"a\", "
                           "\"datatype\": \"b\", \"ModbusAddress\": \"1\"}]}",
                           {kNothingWritten}},
        NothingWrittenCase{"AddressNotANumber",
                           "{\"variables\": [{\"variable\": \"a\", \"modbusAddress\": \"0\"}, {\"variable\": \"b\", "
                           "\"modbusAddress\": \"n/a\"}]}",
                           {kFailed, kNothingWritten}},
        NothingWrittenCase{
            "AddressAsJsonNumber", "{\"variables\": [{\"modbusAddress\": 5}]}", {kFailed, kNothingWritten}},
        NothingWrittenCase{"AddressAsNumberBeyond64Bits",
                           "{\"variables\": [{\"modbusAddress\": 18446744073709551616}]}",
                           {kFailed, kNothingWritten}},
        NothingWrittenCase{"MalformedLongNumber",
                           "{\"n\": 018446744073709551616, \"variables\": [{\"variable\": \"a\"}]}",
                           {kFailed, kNothingWritten}},
        NothingWrittenCase{"ConverterWithoutType",
                           "{\"variables\": [{\"valueConverters\": [\"cast(x,)\"]}]}",
                           {kFailed, kNothingWritten}}),
    [](const auto& p) { return std::string(p.param.name); });

// Together with TooDeep and VariableTooDeep at 1001, this puts the nesting limit at exactly 1000
// containers. The array root loads but names no variables.
TEST(ConvertExport, NestingOf1000ContainersLoads) {
    ExportRun arrays(Nested(1000));
    EXPECT_EQ(arrays.Convert(), ConversionOutcome::NothingWritten);
    EXPECT_EQ(arrays.Messages(), Lines{kNothingWritten});  // an array root names no variables
    ExportRun variable(VariableNested(1000));
    EXPECT_EQ(variable.Convert(), ConversionOutcome::Written);
}

// An export path that names nothing, or the folder itself, ends in NoExportFile before any event.
// The emptied output path stays empty, so no output name is chosen either.
TEST(ConvertExport, NoFileAtTheExportPathDoesNothing) {
    for (const char* name : {"missing.json", ""}) {
        ExportRun run("{}");
        run.Inputs().exportPath = run.Folder().File(name);  // "" names the folder itself
        run.Inputs().outputPath.clear();
        EXPECT_EQ(run.Convert(), ConversionOutcome::NoExportFile);
        EXPECT_TRUE(run.Report().events.empty());
        EXPECT_TRUE(run.Inputs().outputPath.empty());
    }
}

// With no output path given, a name beside the export is chosen and shown first as "path:". The
// file's content is then shown twice, once as written and once as read back.
TEST(ConvertExport, NamesTheOutputBesideTheExportFirstAndShowsTheFileWrittenThenReadBack) {
    ExportRun run("{\"variables\": [{\"variable\": \"a\"}]}");
    run.Inputs().outputPath.clear();
    EXPECT_EQ(run.Convert(), ConversionOutcome::Written);
    const std::string named = run.Folder().File("devicescada202406151430.JSON");
    const std::string written(ReadBytes(named));
    // A written import file opens with "[" and CR LF; the assertion prints the whole file when it
    // does not.
    ASSERT_TRUE(written.starts_with("[\r\n")) << written;
    const Lines expected{"path: " + named, "file: " + written, "file: " + written};
    EXPECT_EQ(run.Report().events, expected);
}

// The second variable's address fails to map. The out.JSON written beforehand keeps its bytes, and
// its old content is shown after the messages. The detail names the variable by its index and its
// name.
TEST(ConvertExport, FailedMappingLeavesAnEarlierFileUntouchedAndShowsIt) {
    ExportRun run(
        "{\"variables\": [{\"variable\": \"a\"}, {\"variable\": \"TankLevel\", \"modbusAddress\": \"n/a\"}]}");
    run.Folder().Write("out.JSON", "old\r\nfile");
    run.Convert();
    EXPECT_EQ(run.Output(), "old\r\nfile");
    const Lines expected{"detail: variables[1] \"TankLevel\": modbusAddress \"n/a\" is not a number",
                         "message: " + kFailed, "message: " + kNothingWritten, "file: old\r\nfile"};
    EXPECT_EQ(run.Report().events, expected);
}

TEST(ConvertExport, AReportThatDeclinesTheWriteLeavesTheEarlierFileAndShowsIt) {
    // Asked once the file is built, with the path it would be written at.
    class Declining final : public RecordingReport {
    public:
        // Records the path it is asked about and then refuses. This shows that the question comes
        // after the file is built and carries the real output path.
        bool MayWrite(const std::string& path) override {
            events.push_back("asked: " + path);
            return false;
        }
    };
    TempFolder temp;
    const std::string earlier = temp.Write("out.JSON", "old\r\nfile");
    // The IP address and device name are empty, and the output path is the earlier file itself.
    const ConversionInputs inputs{temp.Write("export.json", "{\"variables\": [{\"variable\": \"a\"}]}"), "", "",
                                  earlier};
    ScriptedConversion scripted;
    Declining report;
    // Calls ConvertExport directly with the scripted environment but this report, so that the
    // MayWrite override is the one asked.
    EXPECT_EQ(ConvertExport(inputs, scripted.Environment(), report), ConversionOutcome::Declined);
    EXPECT_EQ(ReadBytes(earlier), "old\r\nfile");
    EXPECT_EQ(report.events, (Lines{"asked: " + earlier, "file: old\r\nfile"}));
}

// When nothing is written and no file is at the output path, "no file: " is shown with an empty
// remainder.
TEST(ConvertExport, NothingWrittenAndNoFileShowsThatThereIsNone) {
    ExportRun run("{\"variables\": []}");
    run.Convert();
    EXPECT_EQ(run.Report().events, (Lines{"message: " + kNothingWritten, "no file: "}));
}

// The missing folders make the write fail. The ConversionError carries the system's text for a
// missing path, and the report records no event at all.
TEST(ConvertExport, FailedWriteReachesTheExceptionReportAndShowsNoFile) {
    ExportRun run("{\"variables\": [{\"variable\": \"a\"}]}");
    const std::string missingFolder = run.Folder().File("no/such/folder/out.JSON");
    run.Inputs().outputPath = missingFolder;
    try {
        run.Convert();
        FAIL() << "expected a ConversionError";
    } catch (const ConversionError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Unable to create file \"" + missingFolder + "\": " +
                      testing::SystemErrorText(std::errc::no_such_file_or_directory, testing::kWindowsPathNotFound));
    }
    EXPECT_TRUE(run.Report().events.empty());
}

TEST(ConvertExport, WritingOverAFolderFailsAndLeavesNoTemporaryFile) {
    ExportRun run("{\"variables\": [{\"variable\": \"a\"}]}");
    std::filesystem::create_directory(run.OutputPath());
    EXPECT_THROW(run.Convert(), ConversionError);
    std::size_t entries = 0;
    // Counts what is left in the folder. Only export.json and the out.JSON folder should be there,
    // so a third entry would be a temporary file left behind by the failed write.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(run.Folder().Path())) ++entries;
    EXPECT_EQ(entries, 2u) << "only the export and the folder";
}

// Each name below resolves to the export itself, and each must be refused before anything is
// written or reported.
TEST(ConvertExport, AnOutputPathThatNamesTheExportWritesNothingAndLeavesTheExport) {
    // Each gives another text for the export's own path; the case-only
    // difference of Windows is among the Windows cases.
    const std::vector<std::pair<const char*, std::string (*)(const TempFolder&)>> otherNames{
        {"the same text", [](const TempFolder& folder) { return folder.File("export.json"); }},
        {"a route through another folder",
         [](const TempFolder& folder) {
             // "sub" has to exist for "sub/../export.json" to resolve to the export.
             std::filesystem::create_directory(folder.Path() / "sub");
             return folder.File("sub/../export.json");
         }},
    };
    for (const auto& [how, name] : otherNames) {
        SCOPED_TRACE(how);
        ExportRun run("{\"variables\": [{\"variable\": \"a\"}]}");
        const std::string exportBytes = ReadBytes(run.Inputs().exportPath);
        run.Inputs().outputPath = name(run.Folder());
        try {
            run.Convert();
            ADD_FAILURE() << "expected a ConversionError";
        } catch (const ConversionError& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to create file \"" + run.Inputs().outputPath +
                                                 "\": the output file is the export itself");
        }
        // The export's bytes are unchanged, and the loop below allows only export.json and sub to
        // remain, so no temporary file is left behind.
        EXPECT_EQ(ReadBytes(run.Inputs().exportPath), exportBytes);
        EXPECT_TRUE(run.Report().events.empty()) << "no message, no file shown";
        for (const auto& entry : std::filesystem::directory_iterator(run.Folder().Path())) {
            EXPECT_TRUE(entry.path().filename() == "export.json" || entry.path().filename() == "sub")
                << "left behind: " << entry.path();
        }
    }
}

/// The value of `"key": ` on the first line of `text` that holds it.
std::string FieldOf(const std::string& text, const std::string& key) {
    // Finds the first `"key": ` anywhere in the text, device or tag.
    const auto at = text.find("\"" + key + "\": ");
    if (at == std::string::npos) return "<none>";
    // Skips past the two quotes, the colon and the space. For `"slaveid": "1",` the line's rest is
    // `"1",`, and dropping the comma leaves `"1"` with its quotes kept. A last line with no
    // newline runs to the end of the text.
    const auto start = at + key.size() + 4;
    std::string value = text.substr(start, text.find('\n', start) - start);
    if (value.ends_with(',')) value.pop_back();
    return value;
}

/// The value of `key` in the first tag record of an import file.
std::string TagFieldOf(const std::string& text, const std::string& key) {
    // Searching only after the first `"tags": {` makes keys shared with the device record, such as
    // name and address, come from the first tag instead.
    const auto tags = text.find("\"tags\": {");
    return tags == std::string::npos ? "<no tags>" : FieldOf(text.substr(tags), key);
}

struct WrittenCase {
    const char* name;
    std::string exportText;
    bool inTag;  ///< whether `key` is a field of the first tag record or of the device
    const char* key;
    const char* expected;
};

class Written : public ::testing::TestWithParam<WrittenCase> {};

// A passing row must write the file, show no message, and hold the expected text (quotes included)
// in the chosen field.
TEST_P(Written, FollowsTheReadingRules) {
    const WrittenCase& c = GetParam();
    ExportRun run(c.exportText);
    ASSERT_EQ(run.Convert(), ConversionOutcome::Written) << ::testing::PrintToString(run.Messages());
    EXPECT_TRUE(run.Messages().empty());
    EXPECT_EQ(c.inTag ? TagFieldOf(run.Output(), c.key) : FieldOf(run.Output(), c.key), c.expected);
}

// Names for WrittenCase::inTag, so the table says which record each key is read from.
constexpr bool kDevice = false;
constexpr bool kTag = true;

// What the rows show: slave id "1" is used when modbusSlave is missing, not a string, or only
// after the variables. A repeated key takes the first one's place, with its later value. An
// address is written one higher, so "4" becomes "5". The first converter's cast overrides dataType
// only when it comes later. The "input_register" row draws only the identifier ending ffff0000.
INSTANTIATE_TEST_SUITE_P(
    Table, Written,
    ::testing::Values(
        WrittenCase{"SlaveAsString", "{\"modbusSlave\": \"0\", \"variables\": [{\"variable\": \"a\"}]}", kDevice,
                    "slaveid", "\"0\""},
        WrittenCase{"SlaveAsNumberIsIgnored", "{\"modbusSlave\": 5, \"variables\": [{\"variable\": \"a\"}]}", kDevice,
                    "slaveid", "\"1\""},
        WrittenCase{"SlaveAfterVariablesIsIgnored", "{\"variables\": [{\"variable\": \"a\"}], \"modbusSlave\": \"7\"}",
                    kDevice, "slaveid", "\"1\""},
        WrittenCase{"LaterSlaveTakesTheEarlierPlace",
                    "{\"modbusSlave\": \"3\", \"variables\": [{\"variable\": \"a\"}], \"modbusSlave\": \"7\"}", kDevice,
                    "slaveid", "\"7\""},
        WrittenCase{"LaterVariablesTakeTheEarlierPlace",
                    "{\"variables\": [{\"variable\": \"first\"}], \"modbusSlave\": \"2\", \"variables\": "
                    "[{\"variable\": \"second\"}]}",
                    kTag, "name", "\"second\""},
        WrittenCase{"LaterMemberTakesTheEarlierPlace",
                    "{\"variables\": [{\"variable\": \"a\", \"dataType\": \"int16\", \"variable\": \"b\"}]}", kTag,
                    "name", "\"b\""},
        WrittenCase{"DuplicateAddressUsesTheLaterValue",
                    "{\"variables\": [{\"modbusAddress\": \"n/a\", \"modbusAddress\": \"4\"}]}", kTag, "address",
                    "\"5\""},
        WrittenCase{
            "NumbersTooLargeToHoldInIgnoredMembers",
            "{\"serial\": 123456789012345678901234567890, \"variables\": [{\"scale\": -1e400, \"variable\": \"a\"}]}",
            kTag, "name", "\"a\""},
        WrittenCase{"SlaveAsNumberBeyond64BitsIsIgnored",
                    "{\"modbusSlave\": 99999999999999999999, \"variables\": [{\"variable\": \"a\"}]}", kDevice,
                    "slaveid", "\"1\""},
        WrittenCase{"NonStringNameIsEmpty", "{\"variables\": [{\"variable\": 12}]}", kTag, "name", "\"\""},
        WrittenCase{"NonStringTypeIsEmpty", "{\"variables\": [{\"dataType\": [\"bool\"]}]}", kTag, "type", "\"\""},
        WrittenCase{"EscapedNameIsItsUtf8", "{\"variables\": [{\"variable\": \"caf\\u00e9 \\ud83d\\ude00\"}]}", kTag,
                    "name", "\"caf\xC3\xA9 \xF0\x9F\x98\x80\""},
        WrittenCase{"LaterTypeRuleWins",
                    "{\"variables\": [{\"valueConverters\": [\"cast(v,int16)\"], \"dataType\": \"bool\"}]}", kTag,
                    "type", "\"Bool\""},
        WrittenCase{"ConverterOverwritesTheType",
                    "{\"variables\": [{\"dataType\": \"bool\", \"valueConverters\": [\"cast(v,int16)\", 3]}]}", kTag,
                    "type", "\"Int16\""},
        WrittenCase{
            "OnlyTheFirstConverterCounts",
            "{\"variables\": [{\"dataType\": \"bool\", \"valueConverters\": [\"scale(2)\", \"cast(v,int16)\"]}]}", kTag,
            "type", "\"Bool\""},
        WrittenCase{"UnmatchedRegisterTypeLeavesOnlyTheId",
                    "{\"variables\": [{\"modbusRegType\": \"input_register\"}]}", kTag, "id",
                    "\"t_ffffffff-ffff0000\""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(DeviceSlaveId, IsTheSlaveIdTheConversionWrites) {
    // Each text tries another form or place of modbusSlave, including "", null, a number, a
    // repeat, and a key after the variables.
    for (const char* exportText : {
             R"({"modbusSlave": "0", "variables": [{"variable": "a"}]})",
             R"({"modbusSlave": 5, "variables": [{"variable": "a"}]})",
             R"({"modbusSlave": "", "variables": [{"variable": "a"}]})",
             R"({"modbusSlave": null, "variables": [{"variable": "a"}]})",
             R"({"modbusSlave": "3", "variables": [{"variable": "a"}], "modbusSlave": "12"})",
             R"({"variables": [{"variable": "a"}], "modbusSlave": "7"})",
             R"({"variables": [{"variable": "a"}]})",
         }) {
        SCOPED_TRACE(exportText);
        ExportRun run(exportText);
        ASSERT_EQ(run.Convert(), ConversionOutcome::Written);
        // FieldOf keeps the quotes, so the id read back is wrapped in quotes before comparing.
        EXPECT_EQ("\"" + DeviceSlaveId(ExportDocument(run.Inputs().exportPath)) + "\"",
                  FieldOf(run.Output(), "slaveid"));
    }
    ExportRun arrayRoot(R"([{"modbusSlave": "2"}])");
    // An array root has no device record, so DeviceSlaveId gives the empty string.
    EXPECT_EQ(DeviceSlaveId(ExportDocument(arrayRoot.Inputs().exportPath)), "") << "no device record is made";
}

TEST(ConvertExport, DrawsATagIdentifierForEveryNonEmptyObjectAndTheDeviceOnItsFirstKey) {
    ExportRun run("{\"variables\": [{\"unit\": \"cm\"}, 5, {}, {\"variable\": \"a\"}, {\"variable\": \"b\"}]}");
    run.Convert();
    const std::string out = run.Output();
    // Identifiers in turn: the "unit" object, then "a" and the device, then "b".
    EXPECT_NE(out.find("\"id\": \"d_ffffffff-ffff0002\""), std::string::npos);
    EXPECT_NE(out.find("\"t_ffffffff-ffff0001\": {\n\t\t\t\"id\": \"t_ffffffff-ffff0001\",\n\t\t\t\"name\": \"a\""),
              std::string::npos);
    EXPECT_NE(out.find("\"t_ffffffff-ffff0003\": {\n\t\t\t\"id\": \"t_ffffffff-ffff0003\",\n\t\t\t\"name\": \"b\""),
              std::string::npos);
    // ffff0000 went to the "unit" object, which makes no tag, so that number appears nowhere in
    // the file.
    EXPECT_EQ(out.find("ffff0000"), std::string::npos);
}

TEST(ConvertExport, DeviceNameAndAddressAreCopiedAsTyped) {
    ExportRun run("{\"variables\": [{\"variable\": \"a\"}]}");
    // Blanks and an empty address are copied as they are: neither is trimmed nor replaced by a
    // default.
    run.Inputs().deviceName = "  ";
    run.Inputs().ipAddress = "";
    run.Convert();
    EXPECT_EQ(FieldOf(run.Output(), "name"), "\"  \"");
    EXPECT_EQ(FieldOf(run.Output(), "address"), "\"\"");
}

// The second run replaces the first file. The sizes match but the bytes differ, and ffff0002 in
// the second file shows that the identifiers do not restart at each run.
TEST(ConvertExport, ConvertingTwiceReplacesTheFileWithNewIdentifiers) {
    ExportRun run("{\"variables\": [{\"variable\": \"a\"}]}");
    run.Convert();
    const std::string first = run.Output();
    run.Convert();
    const std::string second = run.Output();
    EXPECT_EQ(first.size(), second.size());
    EXPECT_NE(first, second);
    EXPECT_NE(second.find("ffff0002"), std::string::npos);
}

TEST(ConvertExport, AddressesFollowTheSpanishSeparators) {
    // With these separators "7,5" reads as a number and is written one higher, as "8,5". "7.5"
    // does not read as a number, so it fails like "n/a".
    ExportRun comma("{\"variables\": [{\"modbusAddress\": \"7,5\"}]}", Separators{",", "."});
    ASSERT_EQ(comma.Convert(), ConversionOutcome::Written);
    EXPECT_EQ(TagFieldOf(comma.Output(), "address"), "\"8,5\"");
    ExportRun point("{\"variables\": [{\"modbusAddress\": \"7.5\"}]}", Separators{",", "."});
    EXPECT_EQ(point.Convert(), ConversionOutcome::NothingWritten);
    EXPECT_EQ(point.Messages(), (Lines{kFailed, kNothingWritten}));
}

/// ConvertExportLeavingOutFailures over an export text: what it built, left out and said.
struct LeavingOutRun {
    // The output path is left empty. The folder is counted before the constructor ends, when the
    // TempFolder goes away with it.
    explicit LeavingOutRun(std::string_view exportText) {
        TempFolder temp;
        const ConversionInputs inputs{temp.Write("export.json", exportText), "192.168.1.50", "PLC-1", {}};
        converted = ConvertExportLeavingOutFailures(inputs, scripted.Environment(), scripted.report);
        files = static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(temp.Path()), {}));
    }
    ScriptedConversion scripted;
    InMemoryConversion converted;
    // Refers to scripted's own report, the one passed to the conversion.
    const RecordingReport& report = scripted.report;
    std::size_t files = 0;  ///< in the export's folder afterwards
};

/// What the SCADA sees of a device, its ids aside.
std::vector<std::string> WithoutIds(const ScadaDevice& device) {
    // Shows a missing field as none, so that absence stays distinct from an empty string, which
    // shows as "".
    const auto shown = [](const std::optional<std::string>& text) { return text ? "\"" + *text + "\"" : "none"; };
    std::vector<std::string> fields{shown(device.name), shown(device.type), shown(device.address), shown(device.port),
                                    shown(device.slaveId)};
    // Each tag as its name, type and memaddress+address. Identifiers are left out because each run
    // draws new ones.
    for (const ScadaTag& tag : device.tags) {
        fields.push_back(shown(tag.identity.name) + " " + shown(tag.type) + " " + shown(tag.identity.memaddress) + "+" +
                         shown(tag.identity.address));
    }
    return fields;
}

TEST(ConvertExportLeavingOutFailures, GivesEveryOtherVariableTheTagConvertGivesItAndNamesTheFailingOnes) {
    // Failing variables first, last, and after members that set fields; the
    // others convert, skip or make no tag as Convert has them.
    const std::vector<std::string> failing = {
        R"({"variable": "Pressure", "dataType": "uint16", "modbusAddress": "n/a", "modbusRegType": "holding_register"})",
        R"({"modbusAddress": 7, "variable": "Count"})",
        R"j({"variable": "Level", "dataType": "int16", "modbusAddress": "9", "modbusRegType": "holding_register", "valueConverters": ["cast(x,)"]})j",
        R"({"variable": "Last", "modbusAddress": "x"})",
    };
    const std::vector<std::string> converting = {
        R"({"variable": "Pump1#Running", "dataType": "bool", "modbusAddress": "0", "modbusRegType": "coil"})",
        R"("not a variable")",
        R"({"note": "no recognised key"})",
        R"j({"variable": "Flow", "dataType": "uint32", "modbusAddress": "20", "modbusRegType": "imput_register", "valueConverters": ["cast(value,float32)"]})j",
        R"({"modbusAddress": "n/a", "modbusAddress": "4", "variable": "Dup"})",
    };
    const auto exportOf = [](const std::vector<std::string>& variables) {
        std::string text = R"({"modbusSlave": "5", "variables": [)";
        for (std::size_t i = 0; i < variables.size(); ++i) text += (i ? ",\n" : "\n") + variables[i];
        return text + "]}";
    };
    // The failing variables sit at positions 0, 3, 5 and 8, which are the indices the left-out
    // lines must name.
    const std::vector<std::string> all = {failing[0], converting[0], converting[1], failing[1], converting[2],
                                          failing[2], converting[3], converting[4], failing[3]};

    const LeavingOutRun run(exportOf(all));
    ASSERT_NE(run.converted.device, nullptr);
    EXPECT_EQ(run.converted.leftOut, (Lines{R"(variables[0] "Pressure": modbusAddress "n/a" is not a number)",
                                            R"(variables[3] "Count": modbusAddress is a JSON number, not a string)",
                                            R"j(variables[5] "Level": valueConverters "cast(x,)" names no type)j",
                                            R"(variables[8] "Last": modbusAddress "x" is not a number)"}));
    // Leaving variables out reports nothing through the report, and the folder keeps only the
    // export.
    EXPECT_TRUE(run.report.events.empty()) << ::testing::PrintToString(run.report.events);
    EXPECT_EQ(run.files, 1u) << "nothing is written beside the export";

    // Convert stops at the first failure, in the same words.
    ExportRun whole(exportOf(all));
    EXPECT_EQ(whole.Convert(), ConversionOutcome::NothingWritten);
    // Convert stops at the first failure, so its one detail is the first left-out line, word for
    // word.
    EXPECT_EQ(whole.Report().Of("detail"), Lines{run.converted.leftOut.front()});

    // Mended by removing the failing variables, the export converts to the same device.
    ExportRun mended(exportOf(converting));
    mended.Inputs().deviceName = "PLC-1";
    ASSERT_EQ(mended.Convert(), ConversionOutcome::Written);
    const std::vector<ScadaDevice> written = ParseImportFile(mended.Output());
    ASSERT_EQ(written.size(), 1u);
    // The tree built without the failing variables must match the device parsed back from the
    // mended file. Its three tags come from the three converting objects that carry a variable
    // key; the string and the object with no recognised key make no tag.
    EXPECT_EQ(WithoutIds(DeviceOfTree(*run.converted.device)), WithoutIds(written[0]));
    EXPECT_EQ(written[0].tags.size(), 3u);
}

TEST(ConvertExportLeavingOutFailures, SaysWhatConvertSaysWhenNoVariableFails) {
    const struct {
        const char* what;
        std::string exportText;
        bool device;
    } kCases[] = {
        {"does not load", "{\"variables\": [", false},
        {"an empty root", "{}", false},
        {"no recognised key", R"({"variables": [{"unit": "cm"}, 5]})", false},
        {"converts", ReadBytes(ZORVAN_GOLDEN_DIR "/rio8/export.json"), true},
    };
    // For each text, the messages, details, whether a device is built, and the empty left-out list
    // must agree with what a plain Convert of the same text reports.
    for (const auto& c : kCases) {
        const LeavingOutRun run(c.exportText);
        ExportRun convert(c.exportText);
        convert.Convert();
        EXPECT_EQ(run.report.Of("message"), convert.Messages()) << c.what;
        EXPECT_EQ(run.report.Of("detail"), convert.Report().Of("detail")) << c.what;
        EXPECT_EQ(run.converted.device != nullptr, c.device) << c.what;
        EXPECT_TRUE(run.converted.leftOut.empty()) << c.what;
    }
    // Every variable failing leaves the device without tags, and says nothing but what failed.
    const LeavingOutRun failing(R"({"variables": [{"variable": "a", "modbusAddress": "n/a"}]})");
    ASSERT_NE(failing.converted.device, nullptr);
    EXPECT_TRUE(DeviceOfTree(*failing.converted.device).tags.empty());
    EXPECT_EQ(failing.converted.leftOut, Lines{R"(variables[0] "a": modbusAddress "n/a" is not a number)"});
    EXPECT_TRUE(failing.report.events.empty());
}

}  // namespace
}  // namespace zorvan
