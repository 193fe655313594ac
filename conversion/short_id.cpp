#include "short_id.h"

#include <cstddef>
#include <stdexcept>

#ifdef _WIN32
#include <objbase.h>
#else
#include <sys/random.h>

#include <cerrno>
#endif

namespace zorvan {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void AppendHex(std::string& out, std::uint8_t byte) {
    out.push_back(kHexDigits[byte >> 4]);
    out.push_back(kHexDigits[byte & 0x0F]);
}

#ifndef _WIN32
/// Random bytes from the kernel, fetched a block at a time so that a run
/// drawing a million identifiers does not make a million system calls.
class RandomPool {
public:
    void Fill(std::uint8_t* out, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            if (next_ == sizeof block_) Refill();
            out[i] = block_[next_++];
        }
    }

private:
    void Refill() {
        std::size_t filled = 0;
        while (filled < sizeof block_) {
            const ssize_t got = getrandom(block_ + filled, sizeof block_ - filled, 0);
            if (got < 0) {
                if (errno == EINTR) continue;
                throw std::runtime_error("the system random number generator failed");
            }
            filled += static_cast<std::size_t>(got);
        }
        next_ = 0;
    }

    std::uint8_t block_[4096] = {};
    std::size_t next_ = sizeof block_;
};
#endif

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

Guid NewGuid() {
    Guid guid{};
#ifdef _WIN32
    GUID g{};
    CoCreateGuid(&g);
    const std::uint32_t d1 = g.Data1;
    guid = {static_cast<std::uint8_t>(d1 >> 24), static_cast<std::uint8_t>(d1 >> 16),
            static_cast<std::uint8_t>(d1 >> 8),  static_cast<std::uint8_t>(d1),
            static_cast<std::uint8_t>(g.Data2 >> 8), static_cast<std::uint8_t>(g.Data2),
            static_cast<std::uint8_t>(g.Data3 >> 8), static_cast<std::uint8_t>(g.Data3),
            g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]};
#else
    static thread_local RandomPool pool;
    pool.Fill(guid.data(), guid.size());
    guid[6] = static_cast<std::uint8_t>((guid[6] & 0x0F) | 0x40);  // version 4
    guid[8] = static_cast<std::uint8_t>((guid[8] & 0x3F) | 0x80);  // RFC 4122 variant
#endif
    return guid;
}

std::string MakeShortId() { return ShortIdFromGuid(NewGuid()); }

}  // namespace zorvan
