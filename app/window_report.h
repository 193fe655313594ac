// What a conversion run reports, shown in the window's boxes, messages and memo.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QString>

#include "conversion/convert_export.h"
#include "run_messages_line.h"

class QLineEdit;

namespace zorvan {

class Memo;

/// Shows what a conversion run reports in the window: the output name in the
/// output path box, messages through `showMessage`, and the memo text.
///
/// The run replaces the memo twice in a row (after writing and after reloading
/// the file); filling the memo twice with megabytes of text would be wasted,
/// so the memo text is kept and handed to the memo only before anything else
/// reaches the user (a message) and by `ShowPendingMemo` when the run ends.
/// A file's text is kept as it is: the memo splits its lines as it fills.
class WindowReport final : public ConversionReport {
public:
    WindowReport(QLineEdit& outputPath, Memo& memo, std::function<void(const QString&)> showMessage);

    void OutputPathNamed(std::string_view path) override;
    void ShowMessage(std::string_view text) override;
    void FailureDetail(std::string_view detail) override;
    bool ShowsOutputFile() const override { return true; }
    void ShowOutputFile(std::string fileText) override;
    void ShowNoOutputFile() override;
    bool MayWrite(const std::string& path) override;

    /// Has the run ask `mayWrite` before it writes the file at the path it is
    /// given; without it, the run writes.
    void AskBeforeWriting(std::function<bool(const std::string& path)> mayWrite);

    /// Puts the last memo text the run gave into the memo, if it gave one
    /// since the last call.
    void ShowPendingMemo();

    /// What the run said, messages and what failed, for a status line.
    const RunMessagesLine& Said() const { return said_; }

private:
    RunMessagesLine said_;
    QLineEdit& outputPath_;
    Memo& memo_;
    std::function<void(const QString&)> showMessage_;
    std::function<bool(const std::string&)> mayWrite_;
    std::optional<std::string> pendingMemo_;
};

}  // namespace zorvan
