// Reading the device list of --devices.
#include <gtest/gtest.h>

#include <filesystem>

#include "conversion/output_path.h"
#include "plant/device_list.h"
#include "platform/file_system.h"
#include "tests/support/temp_folder.h"

namespace zorvan {
namespace {

/// A row as "line|export path|ip|name".
std::vector<std::string> Rows(std::string_view text, std::string_view folder = "plant/") {
    // Flattens each row into one string so a whole list compares in a single EXPECT_EQ. The
    // default folder "plant/" shows how relative exports are prefixed.
    std::vector<std::string> rows;
    for (const auto& row : ParseDeviceList(text, folder)) {
        rows.push_back(std::to_string(row.line) + "|" + row.exportPath + "|" + row.ipAddress + "|" + row.deviceName);
    }
    return rows;
}

// A case holds a label, the list text and the rows expected after flattening by Rows.
struct ListCase {
    const char* name;
    std::string text;
    std::vector<std::string> rows;

    // With PrintTo, gtest prints only the case name in failure output instead of the struct's raw
    // bytes.
    friend void PrintTo(const ListCase& c, std::ostream* out) { *out << c.name; }
};

class DeviceListRows : public ::testing::TestWithParam<ListCase> {};

TEST_P(DeviceListRows, AreReadInOrder) { EXPECT_EQ(Rows(GetParam().text), GetParam().rows); }

INSTANTIATE_TEST_SUITE_P(
    Lists, DeviceListRows,
    ::testing::Values(
        ListCase{"Commas",
                 "export,ip,name\na.json,10.0.0.1,PLC-1\nb.json,10.0.0.2,PLC-2\n",
                 {"2|plant/a.json|10.0.0.1|PLC-1", "3|plant/b.json|10.0.0.2|PLC-2"}},
        ListCase{"SemicolonsCrLfNoFinalBreak",
                 "export;ip;name\r\na.json;10.0.0.1;PLC,1\r\nb.json;;",
                 {"2|plant/a.json|10.0.0.1|PLC,1", "3|plant/b.json||"}},
        ListCase{"ByteOrderMarkAndHeaderCase", "\xEF\xBB\xBF Export ;IP;Name\na.json;1;x\n", {"2|plant/a.json|1|x"}},
        ListCase{"ColumnsInAnyOrder", "name,export,ip\nx,a.json,1\n", {"2|plant/a.json|1|x"}},
        ListCase{"QuotedFields",
                 "export,ip,name\n\"my, export.json\",\"10.0.0.1\",\"say \"\"hi\"\"\"\n",
                 {"2|plant/my, export.json|10.0.0.1|say \"hi\""}},
        ListCase{"QuotedLineBreakCountsLines",
                 "export,ip,name\na.json,1,\"two\r\nlines\"\nb.json,2,y\n",
                 {"2|plant/a.json|1|two\r\nlines", "4|plant/b.json|2|y"}},
        ListCase{"BlankRowsSkipped", "export;ip;name\n\n;;\r\na.json;1;x\n\n", {"4|plant/a.json|1|x"}},
        ListCase{"FieldsKeptExactly", "export,ip,name\na.json, 10.0.0.1 ,  \n", {"2|plant/a.json| 10.0.0.1 |  "}},
        ListCase{"AbsolutePathsKept",
                 "export,ip,name\n/data/a.json,1,x\nC:\\x\\b.json,2,y\n\\\\srv\\c.json,3,z\n",
                 {"2|/data/a.json|1|x", "3|C:\\x\\b.json|2|y", "4|\\\\srv\\c.json|3|z"}},
        ListCase{"SubfoldersRelative", "export,ip,name\nsub/a.json,1,x\n", {"2|plant/sub/a.json|1|x"}}),
    [](const auto& p) { return std::string(p.param.name); });

// Holds a list that must fail and the exact message expected from DeviceListError::what().
struct BadListCase {
    const char* name;
    std::string text;
    std::string failure;

