// Hostile exports and write faults, each run through the real zorvan-convert
// binary: its messages, its exit code and the files it leaves behind.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/built_programs.h"
#include "tests/support/import_file_frame.h"
#include "tests/support/system_error_text.h"
#include "tests/support/temp_folder.h"

namespace zorvan {
namespace {

namespace fs = std::filesystem;
using testing::LooksLikeImportFile;
using testing::ProgramResult;
using testing::ReadBytes;
using testing::RunOptions;
using testing::RunProgram;
using testing::Snapshot;
using testing::TempFolder;
using testing::ZorvanConvertProgram;

// The last standard error line of every failed load. It says that no import file was generated for
// want of valid import data.
constexpr std::string_view kNothingWritten =
    "No se ha generado el fichero por no encontrar datos de importación válidos";
constexpr std::string_view kAnyLine = "*";  // in expected lines: the failure's English detail
// Framed like an import file, so each test can tell whether a run replaced it or left it alone.
constexpr std::string_view kEarlierFile = "[\r\nthe earlier import file\r\n]\r\n";

// The macro is a string literal, so the folder and the file name join at compile time.
std::string Example() { return ReadBytes(ZORVAN_EXAMPLES_DIR "/rio8-export.json"); }

/// An export with one variable whose members are `members` (JSON text).
std::string OneVariable(std::string_view members) {
    // Adds a fixed modbusSlave member at the root, so only the variable's members differ between
    // cases.
    return std::string(R"({"modbusSlave":"5","variables":[{)") + std::string(members) + "}]}";
}

/// An export whose containers nest `depth` deep: root, "variables", the
/// variable object and arrays inside one of its members.
std::string Nested(std::size_t depth) {
    // The root, "variables" and the variable object account for three levels, so Nested(1000) puts
    // 997 brackets inside "nest". Depth must be at least 3, or the unsigned subtraction wraps
    // around.
    const std::size_t arrays = depth - 3;
    return OneVariable(R"("variable":"Deep","nest":)" + std::string(arrays, '[') + std::string(arrays, ']'));
}

/// A variable object with `count` members besides its name, named `name(i)`.
std::string WideVariable(std::size_t count, const std::function<std::string(std::size_t)>& name) {
    std::string members = R"("variable":"Wide")";
    // Member i is written as name(i) with the value "i", for example "m0":"0", "m1":"1" and so on.
    for (std::size_t i = 0; i < count; ++i) members += ",\"" + name(i) + "\":\"" + std::to_string(i) + "\"";
    return OneVariable(members);
}

/// `text` (ASCII) as UTF-16 little-endian, optionally after its byte-order mark.
std::string Utf16(std::string_view text, bool withMark) {
    // Each ASCII byte is followed by a zero byte, which is how UTF-16 little-endian stores
    // characters below 128.
    std::string wide = withMark ? "\xFF\xFE" : "";
    for (char c : text) {
        wide += c;
        wide += '\0';
    }
    return wide;
}

void ExpectLines(const std::vector<std::string>& actual, const std::vector<std::string>& expected) {
    // The line count is compared first, as an ASSERT, so the loop below never indexes past the end
    // of either list.
    ASSERT_EQ(actual.size(), expected.size()) << "standard error:\n" << ::testing::PrintToString(actual);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] != kAnyLine) {
            EXPECT_EQ(actual[i], expected[i]) << "line " << i;
        }
    }
}

// ---------------------------------------------------------------------------
// Exports that are not what they should be.

/// Where a case's export is: a file with these bytes, or something else.
using ExportMaker = std::function<std::string(const TempFolder&)>;

// The bytes are only computed when a case runs, so large exports such as the 50 MB string are not
// built while the table is being made.
ExportMaker FileHolding(std::function<std::string()> bytes) {
    return [bytes](const TempFolder& folder) { return folder.Write("export.json", bytes()); };
}
ExportMaker FileHolding(std::string bytes) {
    return FileHolding([bytes] { return bytes; });
}

struct InputCase {
    std::string name;
    ExportMaker exportAt;
    /// Expected lines on standard error; "{export}" stands for the export path.
    std::vector<std::string> errorLines;
    bool written = false;  // exit 0 and a new import file, else exit 1 and the earlier file kept
    // Text that must appear in the written file; left empty, it is not checked.
    std::string outputContains = {};
    // The smallest size the written file may have, used to show that a 50 MB name was not cut
    // short.
    std::size_t minOutputSize = 0;
};

