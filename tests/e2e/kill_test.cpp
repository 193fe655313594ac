// A conversion killed with SIGKILL at several points of its run must leave at
// the output path either the earlier file or the complete new one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/support/built_programs.h"
#include "tests/support/temp_folder.h"

namespace zorvan {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing::ReadBytes;
using testing::RunOptions;
using testing::RunProgram;
using testing::StartProgram;
using testing::TempFolder;

constexpr const char* kVariables = "1000000";

/// `bytes` with the random hexadecimal part of every "d_..." and "t_..."
/// identifier blanked, so that two runs of one export compare equal.
std::string WithoutIdentifiers(std::string bytes) {
    constexpr std::size_t kIdLength = 17;  // 8 hex digits, a hyphen, 8 hex digits
    for (std::size_t at = bytes.find('_'); at != std::string::npos; at = bytes.find('_', at + 1)) {
        if (at < 2 || bytes[at - 2] != '"' || (bytes[at - 1] != 'd' && bytes[at - 1] != 't')) continue;
        if (at + kIdLength + 1 >= bytes.size() || bytes[at + kIdLength + 1] != '"') continue;
        std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at + 1), kIdLength, '#');
    }
    return bytes;
}

/// The size of the largest file in `folder` other than `output`: the
/// converter's temporary file while it writes, or -1 when there is none.
std::intmax_t TemporaryFileSize(const fs::path& folder, const fs::path& output) {
    std::intmax_t largest = -1;
    std::error_code error;  // a temporary file may vanish while we look
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.path() == output) continue;
        const auto size = entry.file_size(error);
        if (!error) largest = std::max(largest, static_cast<std::intmax_t>(size));
    }
    return largest;
}

/// The device, inode and size of the file at `path`: a rename over it or a
/// write into it changes them.
std::tuple<dev_t, ino_t, off_t> FileIdentity(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {0, 0, -1};
    return {info.st_dev, info.st_ino, info.st_size};
}

/// A moment of the run at which the converter is killed.
struct KillPoint {
    std::string name;
    /// Given the time since the start, the temporary file's size (-1 for
    /// none) and whether the output path changed (another file, or another
    /// size), says whether the moment has come.
    std::function<bool(Clock::duration, std::intmax_t, bool)> reached;
};

TEST(KilledConversion, LeavesTheEarlierOrTheCompleteNewFile) {
    const std::string generator = testing::ExportGeneratorProgram();
    const std::string converter = testing::ZorvanConvertProgram();

    TempFolder inputs, outputs;
    const std::string bigExport = inputs.File("big-export.json");
    ASSERT_EQ(RunProgram(generator, {kVariables, bigExport}).exitCode, 0);

    // The earlier file: a good conversion of the small example.
    const std::string output = outputs.File("import.JSON");
    ASSERT_EQ(RunProgram(converter, {ZORVAN_EXAMPLES_DIR "/rio8-export.json", "-o", output}).exitCode, 0);
    const std::string earlier = ReadBytes(output);

    // The complete new file, and how long a whole run takes here.
    const std::string reference = inputs.File("reference.JSON");
    const auto started = Clock::now();
    ASSERT_EQ(RunProgram(converter, {bigExport, "-o", reference}).exitCode, 0);
    const Clock::duration whole = Clock::now() - started;
    const std::string complete = WithoutIdentifiers(ReadBytes(reference));
    fs::remove(reference);
    const auto completeSize = static_cast<std::intmax_t>(complete.size());

    const auto after = [whole](double share) {
        return [limit = std::chrono::duration_cast<Clock::duration>(whole * share)](
                   Clock::duration elapsed, std::intmax_t, bool) { return elapsed >= limit; };
    };
    const auto temporaryHolds = [](std::intmax_t bytes) {
        return [bytes](Clock::duration, std::intmax_t size, bool) { return size >= bytes; };
    };
    const std::vector<KillPoint> points{
        // Moments of the run by time, whatever the converter does then ...
        {"at a quarter of a run", after(0.25)},
        {"at half a run", after(0.5)},
        {"at three quarters of a run", after(0.75)},
        {"at nine tenths of a run", after(0.9)},
        // ... and by what it has done to the folder.
        {"when the temporary file appears", temporaryHolds(0)},
        {"with the temporary file half written", temporaryHolds(completeSize / 2)},
        {"with the temporary file complete", temporaryHolds(completeSize)},
        {"as soon as the output path changes",
         [](Clock::duration, std::intmax_t, bool outputChanged) { return outputChanged; }},
    };

    // The converter's standard output is stalled: once it has renamed the new
    // file into place it blocks printing the path, so that a point after the
    // rename still finds it running and the kill lands on a live run.
    RunOptions stalled;
    stalled.stallStandardOutput = true;
    int keptEarlier = 0, replaced = 0, killedLive = 0, killedLiveBeforeRename = 0, killedLiveAfterRename = 0;
    for (const auto& point : points) {
        SCOPED_TRACE(point.name);
        bool killedWhileRunning = false;
        {
            const auto earlierFile = FileIdentity(output);
            auto run = StartProgram(converter, {bigExport, "-o", output}, stalled);
            const auto begun = Clock::now();
            while (!point.reached(Clock::now() - begun, TemporaryFileSize(outputs.Path(), output),
                                  FileIdentity(output) != earlierFile) &&
                   run.Running()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            run.Signal(SIGKILL);
            // A run that had already ended exits with its own status; only a
            // live one dies of the signal.
            killedWhileRunning = run.Wait().exitCode == 128 + SIGKILL;
        }
        killedLive += killedWhileRunning;
        const std::string left = ReadBytes(output);
        if (left == earlier) {
            ++keptEarlier;
            killedLiveBeforeRename += killedWhileRunning;
        } else if (left.size() == complete.size() && WithoutIdentifiers(left) == complete) {
            ++replaced;
            killedLiveAfterRename += killedWhileRunning;
        } else {
            ADD_FAILURE() << "the output path holds neither the earlier nor the complete new file (" << left.size()
                          << " bytes)";
        }
        // Start the next round from the earlier file, without what the killed run left.
        for (const auto& entry : fs::directory_iterator(outputs.Path())) fs::remove(entry.path());
        outputs.Write("import.JSON", earlier);
    }
    std::cout << points.size() << " kills of a " << kVariables << "-variable conversion ("
              << std::chrono::duration_cast<std::chrono::milliseconds>(whole).count() << " ms a run), " << killedLive
              << " of a live run: earlier file kept " << keptEarlier << " times, complete new file " << replaced
              << " times\n";
    EXPECT_GT(2 * killedLive, static_cast<int>(points.size())) << "most kills must land on a running conversion";
    EXPECT_GE(killedLiveBeforeRename, 1) << "no kill of a live run before the rename";
    EXPECT_GE(killedLiveAfterRename, 1) << "no kill of a live run after the rename";
}

}  // namespace
}  // namespace zorvan
