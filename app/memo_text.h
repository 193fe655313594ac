// A file's text as the memo's lines: byte-order mark dropped, every kind of line break ending a line.
#pragma once

#include <string>
#include <string_view>

namespace zorvan {

/// The lines of a file's text as a memo shows them, joined by LF: a leading
/// UTF-8 or UTF-16 byte-order mark is dropped (UTF-16 is turned into UTF-8),
/// CR LF, lone CR and lone LF each end a line, and a final line break opens
/// no empty line.
std::string MemoText(std::string_view fileText);

/// Whether `fileText` begins with a UTF-8 or UTF-16 byte-order mark, the
/// texts whose memo lines are not just their bytes split at line breaks.
bool StartsWithByteOrderMark(std::string_view fileText);

}  // namespace zorvan
