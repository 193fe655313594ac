// How each recognised member of a variable sets a field of its tag record.
#include "field_rules.h"

#include <array>
#include <utility>

#include "json/json_text.h"
#include "number_text.h"
#include "platform/text_basics.h"

namespace zorvan {
namespace {

// Looked up by exact, case-sensitive name in RecogniseKey; KeyName indexes this table by the
// enum's value, so the rows must stay in the order RecognisedKey declares its members.
constexpr std::array<std::pair<std::string_view, RecognisedKey>, 5> kRecognisedKeys{{
    {"variable", RecognisedKey::Variable},
    {"dataType", RecognisedKey::DataType},
    {"modbusAddress", RecognisedKey::ModbusAddress},
    {"modbusRegType", RecognisedKey::ModbusRegType},
    {"valueConverters", RecognisedKey::ValueConverters},
}};

// Register-type names and the memaddress text each one sets; RegisterPrefix matches names exactly
// and RegisterTypes lists them in this row order.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kRegisterPrefixes{{
    {"coil", "000000"},
    {"discrete_imput", "100000"},
    {"imput_register", "300000"},
    {"holding_register", "400000"},
}};

// Held as UTF-8 and tested byte by byte, so the lead and trail bytes of
// ° ¿ ¡ each count as a delimiter on their own.
constexpr std::string_view kDelimiters = "|°!\"#$%&/()={}[]¿?¡''+*-_.,;:<> ";

// Marks each byte of kDelimiters in a 256-entry table indexed by unsigned byte value, built at
// compile time so UpperFirstChar tests each byte with one lookup.
constexpr std::array<bool, 256> MakeDelimiterTable() {
    std::array<bool, 256> table{};
    for (char c : kDelimiters) table[static_cast<unsigned char>(c)] = true;
    return table;
}
constexpr std::array<bool, 256> kIsDelimiter = MakeDelimiterTable();

/// `UpperFirstChar`, then "Ui..." becomes "UI...".
std::string TypeName(std::string_view text) {
    std::string type = UpperFirstChar(text);
    // Example: "uint16" becomes "Uint16" through UpperFirstChar, then "UInt16" here; results
    // shorter than two bytes are returned as UpperFirstChar made them.
    if (type.size() >= 2 && type[0] == 'U' && type[1] == 'i') type[1] = 'I';
    return type;
}

// Renders text through AppendJsonString so failure messages show the value in JSON string form.
std::string Quoted(std::string_view text) {
    std::string out;
    AppendJsonString(out, text);
    return out;
}

[[noreturn]] void FailNotANumber(const FieldValue& value) {
    // A non-string value reports its JSON kind; a string that did not parse reports its quoted
    // text.
    if (!value.isString) {
        throw MappingFailure("modbusAddress is a JSON " + std::string(value.kindName) + ", not a string");
    }
    throw MappingFailure("modbusAddress " + Quoted(value.text) + " is not a number");
}

void SetField(JsonTree& tree, JsonTree::NodeId tag, std::string_view field, std::string_view text) {
    tree.SetString(tree.PlaceMember(tag, field), text);
}

void ApplyVariable(JsonTree& tree, JsonTree::NodeId tag, std::string_view text) {
    // Only the part after the first '#' becomes the name: "Plant#Temp" gives "Temp", "a#b#c" gives
    // "b#c", and text without '#' is used whole.
    const auto hash = text.find('#');
    SetField(tree, tag, "name", hash == std::string_view::npos ? text : text.substr(hash + 1));
}

void ApplyDataType(JsonTree& tree, JsonTree::NodeId tag, std::string_view text) {
    // An empty dataType still sets "type", to an empty string.
    SetField(tree, tag, "type", text.empty() ? std::string() : TypeName(text));
}

void ApplyModbusAddress(JsonTree& tree, JsonTree::NodeId tag, const FieldValue& value, const Separators& separators) {
    // The "address" member is placed before parsing, so it exists on the tag even when the failure
    // below is thrown.
    const JsonTree::NodeId address = tree.PlaceMember(tag, "address");
    const auto number = ReadNumber(value.text, separators);
    if (!number) FailNotANumber(value);
    // Stored one above the parsed number and written with the same separators: "40001" becomes
    // "40002".
    tree.SetString(address, NumberText(*number + 1, separators));
}

void ApplyModbusRegType(JsonTree& tree, JsonTree::NodeId tag, std::string_view text) {
    // An unknown register type leaves "memaddress" untouched rather than failing.
    if (const auto prefix = RegisterPrefix(text)) SetField(tree, tag, "memaddress", *prefix);
}

/// "cast(<anything>,<type>)": the type is everything after the first comma
/// up to the last character; without a comma, everything but the last character.
void ApplyValueConverters(JsonTree& tree, JsonTree::NodeId tag, const FieldValue& value) {
    // Only the first element of a non-empty array is read; any other value sets nothing.
    if (!value.isNonEmptyArray) return;
    const std::string_view converter = value.firstElementText;
    if (!converter.starts_with("cast(")) return;
    const auto comma = converter.find(',');
    // Example: "cast(x,uint16)" has its comma at 6, so start is 7 and end 13, giving "uint16" and
    // the type "UInt16".
    const std::size_t start = comma == std::string_view::npos ? 0 : comma + 1;
    const std::size_t end = converter.size() - 1;
    // A start at or past the last character means nothing lies between them: "cast(x,)" has start
    // 7 and end 7 and throws.
    if (start >= end) throw MappingFailure("valueConverters " + Quoted(converter) + " names no type");
    SetField(tree, tag, "type", TypeName(converter.substr(start, end - start)));
}

}  // namespace

std::optional<RecognisedKey> RecogniseKey(std::string_view name) {
    for (const auto& [keyName, key] : kRecognisedKeys) {
        if (name == keyName) return key;
    }
    return std::nullopt;
}

std::string_view KeyName(RecognisedKey key) { return kRecognisedKeys[static_cast<std::size_t>(key)].first; }

std::string UpperFirstChar(std::string_view text) {
    std::string out = ToLowerAscii(text);
    if (out.empty()) return out;
    out[0] = ToUpperAscii(out[0]);
    // Each delimiter byte upper-cases the byte after it, so the loop stops one short of the end:
    // "hello_world-x" becomes "Hello_World-X".
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        if (kIsDelimiter[static_cast<unsigned char>(out[i])]) out[i + 1] = ToUpperAscii(out[i + 1]);
    }
    return out;
}

std::optional<std::string_view> RegisterPrefix(std::string_view registerType) {
    for (const auto& [type, prefix] : kRegisterPrefixes) {
        if (registerType == type) return prefix;
    }
    return std::nullopt;
}

std::vector<std::string_view> RegisterTypes() {
    std::vector<std::string_view> types;
    for (const auto& row : kRegisterPrefixes) types.push_back(row.first);
    return types;
}

void ApplyFieldRule(JsonTree& tree, JsonTree::NodeId tag, RecognisedKey key, const FieldValue& value,
                    const Separators& separators) {
    // Each key dispatches to one rule; the whole value goes only to the rules that need its kind
    // or array details, the others get its text.
    switch (key) {
        case RecognisedKey::Variable: return ApplyVariable(tree, tag, value.text);
        case RecognisedKey::DataType: return ApplyDataType(tree, tag, value.text);
        case RecognisedKey::ModbusAddress: return ApplyModbusAddress(tree, tag, value, separators);
        case RecognisedKey::ModbusRegType: return ApplyModbusRegType(tree, tag, value.text);
        case RecognisedKey::ValueConverters: return ApplyValueConverters(tree, tag, value);
    }
}

}  // namespace zorvan
