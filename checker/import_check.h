// Checking the devices and tags of a device-import file as the SCADA and the probe read them.
#pragma once

#include <stop_token>
#include <vector>

#include "findings.h"
#include "scada/scada_tag.h"

namespace zorvan {

/// Checks the devices of a device-import file (ours, or the SCADA's device
/// export) as the SCADA and the probe read them, and collects warnings: a
/// device that is not ModbusTCP (not read), has no address or a slave id
/// that is no unit id; and for each tag of a ModbusTCP device what makes
/// it read no register (Resolve's reason), a Bool on a register, a register
/// it shares with an earlier tag (read with that tag's type), registers it
/// reads in part with another, and a name another tag of the device has.
/// The report's `variables` counts the tags, and `importFile` is set. Once
/// `stop` is asked to stop, the check ends before the next tag, with what it
/// found so far.
CheckReport CheckImportDevices(const std::vector<ScadaDevice>& devices, std::stop_token stop = {});

}  // namespace zorvan
