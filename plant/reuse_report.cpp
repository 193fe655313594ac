// The lines that say how each device came by its ids and what it keeps, for --reuse-ids and the window.
#include "reuse_report.h"

#include "json/json_text.h"

namespace zorvan {
namespace {

std::string DeviceLead(const ReuseCount& count) {
    std::string line = "device ";
    // The name is appended as a quoted, escaped JSON string, e.g. device "PLC-1".
    AppendJsonString(line, count.deviceName);
    return line;
}

// Puts the separator only between parts, so an empty list gives "" and a single part gets no
// separator.
std::string Joined(const std::vector<std::string>& parts, std::string_view between) {
    std::string joined;
    for (const std::string& part : parts) {
        if (!joined.empty()) joined += between;
        joined += part;
    }
    return joined;
}

std::string TagSettingsPart(const CarriedSettings& settings) {
    // Singular wording only for exactly one tag. The counts follow tagSettings' order, e.g. "5
    // tags keep their settings (logging 5, scale 5)".
    const bool one = settings.tagsWithSettings == 1;
    std::string part =
        std::to_string(settings.tagsWithSettings) + (one ? " tag keeps its settings (" : " tags keep their settings (");
    std::vector<std::string> counts;
    for (const SettingCount& count : settings.tagSettings)
        counts.push_back(count.label + " " + std::to_string(count.tags));
    return part + Joined(counts, ", ") + ")";
}

std::string KeptTypePart(const KeptType& type) {
    return JsonString(type.tag) + " keeps type " + type.kept + " (the export says " + type.exported + ")";
}

std::string ChangedTypePart(const ChangedType& type) {
    std::string part =
        JsonString(type.tag) + " takes the export's type " + type.exported + " (it was " + type.earlier + ")";
    // "and keeps its ..." is added only when the tag kept some settings onto its new type.
    if (type.settings.empty()) return part;
    return part + " and keeps its " + Joined(type.settings, ", ");
}

}  // namespace

std::string ReuseCountLine(const ReuseCount& count) {
    std::string line = DeviceLead(count);
    // The ids reused and new are counted elsewhere, in ReuseCount; this line only formats them.
    line += count.deviceReused ? ": id reused" : ": id new";
    line += ", tag ids: " + std::to_string(count.tagsReused) + " reused, " + std::to_string(count.tagsNew) + " new";
    return line;
}

std::optional<std::string> KeptSettingsLine(const ReuseCount& count) {
    const CarriedSettings& settings = count.settings;
    std::vector<std::string> parts;
    // Parts appear in a fixed order: device settings, tag counts, kept types, then changed types,
    // all joined with "; ".
    if (!settings.device.empty()) parts.push_back("kept the SCADA's " + Joined(settings.device, ", "));
    if (settings.tagsWithSettings > 0) parts.push_back(TagSettingsPart(settings));
    for (const KeptType& type : settings.typesKept) parts.push_back(KeptTypePart(type));
    for (const ChangedType& type : settings.typesChanged) parts.push_back(ChangedTypePart(type));
    // A device that keeps nothing gets no line at all.
    if (parts.empty()) return std::nullopt;
    return DeviceLead(count) + ": " + Joined(parts, "; ");
}

std::string GoneTagText(const GoneTag& tag) {
    std::string text;
    // A tag without a name is shown by its id with an "id " prefix, e.g. id "t7".
    if (!tag.name) text = "id ";
    AppendJsonString(text, tag.name.value_or(tag.id));
    return text;
}

std::optional<std::string> GoneTagsLine(const ReuseCount& count) {
    if (count.tagsGone.empty()) return std::nullopt;
    // The singular or plural wording depends on whether exactly one tag is gone.
    const bool one = count.tagsGone.size() == 1;
    std::string line = DeviceLead(count);
    line += one ? ": no longer has tag " : ": no longer has tags ";
    for (std::size_t i = 0; i < count.tagsGone.size(); ++i) {
        if (i > 0) line += ", ";
        line += GoneTagText(count.tagsGone[i]);
    }
    line += one ? "; its settings go with it" : "; their settings go with them";
    return line;
}

std::string NotInRunLine(const GoneTag& device) {
    return "device " + GoneTagText(device) +
           " of the earlier file is not in this conversion; importing this file leaves it in the SCADA as it is";
}

std::vector<std::string> ReuseReportLines(const IdReuse& reuse) {
    std::vector<std::string> lines;
    // The three lines of each device stay together, in the order Counts() gives the devices.
    for (const auto& count : reuse.Counts()) {
        lines.push_back(ReuseCountLine(count));
        if (auto kept = KeptSettingsLine(count)) lines.push_back(std::move(*kept));
        if (auto gone = GoneTagsLine(count)) lines.push_back(std::move(*gone));
    }
    // Devices of the earlier file that the run lacks are listed last.
    for (const GoneTag& device : reuse.DevicesNotInRun()) lines.push_back(NotInRunLine(device));
    return lines;
}

}  // namespace zorvan
