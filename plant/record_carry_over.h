// Laying a conversion over the earlier record of its device, so that a re-import keeps the SCADA's settings.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_tree.h"

namespace zorvan {

/// A kept tag that keeps the earlier record's type, of the same value and
/// size as the export's but in another byte or word order.
struct KeptType {
    std::string tag;       ///< the tag's name
    std::string kept;      ///< e.g. "Float32MLE"
    std::string exported;  ///< the type this conversion gives, e.g. "Float32"
};

/// A kept tag whose type the export changed to another value or size.
struct ChangedType {
    std::string tag;
    std::string earlier;
    std::string exported;
    std::vector<std::string> settings;  ///< what came over onto the tag of the new type, as SettingLabel names it
};

/// How many kept tags of a device keep one setting.
struct SettingCount {
    std::string label;
    std::size_t tags = 0;
    bool operator==(const SettingCount&) const = default;
};

/// What laying a conversion over an earlier record kept of that record.
struct CarriedSettings {
    /// The device's settings that differ from what the conversion writes,
    /// or that it does not write, in the earlier record's order, as
    /// SettingLabel names them; "port" for an earlier address's port.
    std::vector<std::string> device;
    std::size_t tagsWithSettings = 0;       ///< kept tags that keep at least one setting
    std::vector<SettingCount> tagSettings;  ///< the logging, scale, ... labels first, then others as met
    std::vector<KeptType> typesKept;
    std::vector<ChangedType> typesChanged;
};

/// How a report names the member `name` of a device or tag record:
/// "logging" for "daq", "decimals" for "format", "FC16" for "forceFC16";
/// any other member by its own name.
std::string SettingLabel(std::string_view name);

/// Whether the earlier record's "address" `earlier` stays, port included,
/// when the address typed now is `typed`: it is the same text, or `typed`
/// followed by ":" and a port number.
bool KeepsEarlierAddress(std::string_view typed, std::string_view earlier);

/// The device record of this conversion, `built` (its ids already those it
/// takes), laid over the record `earlier` of the same device: the earlier
/// record with the conversion's own fields replaced. The conversion owns
/// the device's "id", "name", "type", "tags", "property"."slaveid" and
/// "property"."address" (the earlier address stays when KeepsEarlierAddress
/// says so), and of each tag its "id", "name", "address", "memaddress" and
/// "type" (the earlier type stays when it differs only in byte or word
/// order). Every other member of the earlier device, its "property" and each
/// tag kept (the tag of `earlier` with the same "id") stays, with its value
/// as it was, at any depth, and in its place; a member only the conversion
/// has follows them. Tags follow the conversion's order; a tag new to the
/// earlier record is the conversion's as built, and earlier tags that the
/// conversion does not hold are gone. `said` gets what was kept.
std::unique_ptr<JsonTree> CarryOver(const JsonTree& built, const JsonTree& earlier, CarriedSettings& said);

}  // namespace zorvan
