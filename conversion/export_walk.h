// Walking an export's variables into the device record and its tag records.
#pragma once

#include <simdjson.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "field_rules.h"
#include "json/json_tree.h"
#include "separators.h"
#include "short_id.h"

namespace zorvan {

class ExportDocument;

/// A recognised member of a variable object, after duplicate names are
/// resolved: a later member of the same name gives its value to the earlier place.
struct RecognisedMember {
    RecognisedKey key = RecognisedKey::Variable;
    simdjson::dom::element value;
};

/// At most one member per recognised key, in member order; kept inline
/// because a run reads one such list per variable.
class RecognisedMemberList {
public:
    const RecognisedMember* begin() const { return members_.data(); }
    const RecognisedMember* end() const { return members_.data() + count_; }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const RecognisedMember& operator[](std::size_t i) const { return members_[i]; }

    /// Adds `value` for `key`, or gives it to the place `key` already has.
    void Put(RecognisedKey key, simdjson::dom::element value);

private:
    static constexpr std::size_t kKeyCount = 5;
    std::array<RecognisedMember, kKeyCount> members_{};
    std::array<std::int8_t, kKeyCount> placeOf_{-1, -1, -1, -1, -1};
    std::size_t count_ = 0;
};

/// The recognised members of `variable` in member order.
RecognisedMemberList RecognisedMembers(simdjson::dom::object variable);

/// What an element of "variables" is to a conversion.
enum class VariableEntryKind : std::uint8_t {
    NotAnObject,      ///< skipped
    EmptyObject,      ///< skipped
    NoRecognisedKey,  ///< draws an identifier, makes no tag record
    MakesTag,         ///< makes a tag record of its recognised members
};

/// An element of "variables", sorted, with its recognised members.
struct VariableEntry {
    VariableEntryKind kind = VariableEntryKind::NotAnObject;
    RecognisedMemberList members;
};

/// Sorts an element of "variables" as every reader of an export does.
VariableEntry ReadVariableEntry(simdjson::dom::element entry);

/// How a variable is named in failure accounts: `variables[<position>]`,
/// followed by its "variable" text as a JSON string when it has one.
std::string VariableLabel(std::size_t position, const RecognisedMemberList& members);

/// `value` as the field rules read it: strings give their text, anything else the empty text.
FieldValue ReadFieldValue(simdjson::dom::element value);

/// The "modbusSlave" and "variables" members of an export's root object,
/// with the duplicate-name rule applied. `slaveFirst` tells whether
/// "modbusSlave" stands before "variables".
struct RootMembers {
    bool hasSlave = false;
    simdjson::dom::element slave;
    bool hasVariables = false;
    simdjson::dom::element variables;
    bool slaveFirst = false;

    /// A "modbusSlave" after "variables" is ignored: the device gets the
    /// default slave id.
    bool SlaveIgnored() const { return hasSlave && hasVariables && !slaveFirst; }
};
RootMembers ReadRootMembers(simdjson::dom::object root);

/// The slave id that converting `document` gives its device record: the
/// "modbusSlave" text when it is a string standing before "variables", "1"
/// when it is missing, empty, of another JSON kind or ignored; empty when
/// the root is no object, of which no device record is made.
std::string DeviceSlaveId(const ExportDocument& document);

/// The texts the device record is made from.
struct DeviceInputs {
    std::string_view ipAddress;
    std::string_view deviceName;
};

/// What a walk does with a variable one of whose field rules fails.
enum class FailingVariables {
    StopTheWalk,  ///< throw MappingFailure: a conversion writes nothing
    LeaveOut,     ///< the variable makes no tag record, and the walk goes on
};

/// What walking an export produced.
struct WalkResult {
    bool emptyRoot = false;      ///< the root has no members or elements
    bool deviceCreated = false;  ///< `tree` holds a device record
    /// With FailingVariables::LeaveOut: for each variable left out, in file
    /// order, what failed, as StopTheWalk's MappingFailure words it.
    std::vector<std::string> leftOut;
};

/// Walks the export's variables and builds the device record and one tag
/// record per variable object that holds a recognised key. When a field rule
/// fails, StopTheWalk throws MappingFailure naming the variable
/// (`variables[1] "TankLevel": ...`); LeaveOut builds the other variables'
/// tag records exactly as they would be without it, ids aside, and names it
/// in `leftOut`.
WalkResult BuildDeviceTree(const ExportDocument& document, const DeviceInputs& device, IdSource& ids,
                           const Separators& separators, JsonTree& tree,
                           FailingVariables failing = FailingVariables::StopTheWalk);

}  // namespace zorvan