    friend void PrintTo(const BadListCase& c, std::ostream* out) { *out << c.name; }
};

class DeviceListFailures : public ::testing::TestWithParam<BadListCase> {};

// Reaching ADD_FAILURE means the list parsed. The message is compared in full, so changing any
// wording breaks these cases.
TEST_P(DeviceListFailures, NameTheLine) {
    try {
        ParseDeviceList(GetParam().text, "");
        ADD_FAILURE() << "read without failure";
    } catch (const DeviceListError& failure) {
        EXPECT_EQ(std::string(failure.what()), GetParam().failure);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, DeviceListFailures,
    ::testing::Values(
        BadListCase{"Empty", "", "line 1: the header is not export,ip,name (comma or semicolon separated)"},
        BadListCase{"NoHeader", "a.json\n", "line 1: the header is not export,ip,name (comma or semicolon separated)"},
        BadListCase{"UnknownColumn", "export,ip,nmae\n",
                    "line 1: unknown column \"nmae\"; the header is export,ip,name"},
        BadListCase{"MissingColumn", "export,ip\na,1\n", "line 1: the header has no column \"name\""},
        BadListCase{"ColumnTwice", "export,ip,name,ip\n", "line 1: the column \"ip\" stands twice"},
        BadListCase{"OnlyHeader", "export,ip,name\r\n", "the list names no devices"},
        BadListCase{"TooFewFields", "export,ip,name\na,1,x\nb,2\n", "line 3: 2 fields, but the header has 3"},
        BadListCase{"TooManyFields", "export;ip;name\na;1;x;y\n", "line 2: 4 fields, but the header has 3"},
        BadListCase{"OtherSeparatorInRows", "export;ip;name\na,1,x\n", "line 2: 1 fields, but the header has 3"},
        BadListCase{"NoExport", "export,ip,name\n,1,x\n", "line 2: the export column is empty"},
        BadListCase{"UnclosedQuote", "export,ip,name\na,1,\"x\n\n", "line 2: a quoted field is not closed"},
        BadListCase{"TextAfterQuote", "export,ip,name\n\"a\"b,1,x\n", "line 2: text follows a closing quote"}),
    [](const auto& p) { return std::string(p.param.name); });

// exportPath is the list file's folder joined with the field, while exportText keeps the field
// exactly as the file wrote it.
TEST(DeviceList, RelativeExportsAreTakenFromTheListsFolder) {
    testing::TempFolder temp;
    const std::string list = temp.Write("plant.csv", "export,ip,name\na.json,1,x\n");
    const auto rows = ReadDeviceList(list);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].exportPath, temp.File("a.json"));
    EXPECT_EQ(rows[0].exportText, "a.json");
}

// A list file that cannot be opened raises DeviceListError, the same type as a parse failure, so
// callers catch one type for both.
TEST(DeviceList, UnreadableListFails) {
    testing::TempFolder temp;
    EXPECT_THROW(ReadDeviceList(temp.File("absent.csv")), DeviceListError);
}

// DefaultOutputFolder cuts after the last "\\", "/" or ":" on every platform and keeps that
// separator. With none of them it returns an empty string. "plant/site:1.csv" is cut at the colon.
TEST(DeviceList, DefaultOutputFolderEndsAtEveryKindOfSeparator) {
    EXPECT_EQ(DefaultOutputFolder("C:\\plant\\list.csv"), "C:\\plant\\");
    EXPECT_EQ(DefaultOutputFolder("/a/b/list.csv"), "/a/b/");
    EXPECT_EQ(DefaultOutputFolder("D:list.csv"), "D:");
    EXPECT_EQ(DefaultOutputFolder("plant/site:1.csv"), "plant/site:");
    EXPECT_EQ(DefaultOutputFolder("list.csv"), "");
}

// PlatformFolderPart follows the host instead. On Windows, "\\", "/" and a drive colon all end the
// folder part. Elsewhere only "/" does, so a backslash path or "D:list.csv" has no folder part.
TEST(DeviceList, PlatformFolderPartFollowsThisSystemsPaths) {
#ifdef _WIN32
    EXPECT_EQ(PlatformFolderPart("C:\\plant\\list.csv"), "C:\\plant\\");
    EXPECT_EQ(PlatformFolderPart("C:\\plant/site\\list.csv"), "C:\\plant/site\\");
    EXPECT_EQ(PlatformFolderPart("D:list.csv"), "D:");
    EXPECT_EQ(PlatformFolderPart("plant/list.csv"), "plant/");
#else
    EXPECT_EQ(PlatformFolderPart("plant/site:1.csv"), "plant/");
    EXPECT_EQ(PlatformFolderPart("plant\\site\\list.csv"), "");
    EXPECT_EQ(PlatformFolderPart("D:list.csv"), "");
    EXPECT_EQ(PlatformFolderPart("/a/b/list.csv"), "/a/b/");
#endif
    EXPECT_EQ(PlatformFolderPart("list.csv"), "");
}

// ---- writing a list ----

/// A row of a list to write: only its export path, address and name count.
DeviceRow Device(std::string exportPath, std::string ip, std::string name) {
    // Every other field keeps its default, since the writer reads only these three.
    DeviceRow row;
    row.exportPath = std::move(exportPath);
    row.ipAddress = std::move(ip);
    row.deviceName = std::move(name);
    return row;
}

// Holds the folder the list is written against, the row to write and the line it must produce.
struct WrittenListCase {
    const char* name;
    std::string folder;
    DeviceRow row;
    std::string line;  ///< the row's line as written, without its CR LF

