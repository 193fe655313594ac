// A run's messages on standard error, the import file on standard output when asked for.
#include "console_report.h"

#include <cerrno>
#include <cstring>

#include "console_stream.h"
#include "conversion/run_messages.h"

namespace zorvan::cli {

namespace {

std::string gStandardOutputFailure;

}  // namespace

void PrintText(std::FILE* stream, std::string_view text) {
    // Cleared first so that the errno tested below comes from this write only, not from an earlier
    // call.
    errno = 0;
    // Only the first failure on standard output that left an errno is kept: a write that
    // succeeded, another stream, a failure already recorded, or a failure with no errno set
    // changes nothing.
    if (WriteText(stream, text) || stream != stdout || !gStandardOutputFailure.empty() || errno == 0) return;
    gStandardOutputFailure = std::strerror(errno);
}

void PrintLine(std::FILE* stream, std::string_view text) {
    std::string line(text);
    line += '\n';
    PrintText(stream, line);
}

bool StandardOutputFailed() { return std::ferror(stdout) != 0; }

std::string StandardOutputFailure() { return gStandardOutputFailure; }

void ConsoleReport::ShowMessage(std::string_view text) {
    PrintLine(stderr, text);
    // The detail goes out once, under the failure message only, and is then dropped so that a
    // later failure message does not repeat it.
    if (text == kFailedMessage && !detail_.empty()) {
        PrintLine(stderr, detail_);
        detail_.clear();
    }
}

void ConsoleReport::WriteOutput(const std::string& path, std::string_view bytes) {
    if (!toStandardOutput_) {
        ConversionReport::WriteOutput(path, bytes);
        // Set only after the base class has returned, so when saving throws, WrittenPath stays
        // empty.
        writtenPath_ = path;
        return;
    }
    if (!WriteText(stdout, bytes)) {
        throw ConversionError("Unable to write the import file to standard output");
    }
}

}  // namespace zorvan::cli
