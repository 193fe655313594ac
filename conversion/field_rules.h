// How each recognised member of a variable sets a field of its tag record.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_tree.h"
#include "separators.h"

namespace zorvan {

/// The members of a variable object that set a field of its tag record.
enum class RecognisedKey { Variable, DataType, ModbusAddress, ModbusRegType, ValueConverters };

/// The recognised key named exactly `name`, if any.
std::optional<RecognisedKey> RecogniseKey(std::string_view name);

/// The member name of a recognised key ("variable", "dataType", ...).
std::string_view KeyName(RecognisedKey key);

/// A variable member's value as the field rules read it.
struct FieldValue {
    std::string_view text;  ///< the string value; empty when the value is not a string
    bool isString = false;
    std::string_view kindName;  ///< "string", "number", "array", ... for failure details
    bool isNonEmptyArray = false;
    std::string_view firstElementText;  ///< first array element's string value; empty when not a string
};

/// A field rule that cannot be applied; the run stops its walk.
class MappingFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Lower-cases the ASCII letters of `text`, then upper-cases its first byte
/// and every byte that follows a delimiter byte (ASCII letters only). The
/// delimiters are the bytes of | ° ! " # $ % & / ( ) = { } [ ] ¿ ? ¡ ' + * - _ . , ; : < > and space.
std::string UpperFirstChar(std::string_view text);

/// The "memaddress" prefix of a register type, or nullopt when it has none.
std::optional<std::string_view> RegisterPrefix(std::string_view registerType);

/// The register types of the prefix table, in table order.
std::vector<std::string_view> RegisterTypes();

/// Sets the field of tag record `tag` that `key` maps to. Throws
/// MappingFailure (after placing "address" for an unreadable address).
void ApplyFieldRule(JsonTree& tree, JsonTree::NodeId tag, RecognisedKey key, const FieldValue& value,
                    const Separators& separators);

}  // namespace zorvan
