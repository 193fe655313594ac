// The lines that say how each device came by its ids, for --reuse-ids and the window.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plant/id_reuse.h"

namespace zorvan {

/// "device \"<name>\": id reused, tag ids: 12 reused, 3 new" (or "id new").
std::string ReuseCountLine(const ReuseCount& count);

/// A tag of the earlier device as a report names it: its name as a JSON
/// string, or, for a tag without one, `id "<id>"`.
std::string GoneTagText(const GoneTag& tag);

/// "device \"<name>\": no longer has tags \"OldPump\", \"OldValve\"" ("tag"
/// for one; each as GoneTagText), or nullopt when the new
/// file holds the id of every tag of the earlier device.
std::optional<std::string> GoneTagsLine(const ReuseCount& count);

/// What --reuse-ids reports and the window's status line shows: per device
/// of the run, in order, its ReuseCountLine and then its GoneTagsLine if any.
std::vector<std::string> ReuseReportLines(const IdReuse& reuse);

}  // namespace zorvan
