/*
 * Reads whole regular files and saves bytes by writing a new file and renaming it over the target,
 * with separate Windows and POSIX code behind the same functions. On POSIX, WriteFileAtomically
 * first resolves links with FollowLinks, writes devices and pipes in place, and otherwise creates
 * a fresh temporary file beside the target, copies the old permissions, writes, fsyncs and closes
 * it, renames it over the target and then syncs the folder. Any failure before the rename unlinks
 * the temporary file. Descriptor closes descriptors on every exit path, and its Close lets the
 * save report errors that close() finds.
 */
#include "file_system.h"

#include <cerrno>
#include <system_error>

#include "short_id.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zorvan {
namespace {

// Codes from both errno and GetLastError are wrapped with the generic category.
[[noreturn]] void ThrowSystemError(int code) { throw std::system_error(code, std::generic_category()); }

#ifndef _WIN32
[[noreturn]] void ThrowErrno() { ThrowSystemError(errno); }

/// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    // A negative descriptor may be held; the destructor then closes nothing, so callers can wrap a
    // failed open and test get() afterwards.
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    /// Closes now, reporting the error that close() found.
    int Close() {
        const int result = ::close(fd_);
        // Marking the descriptor closed keeps the destructor from closing it a second time.
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

// write may accept fewer bytes than asked, so the loop advances past what was written until
// nothing is left; an interrupted call is simply retried.
void WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            ThrowErrno();
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Keeps the trailing slash so a name can be appended directly: "a/b.json" gives "a/", and "b.json"
// gives "".
std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

/// The file a path finally names: links are followed, also to a target that
/// does not exist yet, so that saving replaces the target and keeps the link.
std::string FollowLinks(const std::string& path) {
    constexpr int kMaxLinks = 40;  // as the kernel allows when resolving a path
    std::string current = path;
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        struct stat info {};
        // A path that is missing or not a link ends the walk, so a link to a file not yet created
        // resolves to that file's path.
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        // Some file systems report a link size of 0, so 4096 bytes are used then; readlink does
        // not add a terminator, hence the resize to its length.
        std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 4096), '\0');
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length < 0) return current;
        target.resize(static_cast<std::size_t>(length));
        // A relative target is taken from the link's own folder: link "/d/link" pointing to
        // "x.json" continues with "/d/x.json".
        current = target.starts_with('/') ? target : FolderOf(current) + target;
    }
    return current;
}