    friend void PrintTo(const WrittenListCase& c, std::ostream* out) { *out << c.name; }
};

class WrittenDeviceList : public ::testing::TestWithParam<WrittenListCase> {};

// The writer always uses commas, a CR LF after each line including the last, and the fixed header.
// The text is then parsed back with the same folder, and each field must return unchanged.
TEST_P(WrittenDeviceList, ReadsBackAsTheSameRows) {
    const WrittenListCase& c = GetParam();
    // other lies directly in c.folder, so it is written relative, as "other.json".
    const DeviceRow other = Device(c.folder + "other.json", "10.0.0.9", "PLC-9");
    const std::string text = DeviceListText({c.row, other}, c.folder);
    EXPECT_EQ(text, "export,ip,name\r\n" + c.line + "\r\nother.json,10.0.0.9,PLC-9\r\n");
    const auto rows = ParseDeviceList(text, c.folder);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].exportPath, c.row.exportPath);
    EXPECT_EQ(rows[0].ipAddress, c.row.ipAddress);
    EXPECT_EQ(rows[0].deviceName, c.row.deviceName);
    EXPECT_EQ(rows[1].exportPath, other.exportPath) << "the next row starts where the tricky one ends";
    EXPECT_EQ(rows[1].deviceName, other.deviceName);
}

