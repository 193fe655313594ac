// Finding a tag record's lines in the memo's text, so that activating a finding can show its tag.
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

/// Whether `line` opens the first device's "tags"; a no-break space counts
/// as the space it is in the memo's plain text.
bool OpensTags(QStringView line) {
    static constexpr QStringView kTagsLine = u"\t\"tags\": {";
    if (line.size() < kTagsLine.size()) return false;
    for (qsizetype i = 0; i < kTagsLine.size(); ++i) {
        const QChar c = line[i] == QChar::Nbsp ? QChar(u' ') : line[i];
        if (c != kTagsLine[i]) return false;
    }
    return true;
}

/// Whether `line`, inside "tags", ends them: it has text, and not two tabs deep.
bool EndsTags(QStringView line) { return !line.isEmpty() && !At(line, 1, QLatin1Char('\t')); }

bool OpensTag(QStringView line) { return At(line, 2, QLatin1Char('"')) && line.endsWith(QLatin1Char('{')); }

bool ClosesTag(QStringView line) { return At(line, 2, QLatin1Char('}')); }

/// Looks for the lines of one tag record, taking the text's lines one at a
/// time in order: first for its opening line, then for its closing one.
class TagLineSearch {
public:
    /// Looks for tag `tag` from the text's first line on.
    explicit TagLineSearch(std::size_t tag) : tag_(tag) {}

    /// Looks for the closing line of the tag whose opening line begins at
    /// `opening`; lines up to that one are passed over.
    static TagLineSearch AfterOpening(qsizetype opening) {
        TagLineSearch search(0);
        search.opened_ = opening;
        return search;
    }

    /// Takes the next line, which begins at `start`; true once the search
    /// is over, with or without the tag.
    bool Take(QStringView line, qsizetype start) {
        if (!opened_) {
            openings_.Take(line, start);
            opened_ = openings_.Opening(tag_);
            return openings_.Ended();
        }
        if (start <= *opened_) return false;
        if (EndsTags(line)) return true;
        if (!ClosesTag(line)) return false;
        found_ = TextSpan{*opened_, start + line.size() - *opened_};
        return true;
    }

    std::optional<TextSpan> Found() const { return found_; }

private:
    std::size_t tag_;
    TagOpenings openings_;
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

/// Hands `search` the lines of the document from `first`'s on, until the
/// search is over.
std::optional<TextSpan> SearchBlocks(TagLineSearch search, QTextBlock first) {
    qsizetype position = first.position();
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        if (TakeLines(search, block.text(), QChar::LineSeparator, position)) break;
        position += block.length();
    }
    return search.Found();
}

}  // namespace

void TagOpenings::Take(QStringView line, qsizetype start) {
    switch (stage_) {
        case Stage::BeforeTags:
            // "tags" opens on a line after the first.
            if (start > 0 && OpensTags(line)) stage_ = Stage::InTags;
            return;
        case Stage::InTags:
            if (EndsTags(line)) {
                stage_ = Stage::Ended;
            } else if (OpensTag(line)) {
                openings_.push_back(start);
            }
            return;
        case Stage::Ended: return;
    }
}

void TagOpenings::TakeText(QStringView text, qsizetype start) {
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        switch (text[i].unicode()) {
            case u'\n':
            case QChar::ParagraphSeparator:
            case QChar::LineSeparator:
            case 0xFDD0:  // the marks a document holds where a frame begins and ends
            case 0xFDD1:
                Take(text.mid(lineStart, i - lineStart), start + lineStart);
                lineStart = i + 1;
                break;
            default: break;
        }
    }
    Take(text.mid(lineStart), start + lineStart);
}

std::optional<qsizetype> TagOpenings::Opening(std::size_t tag) const {
    if (tag >= openings_.size()) return std::nullopt;
    return openings_[tag];
}

std::optional<TextSpan> TagLines(QStringView text, std::size_t tag) {
    TagLineSearch search(tag);
    TakeLines(search, text, QLatin1Char('\n'), 0);
    return search.Found();
}

std::optional<TextSpan> TagLines(const QTextDocument& document, std::size_t tag) {
    return SearchBlocks(TagLineSearch(tag), document.begin());
}

std::optional<TextSpan> TagLines(const QTextDocument& document, std::size_t tag, const TagOpenings& openings) {
    const std::optional<qsizetype> opening = openings.Opening(tag);
    if (!opening) return std::nullopt;
    return SearchBlocks(TagLineSearch::AfterOpening(*opening), document.findBlock(static_cast<int>(*opening)));
}

}  // namespace zorvan
