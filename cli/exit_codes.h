// The exit statuses of zorvan-convert, which scripts rely on.
#pragma once

namespace zorvan::cli {

/// Exit status of zorvan-convert.
constexpr int kConverted = 0;     ///< done: the file was written, or a check found no errors
constexpr int kNotConverted = 1;  ///< nothing was written, or a check found errors
constexpr int kUsageError = 2;    ///< the command line is wrong

}  // namespace zorvan::cli