// Paths under the folder are written relative to it, subfolders included. Other paths stay whole,
// including one that only shares a prefix with the folder ("/plantation/"). "C:a.json" would read
// back as a drive path, so it is also kept whole. Fields with commas, quotes or any CR or LF are
// quoted with their quotes doubled, and so is a field that only starts with a quote. Spaces and
// semicolons alone do not cause quoting. Bytes beyond ASCII pass through. Windows folders
// relativise with backslashes, and an empty folder leaves paths untouched.
INSTANTIATE_TEST_SUITE_P(
    Lists, WrittenDeviceList,
    ::testing::Values(
        WrittenListCase{"Plain", "/plant/", Device("/plant/a.json", "10.0.0.1", "PLC-1"), "a.json,10.0.0.1,PLC-1"},
        WrittenListCase{"Subfolder", "/plant/", Device("/plant/sub/a.json", "10.0.0.1:1502", "PLC-1"),
                        "sub/a.json,10.0.0.1:1502,PLC-1"},
        WrittenListCase{"OutsideTheFolder", "/plant/", Device("/data/a.json", "1", "x"), "/data/a.json,1,x"},
        WrittenListCase{"FolderNameIsOnlyAPrefix", "/plant/", Device("/plantation/a.json", "1", "x"),
                        "/plantation/a.json,1,x"},
        WrittenListCase{"RestThatWouldReadAsAbsolute", "/plant/", Device("/plant/C:a.json", "1", "x"),
                        "/plant/C:a.json,1,x"},
        WrittenListCase{"CommasAndQuotes", "/plant/", Device("/plant/my, \"best\".json", "1", "say \"hi\", twice"),
                        "\"my, \"\"best\"\".json\",1,\"say \"\"hi\"\", twice\""},
        WrittenListCase{"QuoteFirst", "/plant/", Device("/plant/a.json", "\"10.0.0.1\"", "\""),
                        "a.json,\"\"\"10.0.0.1\"\"\",\"\"\"\""},
        WrittenListCase{"SpacesAndSemicolonsKeptUnquoted", "/plant/",
                        Device("/plant/my export.json", " 10.0.0.1 ", "  Line; 2 "),
                        "my export.json, 10.0.0.1 ,  Line; 2 "},
        WrittenListCase{"EmptyAddressAndName", "/plant/", Device("/plant/a.json", "", ""), "a.json,,"},
        WrittenListCase{"LineBreaksInAName", "/plant/", Device("/plant/a.json", "1", "two\r\nlines\nand\rmore"),
                        "a.json,1,\"two\r\nlines\nand\rmore\""},
        WrittenListCase{"BeyondAscii", "/planta/año/", Device("/planta/año/estación ñandú.json", "1", "Насос №1 ✓"),
                        "estación ñandú.json,1,Насос №1 ✓"},
        WrittenListCase{"WindowsFolder", "C:\\plant\\", Device("C:\\plant\\sub\\a.json", "1", "x"), "sub\\a.json,1,x"},
        WrittenListCase{"WindowsOtherDrive", "C:\\plant\\", Device("D:\\data\\a.json", "1", "x"),
                        "D:\\data\\a.json,1,x"},
        WrittenListCase{"WindowsShare", "C:\\plant\\", Device("\\\\srv\\share\\a.json", "1", "x"),
                        "\\\\srv\\share\\a.json,1,x"},
        WrittenListCase{"NoFolder", "", Device("a.json", "1", "x"), "a.json,1,x"}),
    [](const auto& p) { return std::string(p.param.name); });

// The old content is replaced, not appended to. The export in the list's folder is written
// relative and reads back as the same absolute path through ReadDeviceList.
TEST(DeviceList, WrittenListReplacesTheFileAndReadsBackFromItsFolder) {
    testing::TempFolder temp;
    const std::string list = temp.Write("plant.csv", "old");
    WriteDeviceList(list, {Device(temp.File("a.json"), "10.0.0.1", "PLC-1"), Device("/elsewhere/b.json", "", "")});
    EXPECT_EQ(testing::ReadBytes(list), "export,ip,name\r\na.json,10.0.0.1,PLC-1\r\n/elsewhere/b.json,,\r\n");
    const auto rows = ReadDeviceList(list);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].exportPath, temp.File("a.json"));
    EXPECT_EQ(rows[1].exportPath, "/elsewhere/b.json");
}

// The parent folder does not exist, and the check after the catch shows the writer creates no
// folder to make the write succeed.
TEST(DeviceList, AListThatCannotBeWrittenFailsAndLeavesNoFile) {
    testing::TempFolder temp;
    const std::string list = temp.File("no-such-folder/plant.csv");
    try {
        WriteDeviceList(list, {Device(temp.File("a.json"), "1", "x")});
        ADD_FAILURE() << "written without failure";
    } catch (const DeviceListError& failure) {
        EXPECT_TRUE(std::string(failure.what()).starts_with("cannot write the device list: ")) << failure.what();
    }
    EXPECT_FALSE(std::filesystem::exists(temp.Path() / "no-such-folder"));
}

