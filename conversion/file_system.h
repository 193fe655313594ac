#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zorvan {

/// Whether `path` (UTF-8) names a regular file; links are judged by their
/// target. Folders, pipes and devices are not files.
bool IsExistingFile(const std::string& path);

/// Gives a buffer for at least `size` bytes of file content.
using ReadBuffer = std::function<char*(std::size_t size)>;

/// Reads the whole regular file at `path` into the buffer `allocate` gives,
/// without letting other programs write it meanwhile (on Windows), and
/// returns the number of bytes read. Throws std::system_error with the
/// system's error, also when `path` is not a regular file.
std::size_t ReadRegularFile(const std::string& path, const ReadBuffer& allocate);

/// The whole content of the regular file at `path`, as ReadRegularFile reads it.
std::string ReadRegularFile(const std::string& path);

/// Saves `bytes` at `path` atomically: they go to a new file in the same
/// folder, which is flushed to disk and then renamed over `path`. When `path`
/// is a link, its target is replaced and the link kept; a device or pipe
/// (/dev/null, a FIFO) is written into, never replaced. On any failure the
/// temporary file is removed, a file already at `path` is left as it was,
/// and std::system_error is thrown.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

#ifdef _WIN32
/// `text` (UTF-8) as UTF-16, for the wide file-system calls.
std::wstring WidePath(std::string_view text);
#endif

}  // namespace zorvan
