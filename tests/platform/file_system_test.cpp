// Tests saving files atomically, reading them whole and telling which paths are files.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/file_system.h"
#include "tests/support/temp_folder.h"

namespace zorvan {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempFolder;

// Counts the folder's entries without going into subfolders. The write tests use it to show that
// no temporary file is left beside the target.
std::size_t EntryCount(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// After replacing an existing file, the folder must hold that one file only, with the new content.
TEST(WriteFileAtomically, ReplacesTheFileAndLeavesNothingElse) {
    TempFolder temp;
    const std::string path = temp.Write("out.JSON", "old");
    WriteFileAtomically(path, "new bytes");
    EXPECT_EQ(ReadBytes(path), "new bytes");
    EXPECT_EQ(EntryCount(temp.Path()), 1u);
}

#ifndef _WIN32
// Sets an unusual mode on the old file and expects the replacement to carry the same permissions.
TEST(WriteFileAtomically, KeepsTheReplacedFilesPermissions) {
    TempFolder temp;
    const std::string path = temp.Write("out.JSON", "old");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    WriteFileAtomically(path, "new");
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// Masks st_mode to the permission bits plus set-user-ID, set-group-ID and sticky, dropping the
// file-type bits so modes compare directly.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

// A 0600 file must not become readable by others when it is replaced. A file that did not exist
// before gets the mode a plain create would give.
TEST(WriteFileAtomically, APrivateFileStaysPrivateAndANewFileGetsTheUsualMode) {
    TempFolder temp;
    const std::string secret = temp.Write("secret.JSON", "old");
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    WriteFileAtomically(secret, "new");
    EXPECT_EQ(ModeOf(secret), 0600u);

    // The umask can only be read by setting it, so the value is set here and restored on the next
    // line. A new file is then expected to get 0666 with the umask bits cleared, for example 0644
    // under umask 022.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    const std::string fresh = temp.File("fresh.JSON");
    WriteFileAtomically(fresh, "new");
    EXPECT_EQ(ModeOf(fresh), 0666u & ~mask);
}

// chown to another user needs root, so the test skips otherwise. It checks that owner, group and a
// set-user-ID bit all survive the replacement.
TEST(WriteFileAtomically, KeepsTheReplacedFilesOwnerAndGroupWherePermitted) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    TempFolder temp;
    const std::string path = temp.Write("out.JSON", "old");
    constexpr uid_t kOtherUser = 65534;  // nobody
    constexpr gid_t kOtherGroup = 65534;
    ASSERT_EQ(::chown(path.c_str(), kOtherUser, kOtherGroup), 0);
    ASSERT_EQ(::chmod(path.c_str(), 04750), 0);  // the set-user-ID bit must survive the change of owner
    WriteFileAtomically(path, "new");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kOtherUser);
    EXPECT_EQ(info.st_gid, kOtherGroup);
    EXPECT_EQ(info.st_mode & 07777, 04750u);
    EXPECT_EQ(ReadBytes(path), "new");
}

// The error is built directly rather than provoked. Its message must say the new file is already
// in place and also include the system's text for the underlying error code.
TEST(WriteFileAtomically, AFailedFolderFlushSaysTheFileIsInPlace) {
    const std::system_error failure(EIO, FolderFlushCategory());
    EXPECT_NE(failure.code().message().find("the new file is in place"), std::string::npos);
    EXPECT_NE(failure.code().message().find(std::generic_category().message(EIO)), std::string::npos);
}

// Writing through a link must change the link's target and leave the link itself a link. A
// dangling link gets its file created at the target. Afterwards the target folder holds exactly
// out.JSON and new.JSON.
TEST(WriteFileAtomically, WritesThroughALinkAndKeepsIt) {
    TempFolder temp;
    fs::create_directory(temp.Path() / "real");
    const std::string target = temp.Write("real/out.JSON", "old");
    // The link's target is relative, so it resolves against the folder the link sits in.
    fs::create_symlink("real/out.JSON", temp.Path() / "link.JSON");
    fs::create_symlink(temp.Path() / "real" / "new.JSON", temp.Path() / "dangling.JSON");

    WriteFileAtomically(temp.File("link.JSON"), "through the link");
    EXPECT_TRUE(fs::is_symlink(temp.Path() / "link.JSON"));
    EXPECT_EQ(ReadBytes(target), "through the link");

    WriteFileAtomically(temp.File("dangling.JSON"), "created at the target");
    EXPECT_TRUE(fs::is_symlink(temp.Path() / "dangling.JSON"));
    EXPECT_EQ(ReadBytes(temp.File("real/new.JSON")), "created at the target");
    EXPECT_EQ(EntryCount(temp.Path() / "real"), 2u);
}

// A character device is written into, not replaced by a regular file; /dev/null must still be a
// character device afterwards.
TEST(WriteFileAtomically, WritesIntoADeviceInsteadOfReplacingIt) {
    WriteFileAtomically("/dev/null", "discarded");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// Opening a FIFO for writing without blocking fails with ENXIO when no reader has it open. The
// write must therefore fail at once instead of hanging, and the FIFO must stay in place.
TEST(WriteFileAtomically, APipeWithoutAReaderFailsAtOnce) {
    TempFolder temp;
    const std::string fifo = temp.File("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    try {
        WriteFileAtomically(fifo, "x");
        FAIL() << "expected a failure";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), ENXIO);
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
}

#endif

// On Windows the file is opened without sharing: the window's background
// check and its Convert, reading the same export at once, must not refuse
// each other as they refuse another program.
TEST(ReadRegularFile, ReadersInOneProgramNeverRefuseEachOther) {
    // Four threads each read the same 64 KiB file 200 times. A wrong content or a thrown
    // system_error counts as a failure, and the total must be zero.
    TempFolder temp;
    const std::string content(64 * 1024, 'x');
    const std::string file = temp.Write("export.json", content);
    // Atomic because all reader threads increment it at once.
    std::atomic<int> failures{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r) {
        readers.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                try {
                    if (ReadRegularFile(file) != content) ++failures;
                } catch (const std::system_error&) {
                    ++failures;
                }
            }
        });
    }
    for (auto& reader : readers) reader.join();
    EXPECT_EQ(failures.load(), 0);
}

#ifndef _WIN32
// Only regular files count, reached directly or through a link. A folder, a link to a folder and a
// missing path all give false.
TEST(IsExistingFile, CountsOnlyRegularFilesAndFollowsLinks) {
    TempFolder temp;
    const std::string file = temp.Write("a.json", "{}");
    fs::create_symlink(file, temp.Path() / "link.json");
    fs::create_symlink(temp.Path(), temp.Path() / "folder-link");
    EXPECT_TRUE(IsExistingFile(file));
    EXPECT_TRUE(IsExistingFile(temp.File("link.json")));
    EXPECT_FALSE(IsExistingFile(temp.Path().string()));
    EXPECT_FALSE(IsExistingFile(temp.File("folder-link")));
    EXPECT_FALSE(IsExistingFile(temp.File("missing.json")));
}
#endif

}  // namespace
}  // namespace zorvan
