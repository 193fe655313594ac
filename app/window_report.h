#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QString>

#include "conversion/convert_export.h"

class QLineEdit;
class QPlainTextEdit;

namespace zorvan {

/// Shows what a conversion run reports in the window: the output name in the
/// output path box, messages through `showMessage`, and the memo text.
///
/// The run replaces the memo twice in a row (after writing and after reloading
/// the file); laying out megabytes of text twice would freeze the window, so
/// the memo text is kept and put into the memo, in one piece, only before
/// anything else reaches the user (a message) and by `ShowPendingMemo` when
/// the run ends.
class WindowReport final : public ConversionReport {
public:
    WindowReport(QLineEdit& outputPath, QPlainTextEdit& memo, std::function<void(const QString&)> showMessage);

    void OutputPathNamed(std::string_view path) override;
    void ShowMessage(std::string_view text) override;
    void ReplaceMemo(std::string_view text) override;

    /// Puts the last memo text the run gave into the memo, if it gave one
    /// since the last call.
    void ShowPendingMemo();

private:
    QLineEdit& outputPath_;
    QPlainTextEdit& memo_;
    std::function<void(const QString&)> showMessage_;
    std::optional<std::string> pendingMemo_;
};

}  // namespace zorvan
