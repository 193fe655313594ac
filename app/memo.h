// The memo, which takes in an import file of millions of lines without freezing the window.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <QPlainTextEdit>
#include <QTimer>

#include "tag_lines.h"

namespace zorvan {

/// The memo, `Memo4`: a multi-line edit box that shows an import file's
/// lines and that the user may type into.
///
/// A large file has millions of lines, more than a text document takes in at
/// once without freezing the window. `ReplaceText` therefore puts the first
/// screenfuls in at once and the rest in short slices from the event loop.
/// While the rest goes in the memo is read-only, so nothing the user types can
/// land between the file's lines; scrolling, selecting and Tab keep working.
///
/// The lines go into the document in blocks of `kLinesPerBlock` lines, broken
/// inside a block by line separators (U+2028). They show, wrap, select and
/// copy as separate lines; a document with one block per line would spend
/// most of its time and memory on the blocks themselves.
class Memo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit Memo(QWidget* parent = nullptr);

    /// Replaces the memo's whole text with the lines of `text` (UTF-8): each
    /// CR LF, lone CR and lone LF ends a line, and a final line break opens no
    /// empty line. A fill still going on from an earlier call is
    /// dropped first. The first lines are in the memo when this returns; with
    /// a large text the rest follows from the event loop, and
    /// `FillingFinished` is emitted once every line is in.
    void ReplaceText(std::string text);

    /// Whether lines of the last `ReplaceText` are still to go in.
    bool IsFilling() const { return fillTimer_.isActive(); }

    /// TagLines of the memo's text as it stands. While the memo holds only
    /// what `ReplaceText` put in, the tags' opening lines are known from the
    /// fill and only the tag's own lines are read.
    std::optional<TextSpan> TagLinesOf(std::size_t tag) const;

    /// Lines in one document block.
    static constexpr int kLinesPerBlock = 64;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

signals:
    /// The last line of the text given to `ReplaceText` is in the memo.
    void FillingFinished();

private:
    /// Appends the next part of the pending text, at most `lineLimit` lines;
    /// false when nothing was left.
    bool AppendLines(int lineLimit);

    /// Gives the blocks from `fromBlock` on that are not laid out yet their
    /// number of lines, so that the scroll bar spans every line at once.
    void HintLineCounts(int fromBlock);

    /// Appends pending lines for about one frame's time; ends the fill when
    /// the text is all in.
    void FillSlice();

    /// Ends a fill: frees the pending text and makes the memo editable again.
    void EndFill();

    QTimer fillTimer_;
    std::string pending_;           ///< the text being put in
    std::size_t pendingStart_ = 0;  ///< where the part still to go in begins
    bool linesLeft_ = false;        ///< whether a line of `pending_` is still to go in
    int linesInLastBlock_ = 0;      ///< lines already in the document's last block
    bool readOnlyBeforeFill_ = false;
    TagOpenings tagOpenings_;     ///< of the lines put in by the last `ReplaceText`
    bool onlyLinesPutIn_ = true;  ///< whether nothing else changed the text since
    bool puttingIn_ = false;      ///< the memo itself is changing the text
};

}  // namespace zorvan