// Three lines: an error heading, the failure's detail in English, whatever it says, and the
// nothing-written message.
const std::vector<std::string> kLoadFailed{"Error!", std::string(kAnyLine), std::string(kNothingWritten)};
const std::vector<std::string> kNoExportFile{"no file at {export}"};

// Each case says where its export comes from, what must appear on standard error, and whether an
// import file is written.
std::vector<InputCase> InputCases() {
    // Several boundaries meet in this table. A byte-order mark, UTF-16 text, raw NUL bytes,
    // invalid or overlong UTF-8 and lone surrogates all fail to load. Nesting 1000 deep loads,
    // while 1001 fails. When "dataType" is repeated 200,000 times, the last value wins, so the
    // type is "199999". An escaped NUL is written back still escaped. Numbers out of range in
    // ignored members do not stop the conversion. A folder, FIFO, /dev/zero or a missing path is
    // each reported as no file.
    return {
        {"EmptyFile", FileHolding(""), kLoadFailed},
        {"OnlyWhitespace", FileHolding(" \t\r\n \n"), kLoadFailed},
        {"Utf8ByteOrderMark", FileHolding([] { return "\xEF\xBB\xBF" + Example(); }), kLoadFailed},
        {"Utf16WithMark", FileHolding([] { return Utf16(Example(), true); }), kLoadFailed},
        {"Utf16WithoutMark", FileHolding([] { return Utf16(Example(), false); }), kLoadFailed},
        {"TruncatedJson", FileHolding([] { return Example().substr(0, Example().size() / 2); }), kLoadFailed},
        {"TrailingGarbage", FileHolding([] { return Example() + "\n}x"; }), kLoadFailed},
        {"Nesting1000Loads", FileHolding([] { return Nested(1000); }), {}, true, R"("name": "Deep")"},
        {"Nesting1001Fails", FileHolding([] { return Nested(1001); }), kLoadFailed},
        {"FiftyMegabyteString",
         FileHolding([] { return OneVariable(R"("variable":")" + std::string(50'000'000, 'n') + "\""); }),
         {},
         true,
         "",
         50'000'000},
        {"TwoHundredThousandMembers",
         FileHolding([] { return WideVariable(200'000, [](std::size_t i) { return "m" + std::to_string(i); }); }),
         {},
         true,
         R"("name": "Wide")"},
        {"TwoHundredThousandRepeatsOfOneName",
         FileHolding([] { return WideVariable(200'000, [](std::size_t) { return std::string("dataType"); }); }),
         {},
         true,
         R"("type": "199999")"},
        {"InvalidUtf8", FileHolding(OneVariable("\"variable\":\"bad \xC3\x28 byte\"")), kLoadFailed},
        {"OverlongUtf8", FileHolding(OneVariable("\"variable\":\"slash \xC0\xAF\"")), kLoadFailed},
        {"LoneHighSurrogate", FileHolding(OneVariable(R"("variable":"\ud800")")), kLoadFailed},
        {"LoneLowSurrogate", FileHolding(OneVariable(R"("variable":"\udc00x")")), kLoadFailed},
        {"SurrogatePairIsOneCharacter",
         FileHolding(OneVariable(R"("variable":"\ud83d\ude00")")),
         {},
         true,
         "\"name\": \"\xF0\x9F\x98\x80\""},
        {"NulByteInString", FileHolding(OneVariable(std::string("\"variable\":\"A\0B\"", 15))), kLoadFailed},
        {"NulByteAfterRoot", FileHolding([] { return Example() + std::string(1, '\0'); }), kLoadFailed},
        {"EscapedNulIsWrittenEscaped",
         FileHolding(OneVariable(R"("variable":"A\u0000B")")),
         {},
         true,
         R"("name": "A\u0000B")"},
        // Valid JSON that simdjson cannot hold, in members the conversion ignores.
        {"NumberAboveDoubleRange",
         FileHolding(OneVariable(R"("variable":"A","gain":1e400)")),
         {},
         true,
         R"("name": "A")"},
        {"NumberBelowDoubleRange",
         FileHolding(OneVariable(R"("variable":"A","gain":-1e400)")),
         {},
         true,
         R"("name": "A")"},
        {"IntegerBeyond64Bits",
         FileHolding(OneVariable(R"("variable":"A","serial":123456789012345678901234567890)")),
         {},
         true,
         R"("name": "A")"},
        {"ExportIsAFolder",
         [](const TempFolder& folder) {
             // A folder stands where the export file should be.
             fs::create_directory(folder.File("export.json"));
             return folder.File("export.json");
         },
         kNoExportFile},
#ifndef _WIN32
        {"ExportIsAFifo",
         [](const TempFolder& folder) {
             const std::string path = folder.File("export.json");
             // Turns a failed mkfifo into an exception, so the case errors out instead of running
             // against a path that does not exist.
             if (::mkfifo(path.c_str(), 0600) != 0) throw std::system_error(errno, std::generic_category());
             return path;
         },
         kNoExportFile},
        {"ExportIsDevZero", [](const TempFolder&) { return std::string("/dev/zero"); }, kNoExportFile},
#endif
        {"ExportDoesNotExist", [](const TempFolder& folder) { return folder.File("missing.json"); }, kNoExportFile},
#ifndef _WIN32
        {"ExportIsALinkToAFile",
         [](const TempFolder& folder) {
             // The export is a link to a real copy of the example, so the conversion must follow
             // it and write the example's tags.
             fs::create_symlink(folder.Write("real.json", Example()), folder.File("export.json"));
             return folder.File("export.json");
         },
         {},
         true,
         R"("name": "TankLevel")"},
#endif
    };
}

/// Names the case in test output instead of dumping its bytes.
void PrintTo(const InputCase& c, std::ostream* out) { *out << c.name; }

class BadInput : public ::testing::TestWithParam<InputCase> {};

// Builds the export, seeds import.JSON with the earlier bytes and snapshots the folder. It then
// runs the converter and checks standard error, the exit code and standard output. On failure the
// folder must be unchanged. On success, the only change allowed is the new bytes in import.JSON.
TEST_P(BadInput, ReportsItAndKeepsTheEarlierFile) {
    const InputCase& c = GetParam();
    TempFolder folder;
    const std::string exportPath = c.exportAt(folder);
    const std::string output = folder.Write("import.JSON", kEarlierFile);
    // The snapshot maps each entry's name to its contents, as the indexing by "import.JSON" below
    // shows.
    const auto before = Snapshot(folder.Path());

    const ProgramResult run = RunProgram(ZorvanConvertProgram(), {exportPath, "-o", output});

    std::vector<std::string> expected = c.errorLines;
    for (auto& line : expected) {
        // Only the first "{export}" in a line is replaced; 8 is the placeholder's length.
        if (const auto at = line.find("{export}"); at != std::string::npos) line.replace(at, 8, exportPath);
    }
    ExpectLines(run.ErrorLines(), expected);
    EXPECT_EQ(run.exitCode, c.written ? 0 : 1);
    // A successful run prints the output path and a newline, and nothing else, on standard output.
    EXPECT_EQ(run.standardOutput, c.written ? output + "\n" : "");

    auto after = Snapshot(folder.Path());
    if (!c.written) {
        EXPECT_EQ(after, before) << "a run that wrote nothing changed the folder";
        return;
    }
    const std::string written = after["import.JSON"];
    EXPECT_TRUE(LooksLikeImportFile(written));
    if (!c.outputContains.empty()) {
        EXPECT_NE(written.find(c.outputContains), std::string::npos) << "missing: " << c.outputContains;
    }
    EXPECT_GE(written.size(), c.minOutputSize);
    // Puts the earlier bytes back into the later snapshot, so the comparison below checks only
    // that no other entry was added or changed.
    after["import.JSON"] = kEarlierFile;
    EXPECT_EQ(after, before) << "the run left something beside the import file";
}

INSTANTIATE_TEST_SUITE_P(Exports, BadInput, ::testing::ValuesIn(InputCases()),
                         [](const auto& testCase) { return testCase.param.name; });

// ---------------------------------------------------------------------------
// Faults while writing the import file.

/// How a write-fault case runs the converter.
struct WriteSetup {
    std::string output;                   // the output path given to the converter
    std::vector<std::string> runAs = {};  // a program and its arguments that run the converter, or empty
    // Passed through as the child's file size limit; -1 sets no limit.
    long fileSizeLimit = -1;
    std::string skipReason = {};  // non-empty when the fault cannot be arranged here
};

struct WriteFaultCase {
    std::string name;
    // Arranges the fault inside the case's folder and says how the converter must be run to meet
    // it.
    std::function<WriteSetup(const TempFolder&)> arrange;
    std::errc error;   // the system error the message must tell
    int windowsError;  // the same on Windows
};

#ifndef _WIN32
/// Runs a program as the unprivileged user, when this process is root and can
/// drop its privileges for the child; `folder` is opened up for reading.
WriteSetup AsUserWhoCannotWrite(const TempFolder& folder, std::string output) {
    // Without root the folder's permission bits already deny the write. Root ignores those bits,
    // so it has to drop to an unprivileged user instead.
    if (::geteuid() != 0) return {std::move(output)};
    if (!fs::exists("/usr/bin/setpriv")) {
        return {std::move(output), {}, -1, "running as root without setpriv: a read-only folder cannot be tested"};
    }
    // The unprivileged user must still be able to enter the folder and read the export, so read
    // and search are added for group and others.
    fs::permissions(folder.Path(),
                    fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    // The child runs as nobody and nogroup with its supplementary groups cleared, so it holds no
    // write access to the locked folder.
    return {std::move(output), {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"}};
}

#endif

std::vector<WriteFaultCase> WriteFaultCases() {
    return {
        {"OutputInMissingFolder",
         [](const TempFolder& folder) { return WriteSetup{folder.File("missing/import.JSON")}; },
         std::errc::no_such_file_or_directory, testing::kWindowsPathNotFound},
#ifndef _WIN32
        {"OutputInReadOnlyFolder",
         [](const TempFolder& folder) {
             // The earlier file is made before the folder is locked. Afterwards the folder allows
             // reading and search for everyone but writing for no one, so no entry in it can be
             // created or renamed.
             fs::create_directory(folder.File("locked"));
             const std::string output = folder.Write("locked/import.JSON", kEarlierFile);
             fs::permissions(folder.File("locked"), fs::perms::owner_read | fs::perms::owner_exec |
                                                        fs::perms::group_read | fs::perms::group_exec |
                                                        fs::perms::others_read | fs::perms::others_exec);
             return AsUserWhoCannotWrite(folder, output);
         },
         std::errc::permission_denied, testing::kWindowsAccessDenied},
#endif
        {"OutputNamesAFolder",
         [](const TempFolder& folder) {
             fs::create_directory(folder.File("import.JSON"));
             // The file inside the folder must still be there after the failed run, as the
             // snapshot comparison checks.
             folder.Write("import.JSON/inside.txt", "kept");
             return WriteSetup{folder.File("import.JSON")};
         },
         std::errc::is_a_directory, testing::kWindowsAccessDenied},
#ifndef _WIN32
        {"OutputFailsMidWrite",
         [](const TempFolder& folder) {
             // A small file size limit stops the write partway with file_too_large. This case only
             // exists off Windows, so its Windows code is 0.
             return WriteSetup{folder.Write("import.JSON", kEarlierFile), {}, 300};
         },
         std::errc::file_too_large, 0},
#endif
    };
}

void PrintTo(const WriteFaultCase& c, std::ostream* out) { *out << c.name; }

class WriteFault : public ::testing::TestWithParam<WriteFaultCase> {};

// Copies the example export into the folder and arranges the fault, skipping the case if the fault
// cannot be set up. It then snapshots the folder and runs the converter, possibly through a
// wrapper program. The run must print exactly one error line, exit 1 and leave the folder as it
// was.
TEST_P(WriteFault, FailsAndLeavesTheEarlierFileAsItWas) {
    const WriteFaultCase& c = GetParam();
    TempFolder folder;
    const std::string exportPath = folder.Write("export.json", Example());
    const WriteSetup setup = c.arrange(folder);
    // The skip comes before the snapshot and the run, so a fault that cannot be arranged here does
    // not count as a failure.
    if (!setup.skipReason.empty()) GTEST_SKIP() << setup.skipReason;
    const auto before = Snapshot(folder.Path());

    // The command is the wrapper's arguments, then the converter and its arguments. The first
    // element becomes the program to run and the rest its arguments, so with no wrapper the
    // converter runs directly.
    std::vector<std::string> command = setup.runAs;
    command.push_back(ZorvanConvertProgram());
    command.insert(command.end(), {exportPath, "-o", setup.output});
    const std::string program = command.front();
    command.erase(command.begin());
    RunOptions options;
    options.fileSizeLimit = setup.fileSizeLimit;
    const ProgramResult run = RunProgram(program, command, options);

    // The expected reason text is built from the portable error code, or from the Windows code
    // when running on Windows.
    const std::string reason = testing::SystemErrorText(c.error, c.windowsError);
    ExpectLines(run.ErrorLines(), {"Unable to create file \"" + setup.output + "\": " + reason});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.standardOutput, "");
    // An unchanged snapshot shows that the earlier file kept its bytes and that no temporary file
    // was left beside it.
    EXPECT_EQ(Snapshot(folder.Path()), before) << "the earlier file changed or a temporary file was left";
}

INSTANTIATE_TEST_SUITE_P(Output, WriteFault, ::testing::ValuesIn(WriteFaultCases()),
                         [](const auto& testCase) { return testCase.param.name; });

}  // namespace
}  // namespace zorvan
