#pragma once

#include <string>

#include "plant/id_reuse.h"

namespace zorvan {

/// "device \"<name>\": id reused, tag ids: 12 reused, 3 new" (or "id new").
std::string ReuseCountLine(const ReuseCount& count);

}  // namespace zorvan
