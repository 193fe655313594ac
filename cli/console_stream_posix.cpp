// Writing text to a standard stream on POSIX systems, where every stream takes the UTF-8 bytes.
#include <cstdio>

#include "console_stream.h"

namespace zorvan::cli {

StreamKind KindOf(std::FILE* /*stream*/) { return StreamKind::Bytes; }

bool WriteText(std::FILE* stream, std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0;
}

}  // namespace zorvan::cli
