// The device record of an import file: its members, defaults and the keys of its tag records.
#include "device_record.h"

namespace zorvan {
namespace {

constexpr std::string_view kDefaultDeviceName = "ZORVAN";
constexpr std::string_view kDefaultSlaveId = "1";

void SetString(JsonTree& tree, std::initializer_list<std::string_view> path, std::string_view text) {
    tree.SetString(tree.Place(tree.Root(), path), text);
}

void SetNumber(JsonTree& tree, std::initializer_list<std::string_view> path, std::string_view digits) {
    tree.SetNumberText(tree.Place(tree.Root(), path), digits);
}

void SetNull(JsonTree& tree, std::initializer_list<std::string_view> path) {
    tree.SetNull(tree.Place(tree.Root(), path));
}

}  // namespace

std::string_view DeviceNameOf(std::string_view deviceName) {
    return deviceName.empty() ? kDefaultDeviceName : deviceName;
}

// Builds the whole device record under the root. In the export walk, the first tag's identifier is
// drawn before this runs, so the "d_" identifier is the next one drawn after it.
void CreateDeviceRecord(JsonTree& tree, std::string_view ipAddress, std::string_view deviceName,
                        std::string_view slaveText, IdSource& ids) {
    SetString(tree, {"id"}, "d_" + ids.NextShortId());
    SetString(tree, {"property", "address"}, ipAddress);
    // Port, slot and rack are written as JSON null, not left out.
    SetNull(tree, {"property", "port"});
    SetNull(tree, {"property", "slot"});
    SetNull(tree, {"property", "rack"});
    // Written as a string, not a number: an empty slave text gives "1", and "7" stays "7".
    SetString(tree, {"property", "slaveid"}, SlaveIdOf(slaveText));
    // Whole numbers: their number text is the same digits in every region.
    SetNumber(tree, {"property", "baudrate"}, "9600");
    SetNumber(tree, {"property", "databits"}, "8");
    SetNumber(tree, {"property", "stopbits"}, "1");
    SetString(tree, {"property", "parity"}, "None");
    // Every device record starts enabled; nothing here turns it off.
    tree.SetBoolean(tree.Place(tree.Root(), {"enabled"}), true);
    SetString(tree, {"name"}, DeviceNameOf(deviceName));
    SetString(tree, {"type"}, "ModbusTCP");
    SetNumber(tree, {"polling"}, "1000");
}

std::string_view SlaveIdOf(std::string_view slaveText) { return slaveText.empty() ? kDefaultSlaveId : slaveText; }

// Prefixes the short identifier, so "a1B2" gives "t_a1B2".
std::string TagKey(std::string_view tagId) {
    std::string key = "t_";
    key += tagId;
    return key;
}

// The tag's member name and its "id" value are the same text, so tags/t_a1B2/id holds "t_a1B2".
// The walk calls this once per tag, before any field rule.
JsonTree::NodeId SetTagIdField(JsonTree& tree, std::string_view tagId) {
    const std::string key = TagKey(tagId);
    const JsonTree::NodeId tag = tree.Place(tree.Root(), {"tags", key});
    tree.SetString(tree.PlaceMember(tag, "id"), key);
    return tag;
}

// The interval is set as the number text 60, the same digits in every region.
void AddDefaultLogging(JsonTree& tree, JsonTree::NodeId tag) {
    const JsonTree::NodeId daq = tree.PlaceMember(tag, "daq");
    tree.SetBoolean(tree.PlaceMember(daq, "enabled"), false);
    tree.SetNumberText(tree.PlaceMember(daq, "interval"), "60");
    tree.SetBoolean(tree.PlaceMember(daq, "changed"), false);
    tree.SetBoolean(tree.PlaceMember(daq, "restored"), false);
}

// The tag key is rebuilt on each call, and the path runs from the root through "tags" to the
// field.
JsonTree::NodeId PlaceTagField(JsonTree& tree, std::string_view tagId, std::string_view field) {
    return tree.Place(tree.Root(), {"tags", TagKey(tagId), field});
}

}  // namespace zorvan
