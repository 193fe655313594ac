// The lines that say how each device came by its ids and what it keeps, for --reuse-ids and the window.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plant/id_reuse.h"

namespace zorvan {

/// "device \"<name>\": id reused, tag ids: 12 reused, 3 new" (or "id new").
std::string ReuseCountLine(const ReuseCount& count);

/// What the device keeps of the SCADA's settings, before the file is
/// written: "device \"PLC-1\": kept the SCADA's polling, enabled, delay,
/// FC16; 5 tags keep their settings (logging 5, scale 5, decimals 5);
/// \"FlowRate\" keeps type Float32MLE (the export says Float32)"; a tag the
/// export gives another value type: "\"Level\" takes the export's type
/// Float32 (it was Int16) and keeps its scale".
/// nullopt when the device keeps nothing beyond the conversion's own fields.
std::optional<std::string> KeptSettingsLine(const ReuseCount& count);

/// A tag of the earlier device as a report names it: its name as a JSON
/// string, or, for a tag without one, `id "<id>"`.
std::string GoneTagText(const GoneTag& tag);

/// "device \"<name>\": no longer has tags \"OldPump\", \"OldValve\"; their
/// settings go with them" ("tag" and "its settings go with it" for one; each
/// as GoneTagText), or nullopt when the new file holds the id of every tag
/// of the earlier device.
std::optional<std::string> GoneTagsLine(const ReuseCount& count);

/// "device \"PLC-B\" of the earlier file is not in this conversion;
/// importing this file leaves it in the SCADA as it is" (the device as
/// GoneTagText names a record).
std::string NotInRunLine(const GoneTag& device);

/// What --reuse-ids reports and the window shows: per device of the run, in
/// order, its ReuseCountLine, KeptSettingsLine and GoneTagsLine, then a
/// NotInRunLine for each device of the earlier file that none took.
std::vector<std::string> ReuseReportLines(const IdReuse& reuse);

}  // namespace zorvan
