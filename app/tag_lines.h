// Finding a tag record's lines in the memo's text, so that activating a finding can show its tag.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include <QStringView>

class QTextDocument;

namespace zorvan {

/// Where a run of text stands: from `start`, `length` characters.
struct TextSpan {
    qsizetype start = 0;
    qsizetype length = 0;
};

/// The lines of tag record number `tag` (0 for the first) of an import
/// file's text as the memo shows it (lines broken by LF): from the line that
/// opens the tag (`\t\t"t_...": {`) to the one that closes it. The tags are
/// the members of the first device's "tags", two tabs deep as the import file
/// is written; in the line that opens "tags" a no-break space counts as the
/// space the memo's plain text shows. Nothing when the text holds no such tag.
std::optional<TextSpan> TagLines(QStringView text, std::size_t tag);

/// TagLines of the document's plain text, with the span in document
/// positions, read block by block without copying the whole text: lines
/// break at every block and line separator, as the plain text has them.
std::optional<TextSpan> TagLines(const QTextDocument& document, std::size_t tag);

/// The lines that open tag records in an import file's text, in the order
/// TagLines counts them, gathered while the text's lines are taken one at a
/// time, so that a tag's lines are found later without reading the lines
/// before them.
class TagOpenings {
public:
    /// Takes the text's next line, without its line break; `start` is where
    /// it begins in the text.
    void Take(QStringView line, qsizetype start);

    /// Takes the lines of `text`, which holds no CR and begins a line at
    /// `start`, as a text document holds them once `text` is inserted:
    /// broken at every LF, paragraph and line separator and frame mark.
    void TakeText(QStringView text, qsizetype start);

    /// Where the line that opens tag `tag` begins; nothing when no line taken opens it.
    std::optional<qsizetype> Opening(std::size_t tag) const;

    /// Whether a line taken ended "tags", so that no later line opens a tag.
    bool Ended() const { return stage_ == Stage::Ended; }

private:
    enum class Stage { BeforeTags, InTags, Ended };
    Stage stage_ = Stage::BeforeTags;
    std::vector<qsizetype> openings_;
};

/// TagLines of `document`, whose every line `openings` has taken, from the
/// first on: only the lines from the tag's opening one on are read.
std::optional<TextSpan> TagLines(const QTextDocument& document, std::size_t tag, const TagOpenings& openings);

}  // namespace zorvan
