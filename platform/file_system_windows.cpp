// Reading whole files and saving them atomically on Windows, with long and UTF-16 paths.
#include <windows.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <system_error>

#include "file_system.h"
#include "random_id.h"
#include "text_basics.h"

namespace zorvan {

/// `text` (UTF-8) as UTF-16, for the wide file-system calls. A path too long
/// for the classic limit of 260 characters is made absolute and given the
/// "\\?\" prefix, which lifts that limit.
std::wstring WidePath(std::string_view text);

namespace {

/// The Windows error texts, as FormatMessageW gives them, without the final line break.
class WindowsErrorCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "windows"; }
    std::string message(int code) const override {
        wchar_t* text = nullptr;
        const DWORD length =
            FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        std::wstring wide(text, length);
        LocalFree(text);
        while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' ')) wide.pop_back();
        if (wide.empty()) return "error " + std::to_string(code);
        const int size =
            WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
        std::string utf8(static_cast<std::size_t>(size), '\0');
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size, nullptr,
                            nullptr);
        return utf8;
    }
};

[[noreturn]] void ThrowWindowsError(DWORD code) { throw std::system_error(static_cast<int>(code), SystemErrors()); }
[[noreturn]] void ThrowLastError() { ThrowWindowsError(GetLastError()); }

/// Closes a handle when it goes out of scope.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (Valid()) CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    /// Closes now; false when CloseHandle failed.
    bool Close() {
        const bool closed = CloseHandle(handle_) != 0;
        handle_ = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE handle_;
};

/// The largest piece handed to one ReadFile or WriteFile, whose lengths are DWORDs.
constexpr std::size_t kLargestPiece = 1u << 30;

DWORD PieceLength(std::size_t remaining) { return static_cast<DWORD>(std::min(remaining, kLargestPiece)); }

void WriteAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), PieceLength(bytes.size()), &written, nullptr)) ThrowLastError();
        bytes.remove_prefix(written);
    }
}

/// Whether `path` names a device (NUL, CON, COM1, also as "aux.json" where
/// Windows reads it so) or opens as something other than a disk file, a pipe.
bool IsDevice(const std::wstring& path) {
    wchar_t full[16] = {};
    const DWORD length = GetFullPathNameW(path.c_str(), 16, full, nullptr);
    if (length > 0 && length < 16 && std::wstring_view(full).starts_with(L"\\\\.\\")) return true;
    Handle probe(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return probe.Valid() && GetFileType(probe.get()) != FILE_TYPE_DISK;
}

/// Writes `bytes` into the device at `path` (NUL, for one), which is never replaced.
void WriteToDevice(const std::wstring& path, std::string_view bytes) {
    Handle device(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!device.Valid()) ThrowLastError();
    WriteAll(device.get(), bytes);
    if (!device.Close()) ThrowLastError();
}

/// Creates a new, empty file beside `path` under an unused name, open to this
/// process alone until it is closed.
HANDLE CreateTemporaryBeside(const std::string& path, std::wstring& temporaryPath) {
    const std::string_view folder = PlatformFolderPart(path);
    const std::string stem = std::string(folder) + "." + path.substr(folder.size());
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporaryPath = WidePath(stem + "." + MakeShortId() + ".tmp");
        const HANDLE file =
            CreateFileW(temporaryPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
    }
    return INVALID_HANDLE_VALUE;
}

std::wstring Utf16(std::string_view text) {
    if (text.empty()) return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

/// Paths from this length on may pass MAX_PATH (260) once Windows has made
/// them absolute; they get the long-path prefix.
constexpr std::size_t kLongPath = MAX_PATH - 12;

/// `path` made absolute with the "\\?\" (or "\\?\UNC\") prefix, under which
/// Windows takes it as it stands and without the MAX_PATH limit.
std::wstring ExtendedLengthPath(const std::wstring& path) {
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    full.resize(GetFullPathNameW(path.c_str(), size, full.data(), nullptr));
    if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\")) return full;
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

/// What tells one file from every other: its volume's serial number and its
/// file index on that volume.
struct FileIdentity {
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;
    bool operator==(const FileIdentity&) const = default;
};

/// The identity of the file or folder at `path`, links followed; none when
/// it cannot be opened. Opened without access rights and sharing everything,
/// so that a file another program holds open can be examined too.
std::optional<FileIdentity> IdentityOf(const std::wstring& path) {
    Handle file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file.Valid() || GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.get(), &info)) {
        return std::nullopt;
    }
    return FileIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

}  // namespace

const std::error_category& SystemErrors() {
    static const WindowsErrorCategory category;
    return category;
}

std::wstring WidePath(std::string_view text) {
    std::wstring wide = Utf16(text);
    return wide.size() >= kLongPath ? ExtendedLengthPath(wide) : wide;
}

bool IsExistingFile(const std::string& path) {
    const std::wstring wide = WidePath(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && !IsDevice(wide);
}

bool IsSameFile(const std::string& first, const std::string& second) {
    const std::optional<FileIdentity> firstIdentity = IdentityOf(WidePath(first));
    return firstIdentity && firstIdentity == IdentityOf(WidePath(second));
}

std::size_t ReadRegularFile(const std::string& path, const ReadBuffer& allocate) {
    // The readers of this program take turns. The file is opened without
    // sharing, so a second reader in this program (the window checks an
    // export on a thread of its own while Convert or Read device loads it)
    // would be refused as another program is, and its run fail.
    static std::mutex oneReaderAtATime;
    const std::lock_guard<std::mutex> turn(oneReaderAtATime);
    // No sharing: no other program may write the file while it is read.
    Handle file(CreateFileW(WidePath(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.Valid()) ThrowLastError();
    if (GetFileType(file.get()) != FILE_TYPE_DISK)
        throw std::system_error(std::make_error_code(std::errc::invalid_argument));
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) ThrowLastError();
    const auto length = static_cast<std::size_t>(size.QuadPart);
    char* buffer = allocate(length);
    std::size_t filled = 0;
    while (filled < length) {
        DWORD got = 0;
        if (!ReadFile(file.get(), buffer + filled, PieceLength(length - filled), &got, nullptr)) ThrowLastError();
        if (got == 0) break;  // the file shrank while we read it
        filled += got;
    }
    return filled;
}

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
    const std::wstring target = WidePath(path);
    if (IsDevice(target)) return WriteToDevice(target, bytes);
    // Windows does not let a program overwrite a read-only file; a rename
    // would get around that, so refuse as overwriting would.
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        ThrowWindowsError(ERROR_ACCESS_DENIED);
    }
    std::wstring temporary;
    Handle file(CreateTemporaryBeside(path, temporary));
    if (!file.Valid()) ThrowLastError();
    try {
        WriteAll(file.get(), bytes);
        if (!FlushFileBuffers(file.get())) ThrowLastError();
        if (!file.Close()) ThrowLastError();
        // One rename that replaces the old file, if any; the call returns
        // once the move is on disk.
        if (!MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            ThrowLastError();
        }
    } catch (...) {
        const DWORD failure = GetLastError();
        if (file.Valid()) file.Close();
        DeleteFileW(temporary.c_str());
        SetLastError(failure);
        throw;
    }
}

std::string_view PlatformFolderPart(std::string_view path) { return FolderPart(path, "\\/", true); }

}  // namespace zorvan
