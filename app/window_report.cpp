// What a conversion run reports, shown in the window's boxes, messages and memo.
#include "window_report.h"

#include <utility>

#include <QLineEdit>

#include "memo.h"
#include "memo_text.h"

namespace zorvan {

namespace {

QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

/// Lines joined by LF as a file's text, which the memo takes: each line
/// ended by its break, so that an empty last line stays one.
std::string AsFileText(std::string_view lines) {
    std::string text(lines);
    if (!text.empty()) text += '\n';
    return text;
}

}  // namespace

WindowReport::WindowReport(QLineEdit& outputPath, Memo& memo, std::function<void(const QString&)> showMessage)
    : outputPath_(outputPath), memo_(memo), showMessage_(std::move(showMessage)) {}

void WindowReport::OutputPathNamed(std::string_view path) { outputPath_.setText(FromUtf8(path)); }

void WindowReport::FailureDetail(std::string_view detail) { said_.FailureDetail(detail); }

void WindowReport::ShowMessage(std::string_view text) {
    said_.Message(text);
    ShowPendingMemo();
    showMessage_(FromUtf8(text));
}

void WindowReport::ShowNoOutputFile() { pendingMemo_ = std::string(); }

void WindowReport::ShowOutputFile(std::string fileText) {
    // A byte-order mark (rare in an import file) asks for decoding first.
    if (StartsWithByteOrderMark(fileText)) {
        pendingMemo_ = AsFileText(MemoText(fileText));
    } else {
        pendingMemo_ = std::move(fileText);
    }
}

bool WindowReport::MayWrite(const std::string& path) { return !mayWrite_ || mayWrite_(path); }

void WindowReport::AskBeforeWriting(std::function<bool(const std::string& path)> mayWrite) {
    mayWrite_ = std::move(mayWrite);
}

void WindowReport::ShowPendingMemo() {
    if (!pendingMemo_) {
        return;
    }
    std::string text = std::move(*pendingMemo_);
    pendingMemo_.reset();
    memo_.ReplaceText(std::move(text));
}

}  // namespace zorvan
