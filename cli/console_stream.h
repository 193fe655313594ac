// Writing UTF-8 text to a standard stream, so that it shows right on a Windows console too.
#pragma once

#include <cstdio>
#include <string_view>

namespace zorvan::cli {

/// How text must reach a standard stream.
enum class StreamKind {
    Console,  ///< a Windows console, which shows text handed to it as UTF-16
    Bytes,    ///< a file, pipe, device or terminal, which gets the UTF-8 bytes as they are
};

/// What `stream` is connected to. Only a Windows console is a Console; a
/// POSIX terminal takes UTF-8 bytes and so is Bytes.
StreamKind KindOf(std::FILE* stream);

/// Writes the UTF-8 `text` to `stream` and flushes it: to a console as
/// UTF-16 (WriteConsoleW), whatever its code page, so that accents and other
/// scripts show as they are; anywhere else as the exact bytes. Returns false
/// when the text could not be written whole.
bool WriteText(std::FILE* stream, std::string_view text);

}  // namespace zorvan::cli
