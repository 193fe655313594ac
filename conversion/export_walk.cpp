// Walking an export's variables into the device record and its tag records.
#include "export_walk.h"

#include <array>
#include <optional>
#include <utility>

#include "device_record.h"
#include "export_document.h"
#include "json/json_text.h"

namespace zorvan {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

std::string_view KindName(element_type type) {
    switch (type) {
        case element_type::ARRAY: return "array";
        case element_type::OBJECT: return "object";
        case element_type::STRING: return "string";
        case element_type::BOOL: return "boolean";
        case element_type::NULL_VALUE: return "null";
        default: return "number";
    }
}

std::string_view TextOf(element value) {
    std::string_view text;
    return value.get_string().get(text) ? std::string_view{} : text;
}

/// The "modbusSlave" text the device record is made with: empty (the
/// default) when it is missing, no string or ignored.
std::string_view SlaveText(const RootMembers& members) {
    return members.hasSlave && !members.SlaveIgnored() ? TextOf(members.slave) : std::string_view{};
}

bool IsEmpty(element value) {
    simdjson::dom::object object;
    if (!value.get_object().get(object)) return object.begin() == object.end();
    simdjson::dom::array array;
    if (!value.get_array().get(array)) return array.begin() == array.end();
    return false;
}

}  // namespace

std::string VariableLabel(std::size_t position, const RecognisedMemberList& members) {
    std::string label = "variables[" + std::to_string(position) + "]";
    for (const auto& member : members) {
        if (member.key == RecognisedKey::Variable && member.value.is_string()) {
            label += ' ';
            AppendJsonString(label, TextOf(member.value));
        }
    }
    return label;
}

namespace {

/// The first failure of `members`' field rules, tried on a tag record of
/// their own; nullopt when every rule applies.
std::optional<std::string> FirstRuleFailure(const RecognisedMemberList& members, const Separators& separators) {
    JsonTree scratch;
    try {
        for (const auto& member : members) {
            ApplyFieldRule(scratch, scratch.Root(), member.key, ReadFieldValue(member.value), separators);
        }
    } catch (const MappingFailure& failure) {
        return failure.what();
    }
    return std::nullopt;
}

/// Builds the tag record of one variable object and, on the first
/// recognised key of the run, the device record.
class VariableMapper {
public:
    VariableMapper(const DeviceInputs& device, IdSource& ids, const Separators& separators, JsonTree& tree,
                   FailingVariables failing)
        : device_(device), ids_(ids), separators_(separators), tree_(tree), failing_(failing) {}

    void SetSlaveText(std::string_view slave) { slave_ = slave; }
    bool DeviceCreated() const { return deviceCreated_; }
    std::vector<std::string> TakeLeftOut() { return std::move(leftOut_); }

    void Map(const VariableEntry& entry, std::size_t position) {
        if (entry.kind == VariableEntryKind::NotAnObject || entry.kind == VariableEntryKind::EmptyObject) return;
        // Every non-empty object draws an identifier, also one without a recognised key.
        const std::string tagId = ids_.NextShortId();
        if (entry.kind != VariableEntryKind::MakesTag) return;
        const RecognisedMemberList& members = entry.members;
        EnsureDevice();
        // Tried first, so that a variable left out leaves nothing of its tag behind.
        if (failing_ == FailingVariables::LeaveOut) {
            if (const auto failure = FirstRuleFailure(members, separators_)) {
                leftOut_.push_back(VariableLabel(position, members) + ": " + *failure);
                return;
            }
        }
        try {
            // The identifier field is set once, before the first rule.
            const JsonTree::NodeId tag = SetTagIdField(tree_, tagId);
            for (const auto& member : members) {
                ApplyFieldRule(tree_, tag, member.key, ReadFieldValue(member.value), separators_);
            }
            // Last, after whatever fields the rules made: also a tag of "id" alone gets it.
            AddDefaultLogging(tree_, tag);
        } catch (const MappingFailure& failure) {
            throw MappingFailure(VariableLabel(position, members) + ": " + failure.what());
        }
    }

private:
    void EnsureDevice() {
        if (deviceCreated_) return;
        CreateDeviceRecord(tree_, device_.ipAddress, device_.deviceName, slave_, ids_);
        deviceCreated_ = true;
    }

