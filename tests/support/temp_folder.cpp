// A private temporary folder per test, removed with its content, and UTF-8 paths on every system.
#include "temp_folder.h"

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace zorvan::testing {

std::filesystem::path PathFromUtf8(std::string_view text) {
    // Building from a u8string makes the bytes count as UTF-8 rather than the narrow code page.
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string Utf8Text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

TempFolder::TempFolder() {
    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        // create_directory returns false when the name already exists, so a clash just tries
        // another random name; after 100 clashes the constructor throws, and other failures throw
        // from create_directory itself.
        const auto candidate = base / ("zorvan-test-" + std::to_string(random()));
        if (std::filesystem::create_directory(candidate)) {
            // Replace sets exactly owner read, write and execute.
            std::filesystem::permissions(candidate, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace);
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder under " + Utf8Text(base));
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // Owner rights are added back first so that a test that took them from the folder does not
    // stop remove_all; errors are ignored so the destructor never throws.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

// `name` may hold subfolders; an absolute `name` replaces the folder's path entirely, as
// std::filesystem's operator/ does.
std::string TempFolder::File(std::string_view name) const { return Utf8Text(path_ / PathFromUtf8(name)); }

std::string TempFolder::Write(std::string_view name, std::string_view bytes) const {
    const std::string path = File(name);
    // Binary mode avoids newline translation; an existing file is truncated.
    std::ofstream out(PathFromUtf8(path), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
    return path;
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(PathFromUtf8(path), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream content;
    // For an empty file the insertion sets failbit on `content`, but str() still returns an empty
    // text.
    content << in.rdbuf();
    return content.str();
}

namespace {
// How often Snapshot tries a file it cannot read, 20 ms apart.
constexpr int kHeldRetries = 100;
}  // namespace

std::map<std::string, std::string> Snapshot(const std::filesystem::path& root) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        std::string shown = "<folder>";
        if (entry.is_regular_file()) {
            // A background reader of the window (a check, a load) can hold a file
            // for a moment on Windows, where reading it then fails: try again.
            for (int attempt = 0;; ++attempt) {
                try {
                    shown = ReadBytes(Utf8Text(entry.path()));
                    break;
                } catch (const std::runtime_error&) {
                    if (attempt == kHeldRetries) {
                        shown = "<held>";
                        break;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            }
        }
        // Keys are paths relative to `root`, e.g. root/a/b.txt becomes "a/b.txt" (with '\' on
        // Windows); entries that are not regular files show as "<folder>".
        entries[Utf8Text(std::filesystem::relative(entry.path(), root))] = std::move(shown);
    }
    return entries;
}

}  // namespace zorvan::testing
