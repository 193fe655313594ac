#include "tag_lines.h"

#include <QString>

namespace zorvan {

namespace {

/// The line of `text` that begins at `start`, without its line break.
QStringView LineAt(QStringView text, qsizetype start) {
    const qsizetype end = text.indexOf(QLatin1Char('\n'), start);
    return text.mid(start, (end < 0 ? text.size() : end) - start);
}

/// Whether `line` stands exactly `depth` tabs deep and, after them, begins with `lead`.
bool At(QStringView line, qsizetype depth, QLatin1Char lead) {
    if (line.size() <= depth) return false;
    for (qsizetype i = 0; i < depth; ++i) {
        if (line[i] != QLatin1Char('\t')) return false;
    }
    return line[depth] == lead;
}

}  // namespace

std::optional<TextSpan> TagLines(QStringView text, std::size_t tag) {
    static const QString kTagsLine = QStringLiteral("\n\t\"tags\": {");
    const qsizetype tags = text.indexOf(kTagsLine);
    if (tags < 0) return std::nullopt;
    std::size_t seen = 0;
    std::optional<qsizetype> opened;
    const qsizetype afterTagsLine = text.indexOf(QLatin1Char('\n'), tags + 1);
    if (afterTagsLine < 0) return std::nullopt;
    for (qsizetype start = afterTagsLine + 1; start < text.size();) {
        const QStringView line = LineAt(text, start);
        if (!At(line, 1, QLatin1Char('\t')) && !line.isEmpty()) break;  // the end of "tags"
        if (!opened && At(line, 2, QLatin1Char('"')) && line.endsWith(QLatin1Char('{')) && seen++ == tag) {
            opened = start;
        } else if (opened && At(line, 2, QLatin1Char('}'))) {
            return TextSpan{*opened, start + line.size() - *opened};
        }
        start += line.size() + 1;
    }
    return std::nullopt;
}

}  // namespace zorvan
