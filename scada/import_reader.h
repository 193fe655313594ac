// Reading a device-import file, ours or the SCADA's device export, into the SCADA's tag model.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <simdjson.h>

#include "json/json_tree.h"
#include "scada_tag.h"

namespace zorvan {

/// A device-import file that is not what one must be; what() tells why,
/// as a predicate: "is not valid JSON: ...", "is not an array of device
/// records: device [0] has no \"id\" text".
class ImportFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Reads a device-import file, ours or the SCADA's device export: a JSON
/// array of device records, each an object with a string "id" and
/// optionally "name", "type", "property" (with "address", "port" and
/// "slaveid") and "tags" (an object or array of tag records, each an object
/// with a string "id" and optionally "name", "type", "address" and
/// "memaddress", and the options of the SCADA's tag editor: "divisor",
/// "scale", "format" and "scaleReadFunction"). Fields given as integers
/// are read as their digits. A
/// leading UTF-8 byte-order mark is skipped; `bytes` needs no padding.
/// Throws ImportFileError.
std::vector<ScadaDevice> ParseImportFile(std::string_view bytes);

/// The devices of `bytes` when they look like a device-import file rather
/// than an export (a JSON array whose first element is an object), read in
/// the same single parse; nullopt otherwise. Throws ImportFileError when
/// they look like one but are not.
std::optional<std::vector<ScadaDevice>> ImportFileDevicesIfAny(std::string_view bytes);

/// ImportFileDevicesIfAny of a document already parsed, from its root.
std::optional<std::vector<ScadaDevice>> ImportFileDevicesOfRoot(simdjson::dom::element root);

/// The device record a conversion built, read as ParseImportFile reads one
/// from a file, without writing it out first.
ScadaDevice DeviceOfTree(const JsonTree& tree);

}  // namespace zorvan
