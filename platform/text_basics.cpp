// The CSV reader beside the one CSV writer (AppendCsvField).
#include "text_basics.h"

namespace zorvan {
namespace {

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

/// The length of the line break at `at` of `text`: 2 for CR LF, else 1.
std::size_t LineBreakLength(std::string_view text, std::size_t at) {
    // For "a\r\nb" at 1 this gives 2, so CR LF counts as one break; a CR that is the last byte, or
    // one followed by anything but LF, gives 1.
    return text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
}

}  // namespace

std::vector<CsvRecord> ReadCsvRecords(std::string_view text, char separator) {
    text = WithoutUtf8ByteOrderMark(text);
    std::vector<CsvRecord> records;
    std::size_t line = 1;
    std::size_t i = 0;
    // `i` is the single cursor over `text`, and `line` counts every break passed, those inside
    // quoted fields too, so each record gets the line it begins on.
    while (i < text.size()) {
        // Empty lines are skipped but still counted, so a later record keeps its true line.
        if (IsLineBreak(text[i])) {
            i += LineBreakLength(text, i);
            ++line;
            continue;
        }
        CsvRecord record{line, {}};
        for (;;) {
            std::string field;
            if (i < text.size() && text[i] == '"') {
                // Kept because breaks inside the quotes advance `line`, and an unclosed field is
                // reported where it opened.
                const std::size_t opened = line;
                ++i;
                for (;;) {
                    if (i >= text.size()) throw CsvSyntaxError(opened, "a quoted field is not closed");
                    if (text[i] == '"') {
                        // A doubled quote inside a quoted field stands for one quote and does not
                        // close it.
                        if (i + 1 < text.size() && text[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (IsLineBreak(text[i])) {
                        const std::size_t length = LineBreakLength(text, i);
                        // The break is kept byte for byte, so CR LF inside quotes stays two bytes
                        // in the field.
                        field.append(text.substr(i, length));
                        i += length;
                        ++line;
                        continue;
                    }
                    field += text[i++];
                }
                // After the closing quote only a separator, a line break or the end may follow:
                // "ab"c fails here.
                if (i < text.size() && text[i] != separator && !IsLineBreak(text[i])) {
                    throw CsvSyntaxError(line, "text follows a closing quote");
                }
            } else {
                const std::size_t start = i;
                while (i < text.size() && text[i] != separator && !IsLineBreak(text[i])) ++i;
                field.assign(text.substr(start, i - start));
            }
            record.fields.push_back(std::move(field));
            // After a separator the next field is read, so "a," gives two fields, the second
            // empty, even at the very end of the text.
            if (i < text.size() && text[i] == separator) {
                ++i;
                continue;
            }
            if (i < text.size()) {
                i += LineBreakLength(text, i);
                ++line;
            }
            break;
        }
        records.push_back(std::move(record));
    }
    return records;
}

std::optional<char> CsvSeparatorOf(std::string_view text) {
    text = WithoutUtf8ByteOrderMark(text);
    // Quotes toggle `quoted`, so a separator inside "x,y" is passed over and a line break inside
    // quotes does not end the first record: "\"a,b\";c" gives ';'.
    bool quoted = false;
    for (char c : text) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == ',' || c == ';') return c;
        if (IsLineBreak(c)) break;
    }
    return std::nullopt;
}

}  // namespace zorvan
