// Checking the devices and tags of a device-import file as the SCADA and the probe read them.
#include "import_check.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <variant>

#include "json/json_text.h"
#include "scada/register_occupancy.h"
#include "scada/scada_value.h"

namespace zorvan {
namespace {

constexpr std::string_view kModbusTcp = "ModbusTCP";

// For example, "device", 2 and the name Pump give `device [2] "Pump"`, and without a name just
// `device [2]`.
std::string Named(std::string_view what, std::size_t position, const std::optional<std::string>& name) {
    std::string place = std::string(what) + " [" + std::to_string(position) + "]";
    if (name) place += " " + JsonString(*name);
    return place;
}

/// Whether `slaveId` is a unit id from 0 to 255, as the SCADA sends it.
bool IsUnitId(const std::string& slaveId) {
    // Only one to three plain digits get through to stoi, so signs, spaces and long texts are
    // refused and stoi cannot fail; "007" passes as 7, while "256" passes the length test but
    // fails the range.
    if (slaveId.empty() || slaveId.size() > 3 || slaveId.find_first_not_of("0123456789") != std::string::npos)
        return false;
    return std::stoi(slaveId) <= 255;
}

class ImportChecker {
public:
    ImportChecker(CheckReport& report, std::stop_token stop) : report_(report), stop_(std::move(stop)) {}

    void CheckDevice(const ScadaDevice& device, std::size_t position) {
        const std::string place = Named("device", position, device.name);
        // Tags are counted before the type test, so the tags of a device that is skipped still
        // count.
        report_.variables += device.tags.size();
        // A device that is not ModbusTCP gets this one warning, and none of its tags are checked.
        if (device.type != kModbusTcp) {
            Warn(place, "type " + JsonString(device.type.value_or("")) + " is not ModbusTCP, so it is not read");
            return;
        }
        if (!device.address || device.address->empty()) Warn(place, "has no address");
        if (device.slaveId && !IsUnitId(*device.slaveId)) {
            Warn(place, "slaveid " + JsonString(*device.slaveId) + " is not a unit id from 0 to 255");
        }
        // These maps are made anew for each device, so the same name or register on two different
        // devices is never warned about.
        std::unordered_map<std::string, std::string> names;
        std::unordered_map<std::uint32_t, std::string> starts;  // kind and register -> the first tag there
        RegisterOccupancy occupancy;
        for (std::size_t i = 0; i < device.tags.size(); ++i) {
            // Leaves the device part way through its tags; the device loop in CheckImportDevices
            // then sees the same stop and checks no further device.
            if (stop_.stop_requested()) return;
            const ScadaTag& tag = device.tags[i];
            // Named with an empty kind gives " [3] "Level"", and substr(1) drops the leading
            // space, giving `device [0] "Pump" tag [3] "Level"`.
            const std::string tagPlace = place + " tag " + Named("", i, tag.identity.name).substr(1);
            if (tag.identity.name) {
                // try_emplace keeps the first tag's place, so each later tag with that name is
                // warned against the first one; tags without a name are never compared.
                const auto [first, added] = names.try_emplace(*tag.identity.name, tagPlace);
                if (!added)
                    Warn(tagPlace, "name " + JsonString(*tag.identity.name) + " is also the name of " + first->second);
            }
            CheckRegisters(tag, tagPlace, starts, occupancy);
        }
    }

private:
    void CheckRegisters(const ScadaTag& tag, const std::string& place,
                        std::unordered_map<std::uint32_t, std::string>& starts, RegisterOccupancy& occupancy) {
        // Resolve yields either an UnreadableTag with its reason or the RegisterSpan the tag
        // reads.
        const auto resolved = Resolve(tag);
        if (const auto* unreadable = std::get_if<UnreadableTag>(&resolved)) {
            Warn(place, unreadable->reason + ", so the SCADA reads nothing for it");
            return;
        }
        const RegisterSpan span = std::get<RegisterSpan>(resolved);
        if (ReadsBitOfRegister(tag)) {
            Warn(place, "type \"Bool\" on " + KindWithArticle(span.kind) + ": " + std::string(BoolOnRegisterRule()));
        }
        // Packs kind and first register into one number with a stride of kLastRegister + 1, so
        // equal register numbers of different kinds get different keys.
        const std::uint32_t key = static_cast<std::uint32_t>(span.kind) * (kLastRegister + 1) + span.first;
        // This catches only tags that start at the same register; spans that overlap in part are
        // caught by occupancy below.
        const auto [first, added] = starts.try_emplace(key, place);
        if (!added) {
            Warn(place, "reads " + RegisterLabel(span.kind, span.first) + ", as does " + first->second + "; " +
                            std::string(SharedRegisterRule()));
        }
        // Adds one warning for each earlier tag whose span OverlapsOf reports as overlapping this
        // one.
        for (const auto& earlier : occupancy.OverlapsOf(span, place)) {
            Warn(place, "type " + JsonString(*tag.type) + " reads " + SpanLabel(span) + ", which overlaps " +
                            earlier.place + " at " + SpanLabel(earlier.span));
        }
    }

    // Warnings from this checker carry only a place and a message; position, variable, member and
    // value stay empty.
    void Warn(const std::string& place, std::string message) {
        report_.findings.push_back(
            {FindingSeverity::Warning, place, std::nullopt, std::nullopt, {}, std::nullopt, std::move(message)});
    }

    CheckReport& report_;
    std::stop_token stop_;
};

}  // namespace

CheckReport CheckImportDevices(const std::vector<ScadaDevice>& devices, std::stop_token stop) {
    CheckReport report;
    report.importFile = true;
    ImportChecker checker(report, stop);
    // The stop is also tested between devices, so a stop asked during one device's tags ends the
    // whole check.
    for (std::size_t i = 0; i < devices.size() && !stop.stop_requested(); ++i) checker.CheckDevice(devices[i], i);
    return report;
}

}  // namespace zorvan
