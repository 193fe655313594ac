#include "window_report.h"

#include <utility>

#include <QLineEdit>

#include "memo.h"

namespace zorvan {

namespace {

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

WindowReport::WindowReport(QLineEdit& outputPath, Memo& memo, std::function<void(const QString&)> showMessage)
    : outputPath_(outputPath), memo_(memo), showMessage_(std::move(showMessage)) {}

void WindowReport::OutputPathNamed(std::string_view path) {
    outputPath_.setText(FromUtf8(path));
}

void WindowReport::ShowMessage(std::string_view text) {
    ShowPendingMemo();
    showMessage_(FromUtf8(text));
}

void WindowReport::ReplaceMemo(std::string_view text) {
    pendingMemo_.emplace(text);
}

void WindowReport::TakeMemo(std::string text) {
    pendingMemo_ = std::move(text);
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
