// Which way text goes to a standard stream: a Windows console gets UTF-16
// (windows_console_test.cpp), everything else the UTF-8 bytes as they are.
#include "cli/console_stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/temp_folder.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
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

}  // namespace
}  // namespace zorvan::cli
