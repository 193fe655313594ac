// Which tag record each variable of an export becomes, to go from a finding to its tag.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace zorvan {

class ExportDocument;

/// For each element of the export's "variables" array, in order, the place
/// of the tag record a conversion makes of it among the device's tags (0 for
/// the first tag), or nullopt when it makes none: an element that is not an
/// object or holds no recognised key. Empty when the export has no
/// "variables" array. The tags of an import file follow this order.
std::vector<std::optional<std::size_t>> TagOfEachVariable(const ExportDocument& document);

}  // namespace zorvan
