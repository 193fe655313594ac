// Which way text goes to a standard stream: a Windows console gets UTF-16,
// everything else the UTF-8 bytes as they are.
#include "cli/console_stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/temp_folder.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace zorvan::cli {
namespace {

using testing::ReadBytes;
using testing::TempFolder;

// Not UTF-8 at the end, CR LF inside: bytes that a text conversion would change.
const std::string kBytes = "importaci\xC3\xB3n v\xC3\xA1lidos \xE4\xB8\xAD\r\n\xC3\x28\n";

TEST(ConsoleStream, AFileGetsTheExactBytes) {
    TempFolder folder;
    const std::string path = folder.File("out.txt");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(KindOf(file), StreamKind::Bytes);
    EXPECT_TRUE(WriteText(file, kBytes));
    std::fclose(file);
    EXPECT_EQ(ReadBytes(path), kBytes);
}

TEST(ConsoleStream, APipeGetsTheExactBytes) {
    int ends[2] = {-1, -1};
#ifdef _WIN32
    ASSERT_EQ(_pipe(ends, 4096, _O_BINARY), 0);
#else
    ASSERT_EQ(::pipe(ends), 0);
#endif
    std::FILE* writer = fdopen(ends[1], "wb");
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(KindOf(writer), StreamKind::Bytes);
    EXPECT_TRUE(WriteText(writer, kBytes));
    std::fclose(writer);
    std::FILE* reader = fdopen(ends[0], "rb");
    ASSERT_NE(reader, nullptr);
    std::string got(kBytes.size() + 1, '\0');
    got.resize(std::fread(got.data(), 1, got.size(), reader));
    std::fclose(reader);
    EXPECT_EQ(got, kBytes);
}

TEST(ConsoleStream, TheNullDeviceIsNoConsole) {
#ifdef _WIN32
    std::FILE* device = std::fopen("NUL", "wb");
#else
    std::FILE* device = std::fopen("/dev/null", "wb");
#endif
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(KindOf(device), StreamKind::Bytes);
    EXPECT_TRUE(WriteText(device, kBytes));
    std::fclose(device);
}

#ifdef _WIN32
/// The console's screen buffer, opened as a C stream; the process gets a
/// console of its own when it has none.
std::FILE* OpenConsole() {
    const auto open = [] {
        return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    };
    HANDLE console = open();
    if (console == INVALID_HANDLE_VALUE && AllocConsole()) console = open();
    if (console == INVALID_HANDLE_VALUE) return nullptr;
    return _fdopen(_open_osfhandle(reinterpret_cast<intptr_t>(console), _O_BINARY), "wb");
}

// A Spanish Windows' console runs in code page 850, where UTF-8 bytes show
// as "importaci├│n"; handed over as UTF-16 the text shows as it is.
TEST(ConsoleStream, AConsoleShowsTheTextInItsOwnCodePage) {
    std::FILE* console = OpenConsole();
    ASSERT_NE(console, nullptr) << "no console: " << GetLastError();
    EXPECT_EQ(KindOf(console), StreamKind::Console);
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(console)));
    const UINT codePage = GetConsoleOutputCP();
    ASSERT_TRUE(SetConsoleOutputCP(850));
    CONSOLE_SCREEN_BUFFER_INFO before{};
    ASSERT_TRUE(GetConsoleScreenBufferInfo(handle, &before));
    // From the start of the cursor's line, and with no line break before the
    // text is read back, so that no scrolling moves it.
    const COORD lineStart{0, before.dwCursorPosition.Y};
    const std::wstring expected = L"importaci\u00f3n v\u00e1lidos a\u00f1o \u03a9\u03bc\u03ad\u03b3\u03b1";
    EXPECT_TRUE(WriteText(console, "\rimportaci\xC3\xB3n v\xC3\xA1lidos a\xC3\xB1o \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1"));
    std::wstring shown(expected.size(), L'\0');
    DWORD read = 0;
    EXPECT_TRUE(ReadConsoleOutputCharacterW(handle, shown.data(), static_cast<DWORD>(shown.size()), lineStart, &read));
    shown.resize(read);
    EXPECT_EQ(shown, expected);
    WriteText(console, "\n");
    SetConsoleOutputCP(codePage);
    std::fclose(console);
}
#endif

}  // namespace
}  // namespace zorvan::cli
