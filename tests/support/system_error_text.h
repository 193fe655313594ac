// The system's text for the failures the tests provoke, on POSIX systems and on Windows.
#pragma once

#include <string>
#include <system_error>

#include "platform/file_system.h"

namespace zorvan::testing {

/// The system's text for a failure, as the programs show it: the errno value
/// `posix` on POSIX systems, the Windows error code `windows` on Windows.
inline std::string SystemErrorText([[maybe_unused]] std::errc posix, [[maybe_unused]] int windows) {
#ifdef _WIN32
    return SystemErrors().message(windows);
#else
    return SystemErrors().message(static_cast<int>(posix));
#endif
}

/// Windows error codes of the failures the tests provoke.
inline constexpr int kWindowsFileNotFound = 2;       // ERROR_FILE_NOT_FOUND
inline constexpr int kWindowsPathNotFound = 3;       // ERROR_PATH_NOT_FOUND
inline constexpr int kWindowsAccessDenied = 5;       // ERROR_ACCESS_DENIED
inline constexpr int kWindowsSharingViolation = 32;  // ERROR_SHARING_VIOLATION

}  // namespace zorvan::testing