    const DeviceInputs& device_;
    IdSource& ids_;
    const Separators& separators_;
    JsonTree& tree_;
    FailingVariables failing_;
    std::string_view slave_;
    bool deviceCreated_ = false;
    std::vector<std::string> leftOut_;
};

/// Room for a typical tag record (its node, five fields, the logging
/// settings and their texts) and, beyond the tags, for the device record.
constexpr std::size_t kNodesPerTag = 11;
constexpr std::size_t kTextBytesPerTag = 160;
constexpr std::size_t kDeviceNodes = 64;
constexpr std::size_t kDeviceTextBytes = 1024;

void MapVariables(element variables, VariableMapper& mapper, JsonTree& tree) {
    simdjson::dom::array entries;
    if (variables.get_array().get(entries)) return;
    tree.Reserve(entries.size() * kNodesPerTag + kDeviceNodes, entries.size() * kTextBytesPerTag + kDeviceTextBytes);
    std::size_t position = 0;
    for (element entry : entries) mapper.Map(ReadVariableEntry(entry), position++);
}

}  // namespace

void RecognisedMemberList::Put(RecognisedKey key, simdjson::dom::element value) {
    std::int8_t& place = placeOf_[static_cast<std::size_t>(key)];
    if (place < 0) {
        place = static_cast<std::int8_t>(count_);
        members_[count_++] = {key, value};
    } else {
        members_[static_cast<std::size_t>(place)].value = value;
    }
}

RecognisedMemberList RecognisedMembers(simdjson::dom::object variable) {
    RecognisedMemberList members;
    for (auto field : variable) {
        if (const auto key = RecogniseKey(field.key)) members.Put(*key, field.value);
    }
    return members;
}

VariableEntry ReadVariableEntry(element entry) {
    VariableEntry read;
    simdjson::dom::object variable;
    if (entry.get_object().get(variable)) return read;
    if (variable.begin() == variable.end()) {
        read.kind = VariableEntryKind::EmptyObject;
        return read;
    }
    read.members = RecognisedMembers(variable);
    read.kind = read.members.empty() ? VariableEntryKind::NoRecognisedKey : VariableEntryKind::MakesTag;
    return read;
}

FieldValue ReadFieldValue(element value) {
    FieldValue field;
    field.isString = value.is_string();
    field.text = TextOf(value);
    field.kindName = KindName(value.type());
    simdjson::dom::array array;
    if (!value.get_array().get(array)) {
        auto first = array.begin();
        if (first != array.end()) {
            field.isNonEmptyArray = true;
            field.firstElementText = TextOf(*first);
        }
    }
    return field;
}

RootMembers ReadRootMembers(simdjson::dom::object root) {
    RootMembers members;
    for (auto field : root) {
        if (field.key == "modbusSlave") {
            if (!members.hasSlave) members.slaveFirst = !members.hasVariables;
            members.hasSlave = true;
            members.slave = field.value;
        } else if (field.key == "variables") {
            members.hasVariables = true;
            members.variables = field.value;
        }
    }
    return members;
}

std::string DeviceSlaveId(const ExportDocument& document) {
    simdjson::dom::object rootObject;
    if (document.Root().get_object().get(rootObject)) return {};
    return std::string(SlaveIdOf(SlaveText(ReadRootMembers(rootObject))));
}

WalkResult BuildDeviceTree(const ExportDocument& document, const DeviceInputs& device, IdSource& ids,
                           const Separators& separators, JsonTree& tree, FailingVariables failing) {
    WalkResult result;
    const element root = document.Root();
    if (IsEmpty(root)) {
        result.emptyRoot = true;
        return result;
    }
    simdjson::dom::object rootObject;
    if (root.get_object().get(rootObject)) return result;  // an array root names no members

    const RootMembers members = ReadRootMembers(rootObject);
    VariableMapper mapper(device, ids, separators, tree, failing);
    mapper.SetSlaveText(SlaveText(members));
    if (members.hasVariables) MapVariables(members.variables, mapper, tree);
    result.deviceCreated = mapper.DeviceCreated();
    result.leftOut = mapper.TakeLeftOut();
    return result;
}

}  // namespace zorvan
