#pragma once

#include <cstddef>
#include <optional>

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
/// is written. Nothing when the text holds no such tag.
std::optional<TextSpan> TagLines(QStringView text, std::size_t tag);

/// TagLines of the document's plain text, with the span in document
/// positions, read block by block without copying the whole text: lines
/// break at every block and line separator, as the plain text has them.
std::optional<TextSpan> TagLines(const QTextDocument& document, std::size_t tag);

}  // namespace zorvan
