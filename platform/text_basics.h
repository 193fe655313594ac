// Small text rules every layer shares: the byte-order mark, ASCII case, CSV fields and path parts.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zorvan {

/// The UTF-8 byte-order mark.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

/// Whether `text` begins with the UTF-8 byte-order mark.
constexpr bool StartsWithUtf8ByteOrderMark(std::string_view text) { return text.starts_with(kUtf8ByteOrderMark); }

/// `text` without a leading UTF-8 byte-order mark.
constexpr std::string_view WithoutUtf8ByteOrderMark(std::string_view text) {
    return StartsWithUtf8ByteOrderMark(text) ? text.substr(kUtf8ByteOrderMark.size()) : text;
}

/// Whether `c` is one of the letters A-Z or a-z; the locale plays no part.
constexpr bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

/// `c` lower-cased when it is one of A-Z, else `c` itself.
constexpr char ToLowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

/// `c` upper-cased when it is one of a-z, else `c` itself.
constexpr char ToUpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

/// `text` with its letters A-Z lower-cased; every other byte kept.
inline std::string ToLowerAscii(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) c = ToLowerAscii(c);
    return lowered;
}

/// Appends `text` to `out` as one CSV field (RFC 4180): as it stands, or in
/// double quotes with its quotes doubled when it holds a comma, a quote or a
/// line break.
inline void AppendCsvField(std::string& out, std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

/// A CSV text that cannot be read: what() says why, line() where.
class CsvSyntaxError : public std::runtime_error {
public:
    CsvSyntaxError(std::size_t line, const std::string& why) : std::runtime_error(why), line_(line) {}
    /// The line of the fault, from 1.
    std::size_t line() const { return line_; }

private:
    std::size_t line_;
};

/// One record of a CSV text.
struct CsvRecord {
    std::size_t line = 0;  ///< the line it begins on, from 1
    std::vector<std::string> fields;
};

/// The records of `text`, the reader beside AppendCsvField: RFC 4180 with
/// `separator` between fields, as spreadsheets write it. A leading UTF-8
/// byte-order mark is skipped. A record ends at CR LF, LF or a lone CR, each
/// one line; a line with nothing on it is no record. A field that begins with
/// a double quote is quoted: "" stands for a quote, and separators and line
/// breaks inside are kept as they are. An unquoted field is taken exactly as it
/// stands, spaces and quotes included. Throws CsvSyntaxError when a quoted
/// field is not closed (at its first line) or text follows its closing quote.
std::vector<CsvRecord> ReadCsvRecords(std::string_view text, char separator = ',');

/// The separator of a CSV text whose header may use either: the first comma
/// or semicolon of its first record outside quotes (after a byte-order
/// mark); nullopt when that record has neither.
std::optional<char> CsvSeparatorOf(std::string_view text);

/// The folder part of `path`: everything up to and including its last byte
/// found in `separators`; with `driveLetters`, the "X:" of a path like "X:name"
/// that has no separator. Empty when there is none.
constexpr std::string_view FolderPart(std::string_view path, std::string_view separators, bool driveLetters) {
    const std::size_t last = path.find_last_of(separators);
    if (last != std::string_view::npos) return path.substr(0, last + 1);
    if (driveLetters && path.size() >= 2 && path[1] == ':' && IsAsciiLetter(path[0])) return path.substr(0, 2);
    return {};
}

/// Whether `path` is absolute on POSIX or Windows: it begins with "/" or "\",
/// or with a drive letter and ":".
constexpr bool IsAbsoluteOnAnyPlatform(std::string_view path) {
    return path.starts_with('/') || path.starts_with('\\') ||
           (path.size() >= 2 && path[1] == ':' && IsAsciiLetter(path[0]));
}

}  // namespace zorvan
