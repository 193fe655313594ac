// The real ZorvanConvert.exe started with an export on its command line, as
// Explorer's "Open With" starts it, on a real (Xvfb) screen under Wine: the
// export is picked, so that a click on Convert writes the import file beside it.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/support/built_programs.h"
#include "tests/support/import_file_frame.h"
#include "tests/support/temp_folder.h"

namespace zorvan {
namespace {

namespace fs = std::filesystem;
using testing::PathFromUtf8;
using testing::ReadBytes;
using testing::TempFolder;
using testing::Utf8Text;

/// Asks `done` every 100 ms for up to `seconds`; whether it said yes.
bool WaitFor(const std::function<bool()>& done, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

/// The window's program, started as Explorer starts it for "Open With": no
/// pipes, the export as its one argument. Ended when the object goes.
class StartedWindow {
public:
    explicit StartedWindow(const std::string& exportPath) {
        std::wstring commandLine = L"\"" + PathFromUtf8(testing::ZorvanConvertWindowProgram()).wstring() + L"\" \"" +
                                   PathFromUtf8(exportPath).wstring() + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &process_)) {
            throw std::runtime_error("cannot start ZorvanConvert.exe: " + std::to_string(GetLastError()));
        }
    }
    ~StartedWindow() {
        TerminateProcess(process_.hProcess, 0);
        WaitForSingleObject(process_.hProcess, 10000);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }
    StartedWindow(const StartedWindow&) = delete;
    StartedWindow& operator=(const StartedWindow&) = delete;

private:
    PROCESS_INFORMATION process_{};
};

/// The import file the window wrote into `folder`, or empty.
std::string WrittenImportFile(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = Utf8Text(entry.path().filename());
        if (name.starts_with("devicescada") && name.ends_with(".JSON")) return Utf8Text(entry.path());
    }
    return {};
}

TEST(OpenWith, TheExportOnTheCommandLineIsPickedAndConverted) {
    TempFolder folder;
    const std::string exportPath =
        folder.Write("exportación año.json", ReadBytes(ZORVAN_EXAMPLES_DIR "/rio8-export.json"));
    const StartedWindow window(exportPath);
    HWND shown = nullptr;
    ASSERT_TRUE(WaitFor(
        [&] { return (shown = FindWindowW(nullptr, L"Convert Zorvan Export to Zorvan SCADA")) != nullptr; }, 60))
        << "the window did not appear";

    // A click in the middle of Convert (686, 488, 94 x 31 at 120 pixels per
    // inch; Windows here runs at 96, where the layout is 0.8 times as large).
    HDC screen = GetDC(shown);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(shown, screen);
    const auto scaled = [dpi](int length) { return MulDiv(length, dpi, 120); };
    const LPARAM centre = MAKELPARAM(scaled(686 + 94 / 2), scaled(488 + 31 / 2));
    std::string written;
    const bool converted = WaitFor(
        [&] {
            PostMessageW(shown, WM_LBUTTONDOWN, MK_LBUTTON, centre);
            PostMessageW(shown, WM_LBUTTONUP, 0, centre);
            return WaitFor([&] { return !(written = WrittenImportFile(folder.Path())).empty(); }, 2);
        },
        30);
    ASSERT_TRUE(converted) << "Convert wrote nothing beside " << exportPath;
    // The window reloads its memo from the file just written, holding it for a moment.
    std::string bytes;
    ASSERT_TRUE(WaitFor(
        [&] {
            try {
                bytes = ReadBytes(written);
                return true;
            } catch (const std::runtime_error&) {
                return false;
            }
        },
        2))
        << "the window still holds " << written;
    EXPECT_TRUE(testing::LooksLikeImportFile(bytes)) << bytes.substr(0, 40);
}

}  // namespace
}  // namespace zorvan
