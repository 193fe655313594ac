// The devices of a device list's rows, converted in memory for a read.
#pragma once

#include <string>
#include <vector>

#include "conversion/separators.h"
#include "plant/device_list.h"
#include "probe_source.h"
#include "scada/scada_tag.h"

namespace zorvan {

/// The devices of a device list's rows, as a probe reads them.
struct PlantSource {
    std::vector<ScadaDevice> devices;  ///< the rows' ModbusTCP devices, in list order
    /// Lines for the user, in list order: each row that gives nothing to
    /// read (`LIST: line 3 (rio4.json): why`), each variable that makes no
    /// tag, and the notes of ModbusTcpTargets.
    std::vector<std::string> lines;
    bool someFailed = false;  ///< a row gave nothing, or a variable made no tag
};

/// Converts each row's export in memory with the row's IP address and
/// device name, as LoadProbeSource converts one export, writing nothing.
/// A row whose file is a device-import file, or gives nothing to read, is
/// named in `lines` and the others are still taken; `listName` leads each
/// row's line. Throws ProbeSourceStopped when `stop` (when set) says yes
/// between rows, or within one row as LoadProbeSource does.
PlantSource LoadPlantSource(const std::vector<DeviceRow>& rows, const std::string& listName,
                            const Separators& separators, const LoadStopCheck& stop = {});

}  // namespace zorvan
