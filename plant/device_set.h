// Several devices converted into one import file, all or nothing.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "conversion/convert_export.h"
#include "conversion/separators.h"
#include "conversion/short_id.h"
#include "device_list.h"

namespace zorvan {

/// A row of a device list whose export does not convert.
struct RowFailure {
    std::size_t line = 0;
    std::string exportText;
    std::string detail;  ///< what failed, in English
};

/// The import file of several devices, or why it cannot be made.
struct DeviceSet {
    std::string bytes;  ///< empty when any row failed
    std::vector<RowFailure> failures;
};

/// Converts the export of every row into one device record, in row order,
/// with `step` (when not null) applied to each built record. All or nothing:
/// every row is tried, and when any of them fails (no file, a load or mapping
/// failure, nothing importable) the set holds the failures and no bytes.
DeviceSet BuildDeviceSet(const std::vector<DeviceRow>& rows, IdSource& ids, const Separators& separators,
                         DeviceTreeStep* step);

}  // namespace zorvan
