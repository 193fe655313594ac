// The short identifier of a GUID, which device and tag records are given.
#include "random_id.h"

#include <cstddef>

namespace zorvan {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void AppendHex(std::string& out, std::uint8_t byte) {
    out.push_back(kHexDigits[byte >> 4]);
    out.push_back(kHexDigits[byte & 0x0F]);
}

}  // namespace

std::string ShortIdFromGuid(const Guid& guid) {
    // The GUID's first 32-bit field, second and third 16-bit fields, in the
    // byte order of its usual text form.
    std::string id;
    id.reserve(17);
    for (std::size_t i = 0; i < 4; ++i) AppendHex(id, guid[i]);
    id.push_back('-');
    for (std::size_t i = 4; i < 8; ++i) AppendHex(id, guid[i]);
    return id;
}

std::string MakeShortId() { return ShortIdFromGuid(NewGuid()); }

}  // namespace zorvan
