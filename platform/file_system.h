// Reading whole files and saving them atomically, so that a failed write never loses a file.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace zorvan {

/// Whether `path` (UTF-8) names a regular file; links are judged by their
/// target. Folders, pipes and devices are not files.
bool IsExistingFile(const std::string& path);

/// Whether `first` and `second` (UTF-8) name one and the same existing file,
/// links followed: the same device and inode on POSIX, the same volume serial
/// number and file id on Windows. So two texts that differ (in case on
/// Windows, through a link or another route to the folder, or as two hard
/// links) can name one file, and equal texts name one file only when it
/// exists. False when either names nothing or cannot be examined.
bool IsSameFile(const std::string& first, const std::string& second);

/// Gives a buffer for at least `size` bytes of file content.
using ReadBuffer = std::function<char*(std::size_t size)>;

/// Reads the whole regular file at `path` into the buffer `allocate` gives,
/// without letting other programs write it meanwhile (on Windows), and
/// returns the number of bytes read. Calls from several threads of this
/// program never refuse each other. Throws std::system_error with the
/// system's error, also when `path` is not a regular file.
std::size_t ReadRegularFile(const std::string& path, const ReadBuffer& allocate);

/// The whole content of the regular file at `path`, as ReadRegularFile reads it.
std::string ReadRegularFile(const std::string& path);

/// Saves `bytes` at `path` atomically: they go to a new file in the same
/// folder, which is flushed to disk and then put in place of `path` in one
/// step (rename on POSIX, MoveFileExW on Windows). The replaced file's
/// permissions (and, where the process may, owner and group) are kept; the
/// new file is private to its owner until then. When `path` is a link, its
/// target is replaced and the link kept; a device or pipe (/dev/null, a FIFO,
/// NUL) is written into, never replaced. On any failure before the new file
/// is in place, the temporary file is removed, a file already at `path` is
/// left as it was, and std::system_error is thrown. When only the flush of
/// the folder afterwards fails, the std::system_error has FolderFlushCategory.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

/// Removes the temporary files that writes of `path` by WriteFileAtomically
/// left behind when the program was killed during the write (".NAME.ID.tmp"
/// beside it), those older than `olderThan` seconds, so that a write still
/// under way in another program keeps its own. Files it cannot remove are
/// left; it never throws. Gives how many it removed.
std::size_t RemoveLeftoverTemporaries(const std::string& path, int olderThan = 60);

/// The category of the system errors that these functions report: the C
/// library's errno values on POSIX, Windows error codes (with the system's
/// texts from FormatMessageW) on Windows.
const std::error_category& SystemErrors();

/// The category of a failed folder flush after a completed replace; its
/// message says that the new file is already in place.
const std::error_category& FolderFlushCategory();

/// The folder part of `path` by this platform's own rule: everything up to
/// and including its last "/" (on Windows also "\", or the "X:" of a
/// drive-relative path); empty when there is none.
std::string_view PlatformFolderPart(std::string_view path);

}  // namespace zorvan
