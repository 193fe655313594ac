#include "window_report.h"

#include <utility>

#include <QLineEdit>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextDocument>

namespace zorvan {

namespace {

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

/// Puts `text` into `memo` as a new document. Filling a document that no
/// view lays out yet, without undo steps, takes much less time than setting
/// the text of the shown one; the memo's text settings carry over.
void ReplaceDocumentText(QPlainTextEdit& memo, const QString& text) {
    QTextDocument* old = memo.document();
    auto* document = new QTextDocument(&memo);
    document->setDocumentLayout(new QPlainTextDocumentLayout(document));
    document->setDefaultFont(old->defaultFont());
    document->setDefaultTextOption(old->defaultTextOption());
    document->setDocumentMargin(old->documentMargin());
    document->setUndoRedoEnabled(false);
    document->setPlainText(text);
    document->setUndoRedoEnabled(true);
    // The first document belongs to the memo's inner control, which frees it
    // when it is replaced; the ones made here are freed here.
    const bool madeHere = old->parent() == &memo;
    memo.setDocument(document);
    if (madeHere) {
        delete old;
    }
}

}  // namespace

WindowReport::WindowReport(QLineEdit& outputPath, QPlainTextEdit& memo, std::function<void(const QString&)> showMessage)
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

void WindowReport::ShowPendingMemo() {
    if (!pendingMemo_) {
        return;
    }
    const QString text = FromUtf8(*pendingMemo_);
    pendingMemo_.reset();
    ReplaceDocumentText(memo_, text);
}

}  // namespace zorvan
