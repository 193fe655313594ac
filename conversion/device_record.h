// The device record of an import file: its members, defaults and the keys of its tag records.
#pragma once

#include <string>
#include <string_view>

#include "json/json_tree.h"
#include "short_id.h"

namespace zorvan {

/// The name a device record gets for `deviceName`: itself, or ZORVAN when empty.
std::string_view DeviceNameOf(std::string_view deviceName);

/// Fills the root of `tree` with the device record: "id" ("d_" and a fresh
/// short identifier), "property" (address, port, slot, rack, slaveid,
/// baudrate, databits, stopbits, parity), "enabled", "name" (ZORVAN when
/// `deviceName` is empty), "type" and "polling". An empty `slaveText` gives
/// slave id "1".
void CreateDeviceRecord(JsonTree& tree, std::string_view ipAddress, std::string_view deviceName,
                        std::string_view slaveText, IdSource& ids);

/// The slave id a device record gets from `slaveText`: the text itself, or
/// "1" when it is empty.
std::string_view SlaveIdOf(std::string_view slaveText);

/// The member name of a tag record, "t_" followed by its short identifier.
std::string TagKey(std::string_view tagId);

/// Sets tags/t_<id>/id to "t_<id>" and returns the tag record's node.
JsonTree::NodeId SetTagIdField(JsonTree& tree, std::string_view tagId);

/// Appends to tag record `tag` the logging settings every tag the SCADA
/// makes carries, "daq": {"enabled": false, "interval": 60, "changed":
/// false, "restored": false}; the SCADA's screens fail on a tag without them.
void AddDefaultLogging(JsonTree& tree, JsonTree::NodeId tag);

/// Places tags/t_<id>/<field> and returns its node.
JsonTree::NodeId PlaceTagField(JsonTree& tree, std::string_view tagId, std::string_view field);

}  // namespace zorvan
