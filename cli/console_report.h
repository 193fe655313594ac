// A run's messages on standard error, the import file on standard output when asked for.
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
    /// A report that writes the import file to standard output when
    /// `writeToStandardOutput`, else to the output path.
    explicit ConsoleReport(bool writeToStandardOutput) : toStandardOutput_(writeToStandardOutput) {}

    /// Says nothing: the written path is printed when the run has ended.
    void OutputPathNamed(std::string_view /*path*/) override {}
    /// Prints `text` as a line on standard error; after "Error!", the detail
    /// given before it on a line of its own.
    void ShowMessage(std::string_view text) override;
    /// Keeps `detail` for the "Error!" message that follows.
    void FailureDetail(std::string_view detail) override { detail_ = detail; }
    /// Saves `bytes` at `path` (throws ConversionError when it cannot), or
    /// writes them to standard output; throws ConversionError when they do
    /// not arrive whole.
    void WriteOutput(const std::string& path, std::string_view bytes) override;
    /// False when the file goes to standard output.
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
