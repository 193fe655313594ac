// A file's text as the memo's lines: byte-order mark dropped, every kind of line break ending a line.
#include "memo_text.h"

#include <cstdint>

#include "platform/text_basics.h"

namespace zorvan {
namespace {

void AppendUtf8(std::string& out, std::uint32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

/// UTF-16 text after its byte-order mark, as UTF-8; unpaired surrogates
/// become U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size());
    auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<std::uint32_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        std::uint32_t first = unit(i);
        if (first >= 0xD800 && first < 0xDC00 && i + 3 < bytes.size()) {
            const std::uint32_t second = unit(i + 2);
            if (second >= 0xDC00 && second < 0xE000) {
                AppendUtf8(out, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
                i += 2;
                continue;
            }
        }
        AppendUtf8(out, first >= 0xD800 && first < 0xE000 ? 0xFFFD : first);
    }
    return out;
}

/// The lines of `text`, each CR LF, lone CR and lone LF ending one, joined
/// by LF without a final break. Copies whole runs between CRs at once: an
/// import file of a million variables holds some 150 MB.
std::string JoinLines(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t cr = text.find('\r'); cr != std::string_view::npos; cr = text.find('\r', start)) {
        out.append(text.substr(start, cr - start));
        out += '\n';
        start = cr + 1;
        if (start < text.size() && text[start] == '\n') ++start;
    }
    out.append(text.substr(start));
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

}  // namespace

std::string MemoText(std::string_view fileText) {
    if (StartsWithUtf8ByteOrderMark(fileText)) return JoinLines(WithoutUtf8ByteOrderMark(fileText));
    if (fileText.starts_with("\xFF\xFE")) return JoinLines(Utf16ToUtf8(fileText.substr(2), false));
    if (fileText.starts_with("\xFE\xFF")) return JoinLines(Utf16ToUtf8(fileText.substr(2), true));
    return JoinLines(fileText);
}

bool StartsWithByteOrderMark(std::string_view fileText) {
    return StartsWithUtf8ByteOrderMark(fileText) || fileText.starts_with("\xFF\xFE") ||
           fileText.starts_with("\xFE\xFF");
}

}  // namespace zorvan
