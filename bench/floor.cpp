// zorvan-bench-floor: the least work any converter of an export must do.
//
// It loads the export with simdjson's DOM parser, set up as the converter
// sets it up, and while that document is still alive writes an output
// buffer of the given size. The benchmark compares the converter's time and
// peak memory with this program's on the same export and output size.

#include <simdjson.h>

#include "decimal_count.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kUsage =
    "usage: zorvan-bench-floor EXPORT BYTES OUTPUT\n"
    "  Parses EXPORT with simdjson's DOM parser and writes BYTES bytes to OUTPUT.\n";

/// Nesting limit of the converter's parser: 1000 containers load, 1001 fail.
constexpr std::size_t kMaxDepth = 1000;

/// Writes `byte_count` bytes of filler text to `path`; false with a message on failure.
bool WriteFiller(const char* path, std::size_t byte_count) {
    // Build the whole output in memory first, as a converter holding its text would.
    const std::string output(byte_count, '\t');
    std::FILE* stream = std::fopen(path, "wb");
    if (stream == nullptr) {
        std::fprintf(stderr, "zorvan-bench-floor: cannot create %s: %s\n", path, std::strerror(errno));
        return false;
    }
    const bool written = std::fwrite(output.data(), 1, output.size(), stream) == output.size();
    const bool closed = std::fclose(stream) == 0;
    if (written && closed) return true;
    std::fprintf(stderr, "zorvan-bench-floor: cannot write %s: %s\n", path, std::strerror(errno));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t byte_count = 0;
    if (argc != 4 || !ParseDecimalCount(argv[2], byte_count)) {
        std::fputs(kUsage.data(), stderr);
        return 2;
    }
    simdjson::dom::parser parser;
    // The parser grows its capacity to the document on load and keeps this depth.
    if (const auto error = parser.allocate(simdjson::dom::MINIMAL_DOCUMENT_CAPACITY, kMaxDepth)) {
        std::fprintf(stderr, "zorvan-bench-floor: %s\n", simdjson::error_message(error));
        return 1;
    }
    simdjson::dom::element root;
    if (const auto error = parser.load(argv[1]).get(root)) {
        std::fprintf(stderr, "zorvan-bench-floor: %s: %s\n", argv[1], simdjson::error_message(error));
        return 1;
    }
    // `root` points into the parser's document, which stays alive until main returns.
    return WriteFiller(argv[3], byte_count) ? 0 : 1;
}
