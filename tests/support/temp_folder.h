// A private temporary folder per test, removed with its content, and UTF-8 paths on every system.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace zorvan::testing {

/// A fresh folder under the system's temporary folder, open to its owner only, removed with its
/// content when the object goes away.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    /// The path of `name` inside the folder, as a UTF-8 text.
    std::string File(std::string_view name) const;
    /// Writes `bytes` to `name` inside the folder and returns its path.
    std::string Write(std::string_view name, std::string_view bytes) const;

private:
    std::filesystem::path path_;
};

/// `text` (UTF-8) as a path, on every platform (a narrow text would be read in
/// the ANSI code page on Windows).
std::filesystem::path PathFromUtf8(std::string_view text);

/// `path` as a UTF-8 text.
std::string Utf8Text(const std::filesystem::path& path);

/// The whole content of the file at `path`; throws when it cannot be read.
std::string ReadBytes(const std::string& path);

/// Every file and folder under `root`, by its path from `root` (UTF-8): a
/// file's bytes, "<folder>" for a folder and "<held>" for a file that cannot
/// be read within two seconds (another program holds it), so that a run's traces (changed
/// files, temporary leftovers) show as a difference.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& root);

}  // namespace zorvan::testing
