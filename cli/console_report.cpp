#include "console_report.h"

#include "conversion/run_messages.h"

namespace zorvan::cli {

void PrintLine(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

void ConsoleReport::ShowMessage(std::string_view text) {
    PrintLine(stderr, text);
    if (text == kFailedMessage && !detail_.empty()) {
        PrintLine(stderr, detail_);
        detail_.clear();
    }
}

void ConsoleReport::WriteOutput(const std::string& path, std::string_view bytes) {
    if (!toStandardOutput_) {
        ConversionReport::WriteOutput(path, bytes);
        writtenPath_ = path;
        return;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
        throw ConversionError("Unable to write the import file to standard output");
    }
}

}  // namespace zorvan::cli
