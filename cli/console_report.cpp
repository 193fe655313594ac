#include "console_report.h"

#include "console_stream.h"
#include "conversion/run_messages.h"

namespace zorvan::cli {

void PrintLine(std::FILE* stream, std::string_view text) {
    std::string line(text);
    line += '\n';
    WriteText(stream, line);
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
    if (!WriteText(stdout, bytes)) {
        throw ConversionError("Unable to write the import file to standard output");
    }
}

}  // namespace zorvan::cli
