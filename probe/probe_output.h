#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "conversion/previous_ids.h"
#include "tag_probe.h"

namespace zorvan {

/// One tag as a line: its name as a JSON string, its type, its register
/// (memaddress + address, as in 400010), the words in hex ([0000 04D2], bits
/// as 0 and 1) and the value, or "error: " and the reason. Missing fields
/// show as "-".
std::string ProbeLine(const PreviousTag& tag, const TagReading& reading);

/// One tag as a JSON object on one line, with exactly the members name,
/// type, memaddress and address (strings as in the file, null when
/// missing), words (numbers), value (a number, or null when not read or not
/// finite) and error (a string or null).
std::string ProbeJsonLine(const PreviousTag& tag, const TagReading& reading);

/// "N tags read, F failed".
std::string ProbeCountsLine(const std::vector<TagReading>& readings);

}  // namespace zorvan
