// The devices of a device list's rows, converted in memory for a read.
#include "plant_source.h"

#include "probe_source.h"
#include "read_engine.h"

namespace zorvan {
namespace {

/// Why a row's export gives nothing to probe, from what its conversion said
/// (`detail`, `lastMessage`) or from `failure`.
std::string RowFailureReason(const ProbeSourceError& failure, const std::string& detail,
                             const std::string& lastMessage) {
    // The text the conversion's second callback last gave wins; the last message counts only when
    // the error says the conversion explained itself; otherwise the exception's own text is used.
    if (!detail.empty()) return detail;
    if (failure.ConversionSaidWhy() && !lastMessage.empty()) return lastMessage;
    return failure.what();
}

}  // namespace

PlantSource LoadPlantSource(const std::vector<DeviceRow>& rows, const std::string& listName,
                            const Separators& separators, const LoadStopCheck& stop) {
    PlantSource plant;
    for (const DeviceRow& row : rows) {
        // Every line about a row starts with the list, its line number and its export, so a
        // message can be traced to its row.
        const std::string where = listName + ": line " + std::to_string(row.line) + " (" + row.exportText + "): ";
        std::string detail;
        std::string lastMessage;
        // Declared inside the loop, so each row starts with empty texts; each callback overwrites,
        // and only the latest text of each kind is kept.
        const ConversionMessages messages{[&](std::string_view text) { lastMessage = text; },
                                          [&](std::string_view text) { detail = text; }};
        try {
            ProbeSource source =
                LoadProbeSource(row.exportPath, row.ipAddress, row.deviceName, separators, messages, stop);
            // An import file goes through the same catch, so it is reported like any other row
            // failure.
            if (source.importFile) throw ProbeSourceError("a device-import file, not an export");
            for (const auto& unconverted : source.unconvertedVariables) plant.lines.push_back(where + unconverted);
            // Unconverted variables mark the plant as partly failed, yet the row's converted
            // devices are still kept.
            plant.someFailed = plant.someFailed || !source.unconvertedVariables.empty();
            ReadTargets targets = ModbusTcpTargets(std::move(source.devices), !row.ipAddress.empty());
            for (auto& note : targets.notes) plant.lines.push_back(std::move(note));
            for (auto& device : targets.devices) plant.devices.push_back(std::move(device));
        } catch (const ProbeSourceError& failure) {
            // A failing row adds one line and sets someFailed; the rows after it are still loaded.
            plant.lines.push_back(where + RowFailureReason(failure, detail, lastMessage));
            plant.someFailed = true;
        }
    }
    return plant;
}

}  // namespace zorvan
