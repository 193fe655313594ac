// Text on a Windows console, read back from the console's screen: in the
// console code page of a Spanish Windows (850), where UTF-8 bytes show as
// "importaci├│n", what WriteText and the real zorvan-convert.exe print shows
// as it is. Wine's console needs a screen for its window: run under Xvfb.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "cli/console_stream.h"
#include "tests/support/built_programs.h"
#include "tests/support/temp_folder.h"

namespace zorvan::cli {
namespace {

/// A console of this process's own, in code page 850, blank and with the
/// cursor at its top left, so that what is written lands on its first line.
class Console {
public:
    Console() {
        handle_ = Open();
        if (handle_ == INVALID_HANDLE_VALUE) {
            // Wine attaches no usable console to a program started from
            // pipes, or one without a screen: this process makes its own.
            FreeConsole();
            if (AllocConsole()) handle_ = Open();
        }
        if (handle_ == INVALID_HANDLE_VALUE) return;
        codePage_ = GetConsoleOutputCP();
        SetConsoleOutputCP(850);
        CONSOLE_SCREEN_BUFFER_INFO info{};
        GetConsoleScreenBufferInfo(handle_, &info);
        DWORD filled = 0;
        FillConsoleOutputCharacterW(handle_, L' ', static_cast<DWORD>(info.dwSize.X) * info.dwSize.Y, {0, 0}, &filled);
        SetConsoleCursorPosition(handle_, {0, 0});
    }
    ~Console() {
        if (stream_ != nullptr) {
            std::fclose(stream_);
        } else if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
        }
        if (codePage_ != 0) SetConsoleOutputCP(codePage_);
    }
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    HANDLE Handle() const { return handle_; }
    /// The console as a C stream (it takes over the handle).
    std::FILE* Stream() {
        if (stream_ == nullptr)
            stream_ = _fdopen(_open_osfhandle(reinterpret_cast<intptr_t>(handle_), _O_BINARY), "wb");
        return stream_;
    }
    /// The first `length` characters of the screen's first line.
    std::wstring FirstLine(std::size_t length) const {
        std::wstring shown(length, L'\0');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(handle_, shown.data(), static_cast<DWORD>(length), {0, 0}, &read);
        shown.resize(read);
        return shown;
    }

private:
    /// The console's screen buffer, when the process has a console that works.
    static HANDLE Open() {
        SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        const HANDLE handle = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          &inheritable, OPEN_EXISTING, 0, nullptr);
        DWORD mode = 0;
        if (handle == INVALID_HANDLE_VALUE || GetConsoleMode(handle, &mode)) return handle;
        CloseHandle(handle);
        return INVALID_HANDLE_VALUE;
    }

    HANDLE handle_ = INVALID_HANDLE_VALUE;
    std::FILE* stream_ = nullptr;
    UINT codePage_ = 0;
};

const std::string kSpanish = "importaci\xC3\xB3n v\xC3\xA1lidos a\xC3\xB1o \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1";
const std::wstring kSpanishShown = L"importaci\u00f3n v\u00e1lidos a\u00f1o \u03a9\u03bc\u03ad\u03b3\u03b1";

TEST(WindowsConsole, WriteTextShowsTheTextInTheConsolesCodePage) {
    Console console;
    ASSERT_NE(console.Handle(), INVALID_HANDLE_VALUE) << "no console: " << GetLastError();
    ASSERT_EQ(KindOf(console.Stream()), StreamKind::Console);
    EXPECT_TRUE(WriteText(console.Stream(), kSpanish));
    EXPECT_EQ(console.FirstLine(kSpanishShown.size()), kSpanishShown);
}

// A path typed in the console reaches the program as UTF-16, the conversion
// as UTF-8, and the console again as UTF-16: "no file at" and the path.
TEST(WindowsConsole, ThePathTypedInTheConsoleComesBackIntact) {
    Console console;
    ASSERT_NE(console.Handle(), INVALID_HANDLE_VALUE) << "no console: " << GetLastError();
    const std::wstring program = L"\"" + testing::PathFromUtf8(testing::ZorvanConvertProgram()).wstring() + L"\"";
    std::wstring commandLine = program + L" \"C:\\no such folder\\a\u00f1o exportaci\u00f3n.json\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = INVALID_HANDLE_VALUE;
    startup.hStdOutput = console.Handle();
    startup.hStdError = console.Handle();
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(
        CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started))
        << GetLastError();
    WaitForSingleObject(started.hProcess, 60000);
    DWORD exitCode = 0;
    GetExitCodeProcess(started.hProcess, &exitCode);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    EXPECT_EQ(exitCode, 1u);
    const std::wstring expected = L"no file at C:\\no such folder\\a\u00f1o exportaci\u00f3n.json";
    EXPECT_EQ(console.FirstLine(expected.size()), expected);
}

}  // namespace
}  // namespace zorvan::cli