/// Flushes a folder's entries, so that a rename in it survives a power cut.
void SyncFolder(const std::string& folder) {
    // An empty folder means the current directory; failures to open or flush are ignored, since
    // the rename has already succeeded.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

/// Creates a new, empty file beside `path` under an unused name.
int CreateTemporaryBeside(const std::string& path, std::string& temporaryPath) {
    // "dir/out.json" gives the stem "dir/.out.json" and temporary names like
    // "dir/.out.json.<id>.tmp".
    const std::string stem = FolderOf(path) + "." + path.substr(FolderOf(path).size());
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporaryPath = stem + "." + MakeShortId() + ".tmp";
        const int fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // O_EXCL guarantees the file is new; only a name clash is retried, any other failure
        // returns -1 with errno set for the caller to report.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}
#endif

}  // namespace

std::string ReadRegularFile(const std::string& path) {
    std::string bytes;
    // The callback sizes the string to the file's length; it is then shrunk to the bytes actually
    // read.
    const std::size_t size = ReadRegularFile(path, [&](std::size_t length) {
        bytes.resize(length);
        return bytes.data();
    });
    bytes.resize(size);
    return bytes;
}

#ifdef _WIN32
std::wstring WidePath(std::string_view text) {
    if (text.empty()) return {};
    // First call only measures the UTF-16 length, the second converts into a buffer of that size.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

bool IsExistingFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::size_t ReadRegularFile(const std::string& path, const ReadBuffer& allocate) {
    // Share mode 0 keeps other handles from opening the file while it is read.
    HANDLE file = CreateFileW(WidePath(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) ThrowSystemError(static_cast<int>(GetLastError()));
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    const auto length = static_cast<std::size_t>(size.QuadPart);
    char* buffer = allocate(length);
    DWORD got = 0;
    const BOOL ok = ReadFile(file, buffer, static_cast<DWORD>(length), &got, nullptr);
    // The error is captured before CloseHandle, which could otherwise replace it.
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (!ok) ThrowSystemError(static_cast<int>(error));
    return got;
}

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
    const std::wstring target = WidePath(path);
    // The temporary name extends the target's own name, so it lies in the same folder; CREATE_NEW
    // fails if that name is taken.
    const std::wstring temporary = target + L"." + WidePath(MakeShortId()) + L".tmp";
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) ThrowSystemError(static_cast<int>(GetLastError()));
    DWORD written = 0;
    // Success needs every byte written and flushed to disk before the move.
    const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size() && FlushFileBuffers(file);
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (!ok || !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // When writing failed, the error saved before closing is reported; otherwise the move's
        // own error.
        const DWORD failure = ok ? GetLastError() : error;
        DeleteFileW(temporary.c_str());
        ThrowSystemError(static_cast<int>(failure));
    }
}
#else
bool IsExistingFile(const std::string& path) {
    struct stat info {};
    // stat follows links, so a link to a regular file counts as a file.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::size_t ReadRegularFile(const std::string& path, const ReadBuffer& allocate) {
    // O_NONBLOCK keeps a pipe swapped in for the file from blocking the open.
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) ThrowErrno();
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) ThrowErrno();
    // A folder fails with EISDIR, any other non-regular file with EINVAL.
    if (S_ISDIR(info.st_mode)) ThrowSystemError(EISDIR);
    if (!S_ISREG(info.st_mode)) ThrowSystemError(EINVAL);

    const auto size = static_cast<std::size_t>(info.st_size);
    char* buffer = allocate(size);
    std::size_t filled = 0;
    while (filled < size) {
        const ssize_t got = ::read(file.get(), buffer + filled, size - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            ThrowErrno();
        }
        // Reading stops at the size fstat gave; a shorter read returns fewer bytes, and bytes
        // added after fstat are not read.
        if (got == 0) break;  // the file shrank while we read it
        filled += static_cast<std::size_t>(got);
    }
    return filled;
}

/// Writes `bytes` into the device or pipe at `path`, which cannot be replaced
/// by renaming without destroying it. A pipe without a reader fails at once.
void WriteToSpecialFile(const std::string& path, std::string_view bytes) {
    // Opened non-blocking so that a FIFO with no reader fails immediately instead of waiting;
    // blocking is restored next so WriteAll writes normally.
    Descriptor file(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) ThrowErrno();
    ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
    WriteAll(file.get(), bytes);
    // Closing explicitly lets a late write error reported by close() become an exception.
    if (file.Close() != 0) ThrowErrno();
}

bool IsSpecialFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) || S_ISFIFO(info.st_mode));
}

void WriteFileAtomically(const std::string& requestedPath, std::string_view bytes) {
    // Resolving links first makes the rename replace the link's target while the link itself
    // stays.
    const std::string path = FollowLinks(requestedPath);
    if (IsSpecialFile(path)) return WriteToSpecialFile(path, bytes);
    std::string temporaryPath;
    Descriptor file(CreateTemporaryBeside(path, temporaryPath));
    if (file.get() < 0) ThrowErrno();
    try {
        struct stat existing {};
        // Mode bits of an existing regular file, including set-id and sticky bits, are copied; a
        // failing fchmod is ignored.
        if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
            // Keep the permissions of the file being replaced.
            ::fchmod(file.get(), existing.st_mode & 07777);
        }
        WriteAll(file.get(), bytes);
        // The content is flushed before the rename, so the name never points to a file whose data
        // has not reached the disk.
        if (::fsync(file.get()) != 0) ThrowErrno();
        if (file.Close() != 0) ThrowErrno();
        if (::rename(temporaryPath.c_str(), path.c_str()) != 0) ThrowErrno();
    } catch (...) {
        ::unlink(temporaryPath.c_str());
        throw;
    }
    SyncFolder(FolderOf(path));
}
#endif

}  // namespace zorvan
