// What every system shares of reading and saving files: the whole-file read, the flush error and the
// cleanup of temporaries a killed write left.
#include "file_system.h"

#include <chrono>
#include <filesystem>

namespace zorvan {
namespace {

// Builds the path from char8_t so that std::filesystem reads the bytes as UTF-8 rather than in the
// narrow native encoding.
std::filesystem::path PathOf(std::string_view utf8) {
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

/// Whether `name` is "." + `file` + "." + a short id (8 and 8 hex digits, a hyphen between) + ".tmp".
bool IsTemporaryOf(std::string_view name, std::string_view file) {
    // Eight hex digits, a hyphen, eight hex digits; for "a.csv" a matching name has 1 + 5 + 1 + 17
    // + 4 = 28 characters.
    constexpr std::size_t kIdLength = 17;
    if (name.size() != 1 + file.size() + 1 + kIdLength + 4 || !name.starts_with('.') ||
        name.substr(1, file.size()) != file || name[1 + file.size()] != '.' || !name.ends_with(".tmp")) {
        return false;
    }
    // The id starts just after the leading "." plus `file` plus the "." that follows it.
    const std::string_view id = name.substr(2 + file.size(), kIdLength);
    for (std::size_t i = 0; i < id.size(); ++i) {
        const char c = id[i];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        // Position 8 must be the hyphen; every other position must be a digit or a lowercase a to
        // f.
        if (i == 8 ? c != '-' : !hex) return false;
    }
    return true;
}

}  // namespace

std::size_t RemoveLeftoverTemporaries(const std::string& path, int olderThan) {
    const std::string_view folder = PlatformFolderPart(path);
    const std::string_view file = std::string_view(path).substr(folder.size());
    // A path ending in a separator names no file, so there is nothing to match.
    if (file.empty()) return 0;
    std::error_code failed;
    // An empty folder part means the current folder; a folder that cannot be opened gives 0 rather
    // than an exception.
    std::filesystem::directory_iterator entries(folder.empty() ? std::filesystem::path(".") : PathOf(folder), failed);
    if (failed) return 0;
    // Temporaries written after this moment are kept, since a write may still be using them.
    const auto before = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(olderThan);
    std::size_t removed = 0;
    try {
        for (const auto& entry : entries) {
            const std::u8string name = entry.path().filename().u8string();
            if (!IsTemporaryOf(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()), file))
                continue;
            std::error_code ignored;
            // A failed check leaves `ignored` set, and the entry is skipped.
            if (!entry.is_regular_file(ignored) || entry.last_write_time(ignored) > before || ignored) continue;
            if (std::filesystem::remove(entry.path(), ignored)) ++removed;
        }
    } catch (const std::exception&) {
        // A folder that cannot be listed further keeps the rest.
    }
    return removed;
}

std::string ReadRegularFile(const std::string& path) {
    std::string bytes;
    // The buffer is sized to the length the file reports, then cut back to the bytes actually
    // read, for a file that shrank during the read.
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
    // One static object per program, because error categories compare by address.
    static const Category category;
    return category;
}

}  // namespace zorvan
