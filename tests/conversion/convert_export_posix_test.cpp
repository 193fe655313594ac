// Failures of the save and the reload that only a POSIX system can bring
// about on purpose: file permissions that hold for root, a process without
// random bytes, and a symbolic link to the export as the output.
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <string>

#include "conversion/convert_export.h"
#include "tests/support/recording_report.h"
#include "tests/support/temp_folder.h"

namespace zorvan {
namespace {

using testing::RecordingReport;
using testing::ScriptedConversion;
using testing::TempFolder;

/// Gives up root for the unprivileged user "nobody", so that file permissions
/// hold for this process; does nothing when it is not root. Ends the process
/// when it cannot.
void StopBeingRoot() {
    if (::geteuid() != 0) return;
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr || ::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
        ::setuid(nobody->pw_uid) != 0) {
        std::fputs("cannot give up root", stderr);
        std::_Exit(2);
    }
}

/// Ends the process with 0 when `failure`'s text is `expected`, else with 1;
/// the text goes to standard error either way.
[[noreturn]] void ExitMatching(const std::exception& failure, const std::string& expected) {
    std::fputs(failure.what(), stderr);
    std::_Exit(failure.what() == expected ? 0 : 1);
}

TEST(ConvertExport, UnreadableFileAtTheOutputPathReachesTheExceptionReport) {
    TempFolder folder;
    const ConversionInputs inputs{folder.Write("export.json", "{\"variables\": []}"), "192.168.1.50", "",
                                  folder.Write("out.JSON", "x")};
    ASSERT_EQ(::chmod(inputs.outputPath.c_str(), 0), 0);
    // Root reads any file: the run goes to a child that gives up root first,
    // and the folder and the export are opened to it.
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);
    const std::string expected = "Unable to open file \"" + inputs.outputPath + "\": Permission denied";
    EXPECT_EXIT(
        {
            StopBeingRoot();
            ScriptedConversion scripted;
            try {
                scripted.Convert(inputs);
            } catch (const ConversionError& e) {
                ExitMatching(e, expected);
            }
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

/// Makes every later getrandom call of this process fail with EPERM.
void ForbidRandomBytes() {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_getrandom, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
        std::fputs("cannot install the seccomp filter", stderr);
        std::_Exit(2);
    }
}

TEST(ConvertExport, NoRandomNameForTheTemporaryFileIsAFailedWrite) {
    TempFolder folder;
    const std::string path = folder.File("out.JSON");
    const std::string expected = "Unable to create file \"" + path + "\": the system random number generator failed";
    EXPECT_EXIT(
        {
            ForbidRandomBytes();
            // Use up the random bytes fetched before, so that the save must fetch more.
            for (int i = 0; i < 1000; ++i) {
                try {
                    MakeShortId();
                } catch (const std::runtime_error&) {
                    break;
                }
            }
            RecordingReport report;
            try {
                report.WriteOutput(path, "[\r\n]\r\n");
            } catch (const ConversionError& e) {
                ExitMatching(e, expected);
            }
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

TEST(ConvertExport, AnOutputThatLinksToTheExportWritesNothingAndLeavesTheExport) {
    TempFolder folder;
    const std::string exportBytes = "{\"variables\": [{\"variable\": \"a\"}]}";
    const ConversionInputs inputs{folder.Write("export.json", exportBytes), "192.168.1.50", "",
                                  folder.File("out.JSON")};
    std::filesystem::create_symlink("export.json", inputs.outputPath);
    ScriptedConversion scripted;
    try {
        scripted.Convert(inputs);
        ADD_FAILURE() << "expected a ConversionError";
    } catch (const ConversionError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Unable to create file \"" + inputs.outputPath + "\": the output file is the export itself");
    }
    EXPECT_EQ(testing::ReadBytes(inputs.exportPath), exportBytes);
    EXPECT_TRUE(std::filesystem::is_symlink(inputs.outputPath));
}

}  // namespace
}  // namespace zorvan
