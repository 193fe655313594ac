#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "conversion/convert_export.h"

namespace zorvan::cli {

/// Shows a run's messages as lines on standard error and, when asked to,
/// writes the import file to standard output instead of to a file (as its
/// exact bytes, unless standard output is a Windows console).
class ConsoleReport final : public ConversionReport {
public:
    explicit ConsoleReport(bool writeToStandardOutput) : toStandardOutput_(writeToStandardOutput) {}

    void OutputPathNamed(std::string_view /*path*/) override {}
    void ShowMessage(std::string_view text) override;
    void FailureDetail(std::string_view detail) override { detail_ = detail; }
    void WriteOutput(const std::string& path, std::string_view bytes) override;
    bool WritesToOutputPath() const override { return !toStandardOutput_; }

    /// Where the file went: the path it was written to, or empty.
    const std::string& WrittenPath() const { return writtenPath_; }

private:
    bool toStandardOutput_;
    std::string detail_;
    std::string writtenPath_;
};

/// Whether some output to standard output did not arrive (a full disk, a
/// closed pipe): the stream's error state, which stays once set.
bool StandardOutputFailed();

/// The system's words for the first failed write to standard output
/// ("No space left on device"); empty when none failed or it gave none.
std::string StandardOutputFailure();

/// Prints `text` to `stream` as WriteText writes it: UTF-16 to a Windows
/// console, the bytes as they are anywhere else; a failure to write to
/// standard output is remembered for StandardOutputFailure.
void PrintText(std::FILE* stream, std::string_view text);

/// PrintText of `text` and a line break.
void PrintLine(std::FILE* stream, std::string_view text);

}  // namespace zorvan::cli
