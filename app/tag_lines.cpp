#include "tag_lines.h"

#include <QString>
#include <QTextBlock>
#include <QTextDocument>

namespace zorvan {

namespace {

/// Whether `line` stands exactly `depth` tabs deep and, after them, begins with `lead`.
bool At(QStringView line, qsizetype depth, QLatin1Char lead) {
    if (line.size() <= depth) return false;
    for (qsizetype i = 0; i < depth; ++i) {
        if (line[i] != QLatin1Char('\t')) return false;
    }
    return line[depth] == lead;
}

/// Looks for the lines of one tag record in an import file's text, taking
/// the text's lines one at a time in order.
class TagLineSearch {
public:
    explicit TagLineSearch(std::size_t tag) : tag_(tag) {}

    /// Takes the next line, which begins at `start` in the text; true once
    /// the search is over, with or without the tag.
    bool Take(QStringView line, qsizetype start) {
        switch (stage_) {
            case Stage::BeforeTags:
                // The "tags" member of the first device opens a line after the first.
                if (start > 0 && line.startsWith(kTagsLine)) stage_ = Stage::InTags;
                return false;
            case Stage::InTags: return TakeTagsLine(line, start);
            case Stage::Over: break;
        }
        return true;
    }

    /// Whether the line that opens "tags" has been taken.
    bool PastTagsLine() const { return stage_ != Stage::BeforeTags; }

    std::optional<TextSpan> Found() const { return found_; }

private:
    enum class Stage { BeforeTags, InTags, Over };

    static constexpr QStringView kTagsLine = u"\t\"tags\": {";

    bool TakeTagsLine(QStringView line, qsizetype start) {
        if (!At(line, 1, QLatin1Char('\t')) && !line.isEmpty()) {
            stage_ = Stage::Over;  // the end of "tags"
        } else if (!opened_ && At(line, 2, QLatin1Char('"')) && line.endsWith(QLatin1Char('{')) && seen_++ == tag_) {
            opened_ = start;
        } else if (opened_ && At(line, 2, QLatin1Char('}'))) {
            found_ = TextSpan{*opened_, start + line.size() - *opened_};
            stage_ = Stage::Over;
        }
        return stage_ == Stage::Over;
    }

    std::size_t tag_;
    Stage stage_ = Stage::BeforeTags;
    std::size_t seen_ = 0;
    std::optional<qsizetype> opened_;
    std::optional<TextSpan> found_;
};

/// Hands `search` the lines of `text`, broken by `lineBreak`, the first of
/// them beginning at `textStart`; true once the search is over.
bool TakeLines(TagLineSearch& search, QStringView text, QChar lineBreak, qsizetype textStart) {
    for (qsizetype start = 0;;) {
        const qsizetype found = text.indexOf(lineBreak, start);
        const qsizetype end = found < 0 ? text.size() : found;
        if (search.Take(text.mid(start, end - start), textStart + start)) return true;
        if (found < 0) return false;
        start = end + 1;
    }
}

}  // namespace

std::optional<TextSpan> TagLines(QStringView text, std::size_t tag) {
    TagLineSearch search(tag);
    TakeLines(search, text, QLatin1Char('\n'), 0);
    return search.Found();
}

std::optional<TextSpan> TagLines(const QTextDocument& document, std::size_t tag) {
    TagLineSearch search(tag);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QString text = block.text();
        // The plain text shows a no-break space as a space, which the "tags" line may hold.
        if (!search.PastTagsLine()) text.replace(QChar::Nbsp, QLatin1Char(' '));
        if (TakeLines(search, text, QChar::LineSeparator, block.position())) break;
    }
    return search.Found();
}

}  // namespace zorvan
