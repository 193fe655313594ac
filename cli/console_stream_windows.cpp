// Writing text to a standard stream on Windows: to a console as UTF-16, elsewhere as the bytes.
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "console_stream.h"

namespace zorvan::cli {
namespace {

/// The console behind `stream`, or nullptr when it is a file, a pipe or a
/// device such as NUL: only a console answers GetConsoleMode.
HANDLE ConsoleOf(std::FILE* stream) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_CHAR || !GetConsoleMode(handle, &mode)) {
        return nullptr;
    }
    return handle;
}

/// `text` as UTF-16; bytes that are not UTF-8 become U+FFFD.
std::wstring Utf16(std::string_view text) {
    if (text.empty()) return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(length, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

/// Consoles take a bounded amount per call; pieces of this many UTF-16 units,
/// never splitting a surrogate pair.
constexpr std::size_t kConsolePiece = 8192;

bool WriteToConsole(HANDLE console, std::wstring_view text) {
    while (!text.empty()) {
        std::size_t piece = std::min(text.size(), kConsolePiece);
        if (piece < text.size() && IS_HIGH_SURROGATE(text[piece - 1])) --piece;
        DWORD written = 0;
        if (!WriteConsoleW(console, text.data(), static_cast<DWORD>(piece), &written, nullptr) || written == 0) {
            return false;
        }
        text.remove_prefix(written);
    }
    return true;
}

}  // namespace

StreamKind KindOf(std::FILE* stream) { return ConsoleOf(stream) != nullptr ? StreamKind::Console : StreamKind::Bytes; }

bool WriteText(std::FILE* stream, std::string_view text) {
    const HANDLE console = ConsoleOf(stream);
    if (console == nullptr) {
        return std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0;
    }
    // Whatever the C library still holds goes first, in its order.
    return std::fflush(stream) == 0 && WriteToConsole(console, Utf16(text));
}

}  // namespace zorvan::cli
