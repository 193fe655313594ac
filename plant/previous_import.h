// Reading an earlier device-import file whose ids and settings a conversion keeps.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_tree.h"
#include "scada/scada_tag.h"

namespace zorvan {

/// An earlier device-import file could not be read or is not an array of
/// device records; what() tells why.
class PreviousImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// An earlier device-import file, ours or the SCADA's device export: its
/// devices as ParseImportFile reads them and, for each, the whole record as
/// the file holds it, every member in its order and every number in its
/// own text, so that settings made in the SCADA can be carried over.
struct PreviousImport {
    std::vector<ScadaDevice> devices;
    std::vector<std::unique_ptr<JsonTree>> records;  ///< one per device, in the same order
};

/// Reads an earlier device-import file. Throws PreviousImportError, whose
/// text begins "the earlier import" or "cannot read the earlier import".
PreviousImport ReadPreviousImport(const std::string& path);

/// The devices of ReadPreviousImport alone, without their whole records.
std::vector<ScadaDevice> ReadPreviousDevices(const std::string& path);

/// ReadPreviousImport of the file's bytes; `bytes` needs no padding.
PreviousImport ParsePreviousImport(std::string_view bytes);

}  // namespace zorvan
