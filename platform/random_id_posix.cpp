// Random GUIDs on POSIX systems, from the kernel's random bytes.
#include <sys/random.h>

#include <cerrno>
#include <cstddef>
#include <stdexcept>

#include "random_id.h"

namespace zorvan {
namespace {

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

}  // namespace

Guid NewGuid() {
    Guid guid{};
    static thread_local RandomPool pool;
    pool.Fill(guid.data(), guid.size());
    guid[6] = static_cast<std::uint8_t>((guid[6] & 0x0F) | 0x40);  // version 4
    guid[8] = static_cast<std::uint8_t>((guid[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return guid;
}

}  // namespace zorvan
