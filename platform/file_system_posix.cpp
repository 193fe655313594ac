// Reading whole files and saving them atomically on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "file_system.h"
#include "random_id.h"
#include "text_basics.h"

namespace zorvan {
namespace {

[[noreturn]] void ThrowSystemError(int code) { throw std::system_error(code, SystemErrors()); }
[[noreturn]] void ThrowErrno() { ThrowSystemError(errno); }

/// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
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
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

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

std::string FolderOf(const std::string& path) { return std::string(PlatformFolderPart(path)); }

/// The file a path finally names: links are followed, also to a target that
/// does not exist yet, so that saving replaces the target and keeps the link.
std::string FollowLinks(const std::string& path) {
    constexpr int kMaxLinks = 40;  // as the kernel allows when resolving a path
    std::string current = path;
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 4096), '\0');
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length < 0) return current;
        target.resize(static_cast<std::size_t>(length));
        current = target.starts_with('/') ? target : FolderOf(current) + target;
    }
    return current;
}

/// Flushes a folder's entries, so that a rename in it survives a power cut.
/// Throws std::system_error of FolderFlushCategory on failure.
void SyncFolder(const std::string& folder) {
    Descriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0 || ::fsync(fd.get()) != 0 || fd.Close() != 0) {
        throw std::system_error(errno, FolderFlushCategory());
    }
}

/// Creates a new, empty file beside `path` under an unused name, with `mode`.
int CreateTemporaryBeside(const std::string& path, mode_t mode, std::string& temporaryPath) {
    const std::string stem = FolderOf(path) + "." + path.substr(FolderOf(path).size());
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporaryPath = stem + "." + MakeShortId() + ".tmp";
        const int fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

/// Gives the new file the owner and group of the file it replaces, as far as
/// the process may (anyone may keep their own user; the group needs
/// membership; another user needs privilege), then its permission bits.
/// The order matters: a change of owner clears the set-user-ID bit.
void TakeOverOwnership(int fd, const struct stat& replaced) {
    if (::fchown(fd, replaced.st_uid, replaced.st_gid) != 0) {
        if (errno != EPERM) ThrowErrno();
        if (::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid) != 0 && errno != EPERM) ThrowErrno();
    }
    if (::fchmod(fd, replaced.st_mode & 07777) != 0) ThrowErrno();
}

/// Writes `bytes` into the device or pipe at `path`, which cannot be replaced
/// by renaming without destroying it. A pipe without a reader fails at once.
void WriteToSpecialFile(const std::string& path, std::string_view bytes) {
    Descriptor file(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) ThrowErrno();
    ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
    WriteAll(file.get(), bytes);
    if (file.Close() != 0) ThrowErrno();
}

bool IsSpecialFile(const struct stat& info) {
    return S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) || S_ISFIFO(info.st_mode);
}

}  // namespace

const std::error_category& SystemErrors() { return std::generic_category(); }

bool IsExistingFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsSameFile(const std::string& first, const std::string& second) {
    struct stat firstInfo {};
    struct stat secondInfo {};
    return ::stat(first.c_str(), &firstInfo) == 0 && ::stat(second.c_str(), &secondInfo) == 0 &&
           firstInfo.st_dev == secondInfo.st_dev && firstInfo.st_ino == secondInfo.st_ino;
}

std::size_t ReadRegularFile(const std::string& path, const ReadBuffer& allocate) {
    // O_NONBLOCK keeps a pipe swapped in for the file from blocking the open.
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) ThrowErrno();
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) ThrowErrno();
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
        if (got == 0) break;  // the file shrank while we read it
        filled += static_cast<std::size_t>(got);
    }
    return filled;
}

void WriteFileAtomically(const std::string& requestedPath, std::string_view bytes) {
    const std::string path = FollowLinks(requestedPath);
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && IsSpecialFile(existing)) return WriteToSpecialFile(path, bytes);
    const bool replaces = exists && S_ISREG(existing.st_mode);

    // A file that replaces another starts private and gets the old file's
    // permissions only once they are set; a new file gets the usual mode
    // (0666 less the umask) from the start.
    std::string temporaryPath;
    Descriptor file(CreateTemporaryBeside(path, replaces ? 0600 : 0666, temporaryPath));
    if (file.get() < 0) ThrowErrno();
    try {
        if (replaces) TakeOverOwnership(file.get(), existing);
        WriteAll(file.get(), bytes);
        if (::fsync(file.get()) != 0) ThrowErrno();
        if (file.Close() != 0) ThrowErrno();
        if (::rename(temporaryPath.c_str(), path.c_str()) != 0) ThrowErrno();
    } catch (...) {
        ::unlink(temporaryPath.c_str());
        throw;
    }
    SyncFolder(FolderOf(path));
}

std::string_view PlatformFolderPart(std::string_view path) { return FolderPart(path, "/", false); }

}  // namespace zorvan
