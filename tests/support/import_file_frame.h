// The frame an import file written by the conversion has, for tests that check written files.
#pragma once

#include <string>

namespace zorvan::testing {

/// Whether `bytes` have the frame of an import file as the conversion writes
/// it: "[", CR LF and the first device's "{" at the start, the last device's
/// "}", CR LF, "]" and CR LF at the end.
inline bool LooksLikeImportFile(const std::string& bytes) {
    return bytes.starts_with("[\r\n{\n") && bytes.ends_with("\n}\r\n]\r\n");
}

}  // namespace zorvan::testing
