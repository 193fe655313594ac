// Blanking numbers too large for the parser to hold, so that an export holding one still parses.
#include "large_numbers.h"

#include <simdjson.h>

#include <string_view>

namespace zorvan {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsNumberCharacter(char c) { return IsDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

/// Whether `token` is a number by the JSON grammar (RFC 8259):
/// -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
bool IsJsonNumber(std::string_view token) {
    std::size_t at = 0;
    const auto digits = [&] {
        const std::size_t start = at;
        while (at < token.size() && IsDigit(token[at])) ++at;
        return at - start;
    };
    if (at < token.size() && token[at] == '-') ++at;
    if (at < token.size() && token[at] == '0') {
        ++at;
    } else if (digits() == 0) {
        return false;
    }
    if (at < token.size() && token[at] == '.') {
        ++at;
        if (digits() == 0) return false;
    }
    if (at < token.size() && (token[at] == 'e' || token[at] == 'E')) {
        ++at;
        if (at < token.size() && (token[at] == '+' || token[at] == '-')) ++at;
        if (digits() == 0) return false;
    }
    return at == token.size();
}

/// Whether the parser refuses the number `token` for its size. Integers of
/// up to 18 digits and numbers without an exponent shorter than that always
/// fit, so only the rest are handed to the parser.
bool IsTooLargeToHold(std::string_view token, simdjson::dom::parser& parser) {
    if (token.size() < 19 && token.find_first_of("eE") == std::string_view::npos) return false;
    if (!IsJsonNumber(token)) return false;
    const simdjson::padded_string alone(token);
    return parser.parse(alone).error() == simdjson::NUMBER_ERROR;
}

/// The index just past the string that starts with the quote at `at`.
std::size_t PastString(const char* bytes, std::size_t length, std::size_t at) {
    for (++at; at < length; ++at) {
        if (bytes[at] == '\\') {
            ++at;
        } else if (bytes[at] == '"') {
            return at + 1;
        }
    }
    return length;
}

}  // namespace

std::size_t BlankNumbersTooLargeToHold(char* bytes, std::size_t length) {
    simdjson::dom::parser parser;
    std::size_t rewritten = 0;
    bool afterDelimiter = true;  // a value may begin here: start, blank, "[", "{", ",", ":"
    std::size_t at = 0;
    while (at < length) {
        const char c = bytes[at];
        if (c == '"') {
            at = PastString(bytes, length, at);
            afterDelimiter = false;
            continue;
        }
        if (!IsNumberCharacter(c)) {
            afterDelimiter = IsBlank(c) || c == '[' || c == '{' || c == ',' || c == ':';
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < length && IsNumberCharacter(bytes[end])) ++end;
        const bool beforeDelimiter =
            end == length || IsBlank(bytes[end]) || bytes[end] == ',' || bytes[end] == ']' || bytes[end] == '}';
        if (afterDelimiter && beforeDelimiter && IsTooLargeToHold(std::string_view(bytes + at, end - at), parser)) {
            bytes[at] = '0';
            for (std::size_t blank = at + 1; blank < end; ++blank) bytes[blank] = ' ';
            ++rewritten;
        }
        at = end;
        afterDelimiter = false;
    }
    return rewritten;
}

}  // namespace zorvan
