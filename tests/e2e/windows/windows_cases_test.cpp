// What only a Windows run shows, through the real zorvan-convert.exe: files
// held open by other programs, read-only files, names outside ASCII, long
// paths, both slashes, drive-relative paths, names that differ only in case,
// devices and the user's locale.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/built_programs.h"
#include "tests/support/import_file_frame.h"
#include "tests/support/temp_folder.h"

namespace zorvan {
namespace {

namespace fs = std::filesystem;
using testing::LooksLikeImportFile;
using testing::PathFromUtf8;
using testing::ProgramResult;
using testing::ReadBytes;
using testing::RunOptions;
using testing::RunProgram;
using testing::Snapshot;
using testing::TempFolder;
using testing::Utf8Text;

constexpr std::string_view kNothingWritten =
    "No se ha generado el fichero por no encontrar datos de importación válidos";
const std::string kEarlierFile = "[\r\nthe earlier import file\r\n]\r\n";

std::string Example() { return ReadBytes(ZORVAN_EXAMPLES_DIR "/rio8-export.json"); }

ProgramResult Convert(const std::vector<std::string>& arguments, const std::string& workingDirectory = {}) {
    RunOptions options;
    options.workingDirectory = workingDirectory;
    return RunProgram(testing::ZorvanConvertProgram(), arguments, options);
}

std::wstring Wide(const std::string& utf8) { return PathFromUtf8(utf8).wstring(); }

/// `folder` (absolute) in the form that lifts the MAX_PATH limit of 260 characters.
std::wstring Extended(const fs::path& folder) { return L"\\\\?\\" + folder.wstring(); }

/// Calls `visit` with each entry of `folder` (an extended path) but "." and "..".
void ForEachEntry(const std::wstring& folder, const std::function<void(const WIN32_FIND_DATAW&)>& visit) {
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring_view name = entry.cFileName;
        if (name != L"." && name != L"..") visit(entry);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
}

/// How many entries the absolute `folder` holds; it may be longer than MAX_PATH,
/// which the standard library's folder walk does not handle here.
int EntryCount(const fs::path& folder) {
    int count = 0;
    ForEachEntry(Extended(folder), [&](const WIN32_FIND_DATAW&) { ++count; });
    return count;
}

/// Removes the folder `path` (an extended path) with everything in it.
void RemoveTree(const std::wstring& path) {
    ForEachEntry(path, [&](const WIN32_FIND_DATAW& entry) {
        const std::wstring inner = path + L"\\" + entry.cFileName;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            RemoveTree(inner);
        } else {
            DeleteFileW(inner.c_str());
        }
    });
    RemoveDirectoryW(path.c_str());
}

/// A handle that another program holds on a file while a case runs.
class HeldFile {
public:
    HeldFile(const std::string& path, DWORD access, DWORD sharing)
        : handle_(CreateFileW(Wide(path).c_str(), access, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr)) {
        if (handle_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot hold " + path);
    }
    ~HeldFile() { CloseHandle(handle_); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

private:
    HANDLE handle_;
};

// ---------------------------------------------------------------------------
// Runs that must fail cleanly: a clear message, nothing lost, nothing left.

struct Arranged {
    std::string exportPath;
    std::string outputPath;
    std::shared_ptr<void> keepAlive = {};  // whatever holds a file while the run goes on
};

struct FailureCase {
    std::string name;
    std::function<Arranged(const TempFolder&)> arrange;
    /// The lines of standard error as a pattern; {output} and {export} stand for the paths.
    std::vector<std::string> errorPatterns;
};

std::string Escaped(const std::string& text) {
    return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

Arranged ExampleAndEarlierOutput(const TempFolder& folder) {
    return {folder.Write("export.json", Example()), folder.Write("import.JSON", kEarlierFile)};
}

const std::string kUnableToCreate = "Unable to create file \"\\{output\\}\": .+";

std::vector<FailureCase> FailureCases() {
    return {
        {"ExportHeldOpenWithoutSharing",
         [](const TempFolder& folder) {
             Arranged arranged = ExampleAndEarlierOutput(folder);
             arranged.keepAlive = std::make_shared<HeldFile>(arranged.exportPath, GENERIC_READ | GENERIC_WRITE, 0);
             return arranged;
         },
         {"Error!", ".+", std::string(kNothingWritten)}},
        {"OutputHeldOpenWithoutDeleteSharing",
         [](const TempFolder& folder) {
             Arranged arranged = ExampleAndEarlierOutput(folder);
             arranged.keepAlive =
                 std::make_shared<HeldFile>(arranged.outputPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
             return arranged;
         },
         {kUnableToCreate}},
        {"ReadOnlyOutput",
         [](const TempFolder& folder) {
             Arranged arranged = ExampleAndEarlierOutput(folder);
             SetFileAttributesW(Wide(arranged.outputPath).c_str(), FILE_ATTRIBUTE_READONLY);
             const std::wstring output = Wide(arranged.outputPath);
             // Writable again afterwards, so that the folder can be removed.
             arranged.keepAlive = std::shared_ptr<void>(
                 nullptr, [output](void*) { SetFileAttributesW(output.c_str(), FILE_ATTRIBUTE_NORMAL); });
             return arranged;
         },
         {kUnableToCreate}},
        {"OutputIsAFolder",
         [](const TempFolder& folder) {
             Arranged arranged{folder.Write("export.json", Example()), folder.File("import.JSON")};
             fs::create_directory(PathFromUtf8(arranged.outputPath));
             return arranged;
         },
         {kUnableToCreate}},
        // One file to Windows: the conversion would replace its own export.
        {"OutputDiffersFromTheExportOnlyInCase",
         [](const TempFolder& folder) {
             return Arranged{folder.Write("plant.json", Example()), folder.File("plant.JSON")};
         },
         {"Unable to create file \"\\{output\\}\": the output file is the export itself"}},
        {"ExportIsTheConsoleDevice",
         [](const TempFolder& folder) {
             return Arranged{"CON", folder.File("import.JSON")};
         },
         {"no file at \\{export\\}"}},
        {"ExportIsAReservedName",
         [](const TempFolder& folder) {
             return Arranged{folder.File("aux.json"), folder.File("import.JSON")};
         },
         {"no file at \\{export\\}"}},
    };
}

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class WindowsFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(WindowsFailure, SaysWhatFailedLosesNothingAndLeavesNothing) {
    TempFolder folder;
    const Arranged arranged = GetParam().arrange(folder);
    const auto before = Snapshot(folder.Path());

    const ProgramResult run = Convert({arranged.exportPath, "-o", arranged.outputPath});

    const auto lines = run.ErrorLines();
    ASSERT_EQ(lines.size(), GetParam().errorPatterns.size()) << run.standardError;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string pattern = GetParam().errorPatterns[i];
        pattern = std::regex_replace(pattern, std::regex(R"(\\\{output\\\})"), Escaped(arranged.outputPath));
        pattern = std::regex_replace(pattern, std::regex(R"(\\\{export\\\})"), Escaped(arranged.exportPath));
        EXPECT_TRUE(std::regex_match(lines[i], std::regex(pattern))) << lines[i] << "\ndoes not match\n" << pattern;
    }
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_EQ(Snapshot(folder.Path()), before) << "the earlier file changed or a temporary file was left";
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowsFailure, ::testing::ValuesIn(FailureCases()),
                         [](const auto& testCase) { return testCase.param.name; });

// ---------------------------------------------------------------------------
// Paths that must work.

struct PathCase {
    std::string name;
    std::string folder;  ///< the export's folder under the temporary folder ("" for itself)
    std::string exportName;
    /// How the export path is written on the command line, from its plain form.
    std::function<std::string(const std::string&)> spell = [](const std::string& path) { return path; };
};

std::string ForwardSlashes(const std::string& path) { return std::regex_replace(path, std::regex(R"(\\)"), "/"); }

/// A folder path whose full path passes MAX_PATH (260 characters).
std::string LongFolder() {
    std::string folder;
    for (int level = 0; level < 6; ++level) folder += (level ? "\\" : "") + std::string(50, char('a' + level));
    return folder;
}

std::vector<PathCase> PathCases() {
    return {
        {"Spanish", "año", "exportación.json"},
        {"Chinese", "工厂", "导出.json"},
        {"OutsideTheBasicPlane", "\xF0\x9F\x98\x80", "\xF0\x9F\x93\xA6.json"},
        {"LongerThan260", LongFolder(), "export.json"},
        {"ForwardSlashes", "plant\\site", "export.json", ForwardSlashes},
        {"MixedSlashes", "plant\\site", "export.json",
         [](const std::string& path) { return std::regex_replace(path, std::regex(R"(\\site\\)"), "/site/"); }},
    };
}

void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }

class WindowsPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(WindowsPath, ConvertsToTheGivenAndToTheDefaultName) {
    TempFolder temp;
    const fs::path folder = temp.Path() / PathFromUtf8(GetParam().folder);
    fs::create_directories(folder);
    const std::string exportPath = GetParam().spell(Utf8Text(folder / PathFromUtf8(GetParam().exportName)));
    temp.Write(Utf8Text(fs::relative(folder, temp.Path()) / PathFromUtf8(GetParam().exportName)), Example());

    const std::string given = exportPath.substr(0, exportPath.size() - 5) + "-import.JSON";
    const std::string here = Utf8Text(temp.Path());
    const ProgramResult named = Convert({exportPath, "-o", given}, here);
    ASSERT_EQ(named.exitCode, 0) << named.standardError;
    EXPECT_EQ(named.standardOutput, given + "\n");
    EXPECT_TRUE(LooksLikeImportFile(ReadBytes(given)));

    const ProgramResult byDefault = Convert({exportPath}, here);
    ASSERT_EQ(byDefault.exitCode, 0) << byDefault.standardError;
    const std::string folderPart = exportPath.substr(0, exportPath.find_last_of("\\/") + 1);
    std::smatch written;
    ASSERT_TRUE(std::regex_match(byDefault.standardOutput, written,
                                 std::regex("(" + Escaped(folderPart) + "devicescada[0-9]{12}\\.JSON)\n")))
        << byDefault.standardOutput;
    EXPECT_TRUE(LooksLikeImportFile(ReadBytes(written[1].str())));
    EXPECT_EQ(EntryCount(folder), 3) << "a temporary file was left";
    // Paths past MAX_PATH are beyond what TempFolder removes.
    for (const auto& top : fs::directory_iterator(temp.Path())) RemoveTree(Extended(top.path()));
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowsPath, ::testing::ValuesIn(PathCases()),
                         [](const auto& testCase) { return testCase.param.name; });

// "C:rio8-export.json" is the file in the current folder of drive C:, and its
// output's folder part is "C:" by the naming rule.
TEST(WindowsDriveRelative, NamesTheOutputAfterTheDrive) {
    TempFolder temp;
    ASSERT_TRUE(Utf8Text(temp.Path()).starts_with("C:\\")) << "the temporary folder is not on drive C:";
    temp.Write("rio8-export.json", Example());
    const ProgramResult run = Convert({"C:rio8-export.json", "--ip", "10.0.0.5"}, Utf8Text(temp.Path()));
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    std::smatch written;
    ASSERT_TRUE(std::regex_match(run.standardOutput, written, std::regex("C:(devicescada[0-9]{12}\\.JSON)\n")))
        << run.standardOutput;
    EXPECT_TRUE(LooksLikeImportFile(ReadBytes(temp.File(written[1].str()))));
    EXPECT_EQ(EntryCount(temp.Path()), 2);
}

TEST(WindowsDevices, NulIsWrittenIntoAndNothingIsLeft) {
    TempFolder temp;
    const std::string exportPath = temp.Write("export.json", Example());
    const ProgramResult run = Convert({exportPath, "-o", "NUL"}, Utf8Text(temp.Path()));
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_EQ(run.standardOutput, "NUL\n");
    EXPECT_EQ(Snapshot(temp.Path()), (std::map<std::string, std::string>{{"export.json", Example()}}));
}

// Standard output is binary: the file's CR LF line ends stay as they are.
TEST(WindowsStandardOutput, CarriesTheImportFileByteForByte) {
    TempFolder temp;
    const ProgramResult run = Convert({temp.Write("export.json", Example()), "-o", "-"});
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_TRUE(LooksLikeImportFile(run.standardOutput)) << run.standardOutput.substr(0, 40);
    EXPECT_EQ(std::count(run.standardOutput.begin(), run.standardOutput.end(), '\r'), 3);
    EXPECT_EQ(run.standardOutput.find("\r\r"), std::string::npos);
}

// ---------------------------------------------------------------------------
// The separators come from the user's regional settings. Run once as it is
// (Wine's default user locale, English) and once with ZORVAN_EXPECTED_DECIMAL=","
// under a Spanish (Spain) user locale.
TEST(UserLocale, ReadsAddressesWithTheUsersDecimalSeparator) {
    TempFolder temp;
    const std::string exportPath = temp.Write("export.json", R"({"variables": [{"modbusAddress": "7,5"}]})");
    const ProgramResult run = Convert({exportPath, "-o", "-"});
    const char* expected = std::getenv("ZORVAN_EXPECTED_DECIMAL");
    if (expected != nullptr && std::string(expected) == ",") {
        EXPECT_EQ(run.exitCode, 0) << run.standardError;
        EXPECT_NE(run.standardOutput.find("\"address\": \"8,5\""), std::string::npos) << run.standardOutput;
    } else {
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.ErrorLines().front(), "Error!");
    }
}

}  // namespace
}  // namespace zorvan
