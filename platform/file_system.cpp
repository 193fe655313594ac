// What reading and saving files shares on every system: the whole-file read and the flush error.
#include "file_system.h"

namespace zorvan {

std::string ReadRegularFile(const std::string& path) {
    std::string bytes;
    const std::size_t size = ReadRegularFile(path, [&](std::size_t length) {
        bytes.resize(length);
        return bytes.data();
    });
    bytes.resize(size);
    return bytes;
}

const std::error_category& FolderFlushCategory() {
    class Category final : public std::error_category {
    public:
        const char* name() const noexcept override { return "folder flush"; }
        std::string message(int code) const override {
            return "the new file is in place, but its folder could not be flushed to disk, so the replacement may "
                   "not survive a power cut: " +
                   std::generic_category().message(code);
        }
    };
    static const Category category;
    return category;
}

}  // namespace zorvan
