/*
 * Exercises WriteFileAtomically and IsExistingFile on real entries in a temporary folder. The
 * write tests check four things: the target's bytes are replaced, no other entry is left behind,
 * permission bits carry over to the new file, and symbolic links survive, including dangling ones
 * whose target gets created. Device files are written into rather than replaced, and a FIFO with
 * no reader fails with ENXIO instead of blocking. The last test checks that only regular files
 * count as existing, with links followed to what they point at.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "conversion/file_system.h"
#include "tests/support/temp_folder.h"

namespace zorvan {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempFolder;

// Walks the folder once. The write tests use this count to prove that no temporary or backup entry
// remains beside the output.
std::size_t EntryCount(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(WriteFileAtomically, ReplacesTheFileAndLeavesNothingElse) {
    TempFolder temp;
    const std::string path = temp.Write("out.JSON", "old");
    WriteFileAtomically(path, "new bytes");
    EXPECT_EQ(ReadBytes(path), "new bytes");
    // A leftover temporary file next to out.JSON would make this 2.
    EXPECT_EQ(EntryCount(temp.Path()), 1u);
}

TEST(WriteFileAtomically, KeepsTheReplacedFilesPermissions) {
    TempFolder temp;
    const std::string path = temp.Write("out.JSON", "old");
    // Sets owner read-write and group read so the test can see whether the write carries these
    // exact bits to the replacing file.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    WriteFileAtomically(path, "new");
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(WriteFileAtomically, WritesThroughALinkAndKeepsIt) {
    TempFolder temp;
    fs::create_directory(temp.Path() / "real");
    const std::string target = temp.Write("real/out.JSON", "old");
    // The relative target resolves against the link's own folder, so the link points at
    // real/out.JSON.
    fs::create_symlink("real/out.JSON", temp.Path() / "link.JSON");
    // real/new.JSON does not exist yet, so this link dangles until the second write creates its
    // target.
    fs::create_symlink(temp.Path() / "real" / "new.JSON", temp.Path() / "dangling.JSON");

    WriteFileAtomically(temp.File("link.JSON"), "through the link");
    // The link itself must still be a link, not a regular file put in its place.
    EXPECT_TRUE(fs::is_symlink(temp.Path() / "link.JSON"));
    EXPECT_EQ(ReadBytes(target), "through the link");

    WriteFileAtomically(temp.File("dangling.JSON"), "created at the target");
    EXPECT_TRUE(fs::is_symlink(temp.Path() / "dangling.JSON"));
    EXPECT_EQ(ReadBytes(temp.File("real/new.JSON")), "created at the target");
    // real/ must hold only out.JSON and new.JSON, so writing beside the link's target left no
    // temporary file there.
    EXPECT_EQ(EntryCount(temp.Path() / "real"), 2u);
}

TEST(WriteFileAtomically, WritesIntoADeviceInsteadOfReplacingIt) {
    // Replacing /dev/null with a new file would turn it into a regular file, so the check below
    // shows the bytes went into the device.
    WriteFileAtomically("/dev/null", "discarded");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST(WriteFileAtomically, APipeWithoutAReaderFailsAtOnce) {
    TempFolder temp;
    const std::string fifo = temp.File("pipe");
    // Nothing ever opens this FIFO for reading, so the test expects the write to fail rather than
    // wait for a reader.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    try {
        WriteFileAtomically(fifo, "x");
        FAIL() << "expected a failure";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), ENXIO);
    }
    // The failed write must leave the FIFO in place, not replace it with a file.
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST(IsExistingFile, CountsOnlyRegularFilesAndFollowsLinks) {
    TempFolder temp;
    const std::string file = temp.Write("a.json", "{}");
    fs::create_symlink(file, temp.Path() / "link.json");
    fs::create_symlink(temp.Path(), temp.Path() / "folder-link");
    // A link to a regular file counts, while the folder, a link to a folder and a missing name do
    // not.
    EXPECT_TRUE(IsExistingFile(file));
    EXPECT_TRUE(IsExistingFile(temp.File("link.json")));
    EXPECT_FALSE(IsExistingFile(temp.Path().string()));
    EXPECT_FALSE(IsExistingFile(temp.File("folder-link")));
    EXPECT_FALSE(IsExistingFile(temp.File("missing.json")));
}

}  // namespace
}  // namespace zorvan
