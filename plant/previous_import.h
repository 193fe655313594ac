// Reading an earlier device-import file whose ids a conversion keeps.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "scada/scada_tag.h"

namespace zorvan {

/// An earlier device-import file could not be read or is not an array of
/// device records; what() tells why.
class PreviousImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Reads an earlier device-import file, as ParseImportFile reads one.
/// Throws PreviousImportError, whose text begins "the earlier import" or
/// "cannot read the earlier import".
std::vector<ScadaDevice> ReadPreviousImport(const std::string& path);

/// ReadPreviousImport of the file's bytes; `bytes` needs no padding.
std::vector<ScadaDevice> ParsePreviousImport(std::string_view bytes);

}  // namespace zorvan
