// The memo, which takes in an import file of millions of lines without freezing the window.
#include "memo.h"

#include <cstring>
#include <utility>

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QEvent>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace zorvan {

namespace {

/// Lines put in before `ReplaceText` returns: several screenfuls of the
/// tallest window, a few milliseconds of work.
constexpr int kFirstLines = 1024;

/// Lines put in per step of a slice, and how long a slice may take before
/// the event loop gets its turn again.
constexpr int kLinesPerStep = 1024;
constexpr qint64 kSliceNanoseconds = 8'000'000;

/// Drops the line break that ends the last line, if any.
void DropFinalLineBreak(std::string& text) {
    if (text.ends_with("\r\n")) {
        text.resize(text.size() - 2);
    } else if (text.ends_with('\n') || text.ends_with('\r')) {
        text.pop_back();
    }
}

}  // namespace

Memo::Memo(QWidget* parent) : QPlainTextEdit(parent) {
    fillTimer_.setInterval(0);
    connect(&fillTimer_, &QTimer::timeout, this, &Memo::FillSlice);
    connect(document(), &QTextDocument::contentsChange, this, [this] {
        if (!puttingIn_) onlyLinesPutIn_ = false;
    });
}

std::optional<TextSpan> Memo::TagLinesOf(std::size_t tag) const {
    if (onlyLinesPutIn_) return TagLines(*document(), tag, tagOpenings_);
    return TagLines(*document(), tag);
}

void Memo::ReplaceText(std::string text) {
    if (IsFilling()) {
        fillTimer_.stop();
        setReadOnly(readOnlyBeforeFill_);
    }
    pending_ = std::move(text);
    DropFinalLineBreak(pending_);
    pendingStart_ = 0;
    linesLeft_ = !pending_.empty();
    linesInLastBlock_ = 0;
    // The file's lines are no step the user could undo; disabling undo also
    // drops the history of the text they replace.
    document()->setUndoRedoEnabled(false);
    // Removed as an edit: clear() would set up the document afresh and, on
    // its next layout, drop the line counts given below.
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    puttingIn_ = true;
    all.removeSelectedText();
    puttingIn_ = false;
    tagOpenings_ = TagOpenings();
    onlyLinesPutIn_ = true;
    AppendLines(kFirstLines);
    HintLineCounts(0);
    if (!linesLeft_) {
        EndFill();
        return;
    }
    readOnlyBeforeFill_ = isReadOnly();
    setReadOnly(true);
    fillTimer_.start();
}

bool Memo::AppendLines(int lineLimit) {
    if (!linesLeft_) {
        return false;
    }
    // The next `lineLimit` lines of the pending text, without their last break.
    const char* const begin = pending_.data() + pendingStart_;
    const char* const end = pending_.data() + pending_.size();
    const char* cut = begin;
    for (int line = 0; line < lineLimit; ++line) {
        const auto* lineBreak = static_cast<const char*>(std::memchr(cut, '\n', static_cast<std::size_t>(end - cut)));
        if (lineBreak == nullptr) {
            cut = end;
            linesLeft_ = false;
            break;
        }
        cut = lineBreak + (line + 1 < lineLimit ? 1 : 0);
    }
    const bool firstPart = pendingStart_ == 0;
    pendingStart_ = static_cast<std::size_t>(cut - pending_.data()) + (linesLeft_ ? 1 : 0);
    // The CR of a CR LF that the cut split off.
    const char* partEnd = linesLeft_ && cut > begin && cut[-1] == '\r' ? cut - 1 : cut;

    // Each line after the first starts either a new block or a new line of
    // the last block; CR LF, lone CR and LF all end a line.
    QString part;
    part.reserve(static_cast<qsizetype>(partEnd - begin) + 1);
    if (!firstPart) {
        part.append(QLatin1Char('\n'));
    }
    part.append(QString::fromUtf8(begin, static_cast<qsizetype>(partEnd - begin)));
    QChar* out = part.data();
    const QChar* in = out;
    const QChar* const last = out + part.size();
    auto lineStart = [this, &out] {
        if (linesInLastBlock_ == kLinesPerBlock) {
            *out++ = QLatin1Char('\n');
            linesInLastBlock_ = 1;
        } else {
            *out++ = QChar::LineSeparator;
            ++linesInLastBlock_;
        }
    };
    if (firstPart) {
        linesInLastBlock_ = 1;
    } else {
        ++in;
        lineStart();
    }
    for (; in != last; ++in) {
        if (*in == QLatin1Char('\r')) {
            if (in + 1 != last && in[1] == QLatin1Char('\n')) ++in;
            lineStart();
        } else if (*in == QLatin1Char('\n')) {
            lineStart();
        } else {
            *out++ = *in;
        }
    }
    part.truncate(out - part.constData());

    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    const qsizetype partPosition = cursor.position();
    puttingIn_ = true;
    cursor.insertText(part);
    puttingIn_ = false;
    // A later part begins with the break that ends the line before it.
    const qsizetype firstLine = firstPart ? 0 : 1;
    tagOpenings_.TakeText(QStringView(part).mid(firstLine), partPosition + firstLine);
    return true;
}

void Memo::HintLineCounts(int fromBlock) {
    // Blocks not laid out yet count as one line each; the scroll bar's range
    // comes from these counts, so give each such block its number of lines
    // until it is laid out (and wrapped lines counted).
    QTextDocument* const text = document();
    for (QTextBlock block = text->findBlockByNumber(fromBlock); block.isValid(); block = block.next()) {
        if (block.layout() == nullptr || block.layout()->lineCount() == 0) {
            block.setLineCount(static_cast<int>(block.text().count(QChar::LineSeparator)) + 1);
        }
    }
    QAbstractTextDocumentLayout* const layout = text->documentLayout();
    emit layout->documentSizeChanged(layout->documentSize());
}

void Memo::resizeEvent(QResizeEvent* event) {
    // A new width (also when the scroll bar comes or goes) lays the document
    // out afresh, which drops the counts.
    QPlainTextEdit::resizeEvent(event);
    if (event->oldSize().width() != event->size().width()) HintLineCounts(0);
}

void Memo::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) HintLineCounts(0);
}

void Memo::FillSlice() {
    QElapsedTimer slice;
    slice.start();
    const int firstChangedBlock = document()->lastBlock().blockNumber();
    while (AppendLines(kLinesPerStep) && slice.nsecsElapsed() < kSliceNanoseconds) {
    }
    HintLineCounts(firstChangedBlock);
    if (!linesLeft_) {
        fillTimer_.stop();
        setReadOnly(readOnlyBeforeFill_);
        EndFill();
    }
}

void Memo::EndFill() {
    std::string().swap(pending_);
    pendingStart_ = 0;
    document()->setUndoRedoEnabled(true);
    emit FillingFinished();
}

}  // namespace zorvan