#ifndef _WIN32
// ":" and "\\" are ordinary characters of a POSIX file name.
TEST(DeviceList, ANameWithAColonOrBackslashKeepsTheListsFolder) {
    // Each list lies directly in the temp folder, so its exports must resolve there, not to a
    // folder cut at the colon or backslash of the file name.
    testing::TempFolder temp;
    for (const char* name : {"site:1.csv", "site\\1.csv"}) {
        const std::string list = temp.Write(name, "export,ip,name\na.json,1,x\n");
        const auto rows = ReadDeviceList(list);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].exportPath, temp.File("a.json")) << name;
    }
}
#endif

}  // namespace
}  // namespace zorvan

namespace zorvan {
namespace {

// Only the name varies; the export stays fixed and the ip stays empty.
DeviceRow Named(const std::string& name) {
    DeviceRow row;
    row.exportPath = "a.json";
    row.deviceName = name;
    return row;
}

// "rio8-export" at rows 0, 3 and 6 forms one group. "Pump" and "pump" form none. The empty names
// at rows 2 and 4 group under "ZORVAN". Here the group first seen at row 0 comes before the one
// first seen at row 2.
TEST(SharedDeviceNames, EachNameTwoRowsGiveIsWarnedOfOnce) {
    const std::vector<DeviceRow> rows{Named("rio8-export"), Named("Pump"), Named(""),
                                      Named("rio8-export"), Named(""),     Named("pump"),
                                      Named("rio8-export")};
    const auto shared = SharedDeviceNames(rows);
    ASSERT_EQ(shared.size(), 2u) << "letter case tells names apart";
    EXPECT_EQ(shared[0].name, "rio8-export");
    EXPECT_EQ(shared[0].rows, (std::vector<std::size_t>{0, 3, 6}));
    EXPECT_EQ(shared[1].name, "ZORVAN") << "two empty names both convert to the default";
    EXPECT_EQ(shared[1].rows, (std::vector<std::size_t>{2, 4}));
    const std::vector<std::string> lines{"line 2", "line 3", "line 4", "line 5", "line 6", "line 7", "line 8"};
    EXPECT_EQ(SharedDeviceNameWarning(shared[0], lines),
              "lines 2, 5 and 8 name their devices \"rio8-export\": give each device a name of its own");
    const std::vector<std::string> rowNames{"row 1", "row 2"};
    EXPECT_EQ(SharedDeviceNameWarning({"A", {0, 1}}, rowNames),
              "rows 1 and 2 name their devices \"A\": give each device a name of its own");
    // Distinct names produce no groups at all.
    EXPECT_TRUE(SharedDeviceNames({Named("A"), Named("B")}).empty());
}

// The wanted name is returned if no row has it. Otherwise " (n)" is added with the smallest n from
// 2 that no row holds: with (2) and (4) taken, the result is (3). An empty wanted name with no
// rows comes back empty.
TEST(FreeDeviceName, TheNameOrTheFirstNumberedOneNoRowHas) {
    EXPECT_EQ(FreeDeviceName({Named("Pump")}, "rio8-export"), "rio8-export");
    EXPECT_EQ(FreeDeviceName({Named("rio8-export")}, "rio8-export"), "rio8-export (2)");
    EXPECT_EQ(FreeDeviceName({Named("rio8-export"), Named("rio8-export (2)"), Named("rio8-export (4)")}, "rio8-export"),
              "rio8-export (3)");
    EXPECT_EQ(FreeDeviceName({}, ""), "");
}

}  // namespace
}  // namespace zorvan
