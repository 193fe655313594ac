// Reading a device-import file, ours or the SCADA's device export, into the SCADA's tag model.
#include "import_reader.h"

#include <simdjson.h>

#include "json/json_text.h"
#include "platform/text_basics.h"
#include "scada_value.h"

namespace zorvan {
namespace {

using simdjson::dom::element;

/// A record of the array that is not what a device or tag record must be.
[[noreturn]] void FailRecord(const std::string& why) {
    // Every failure of a record shares this predicate, followed by a path such as "device [1] tag
    // [0] has no \"id\" text".
    throw ImportFileError("is not an array of device records: " + why);
}

/// A field as text: a string's value, or an integer's digits; nullopt otherwise.
std::optional<std::string> FieldText(simdjson::dom::object record, std::string_view name) {
    element value;
    // simdjson's get returns an error code that is true on failure, so a missing field gives
    // nullopt.
    if (record[name].get(value)) return std::nullopt;
    std::string_view text;
    if (!value.get_string().get(text)) return std::string(text);
    std::int64_t signedNumber = 0;
    // int64 is tried before uint64 so negative integers keep their sign and integers above the
    // int64 range still read as digits; fractions, booleans and null give nullopt.
    if (!value.get_int64().get(signedNumber)) return std::to_string(signedNumber);
    std::uint64_t unsignedNumber = 0;
    if (!value.get_uint64().get(unsignedNumber)) return std::to_string(unsignedNumber);
    return std::nullopt;
}

std::optional<std::string> StringField(simdjson::dom::object record, std::string_view name) {
    std::string_view text;
    // Only a string counts; a number in such a field reads as absent.
    if (record[name].get_string().get(text)) return std::nullopt;
    return std::string(text);
}

std::string RequiredId(simdjson::dom::object record, const std::string& what) {
    std::string_view id;
    // A missing, non-string or empty id fails the whole file.
    if (record["id"].get_string().get(id) || id.empty()) FailRecord(what + " has no \"id\" text");
    return std::string(id);
}

simdjson::dom::object RecordObject(element value, const std::string& what) {
    simdjson::dom::object record;
    if (value.get_object().get(record)) FailRecord(what + " is not an object");
    return record;
}

/// An option as text: a string as it stands, a number as the SCADA shows it; nullopt otherwise.
std::optional<std::string> OptionText(simdjson::dom::object record, std::string_view name) {
    element value;
    if (record[name].get(value)) return std::nullopt;
    std::string_view text;
    if (!value.get_string().get(text)) return std::string(text);
    double number = 0;
    // Unlike FieldText, any number is taken, fractions too, written as ScadaNumberText writes it.
    if (!value.get_double().get(number)) return ScadaNumberText(number);
    return std::nullopt;
}

std::optional<double> NumberField(simdjson::dom::object record, std::string_view name) {
    double number = 0;
    if (record[name].get_double().get(number)) return std::nullopt;
    return number;
}

TagOptions ReadTagOptions(simdjson::dom::object record) {
    TagOptions options;
    options.divisor = OptionText(record, "divisor");
    options.format = OptionText(record, "format");
    simdjson::dom::object scale;
    // The scale is kept only when it is an object; each of its fields stays optional and of the
    // wrong kind reads as absent.
    if (!record["scale"].get_object().get(scale)) {
        options.scale =
            TagScale{StringField(scale, "mode"), NumberField(scale, "rawLow"), NumberField(scale, "rawHigh"),
                     NumberField(scale, "scaledLow"), NumberField(scale, "scaledHigh")};
    }
    const std::optional<std::string> script = StringField(record, "scaleReadFunction");
    // Only whether a non-empty script is present is kept, not its text.
    options.readScript = script && !script->empty();
    return options;
}

ScadaTag ReadTag(element value, const std::string& what) {
    const auto record = RecordObject(value, what);
    return {RequiredId(record, what),
            {FieldText(record, "name"), FieldText(record, "address"), FieldText(record, "memaddress")},
            FieldText(record, "type"),
            ReadTagOptions(record)};
}

std::vector<ScadaTag> ReadTags(simdjson::dom::object device, const std::string& what) {
    std::vector<ScadaTag> tags;
    element value;
    if (device["tags"].get(value)) return tags;
    simdjson::dom::object byKey;
    simdjson::dom::array inOrder;
    if (!value.get_object().get(byKey)) {
        // In an object of tags the keys only label errors, e.g. device [0] tag "t1"; each tag's id
        // still comes from its own record.
        for (auto field : byKey) tags.push_back(ReadTag(field.value, what + " tag " + JsonString(field.key)));
    } else if (!value.get_array().get(inOrder)) {
        std::size_t position = 0;
        for (element tag : inOrder) tags.push_back(ReadTag(tag, what + " tag [" + std::to_string(position++) + "]"));
    } else {
        // No "tags" field gives a device with no tags, but one of another kind fails the file.
        FailRecord(what + " has \"tags\" that are neither an object nor an array");
    }
    return tags;
}

ScadaDevice ReadDevice(element value, const std::string& what) {
    const auto record = RecordObject(value, what);
    ScadaDevice device;
    device.id = RequiredId(record, what);
    device.name = StringField(record, "name");
    device.type = StringField(record, "type");
    simdjson::dom::object property;
    if (!record["property"].get_object().get(property)) {
        device.address = FieldText(property, "address");
        device.port = FieldText(property, "port");
        device.slaveId = FieldText(property, "slaveid");
    }
    device.tags = ReadTags(record, what);
    return device;
}

std::vector<ScadaDevice> ReadDevices(simdjson::dom::array records) {
    std::vector<ScadaDevice> devices;
    for (element value : records)
        devices.push_back(ReadDevice(value, "device [" + std::to_string(devices.size()) + "]"));
    return devices;
}

/// The root of `bytes`, parsed by `parser`, a leading byte-order mark skipped.
element ParseRoot(simdjson::dom::parser& parser, std::string_view bytes) {
    bytes = WithoutUtf8ByteOrderMark(bytes);
    element root;
    // padded_string copies the bytes with the padding simdjson needs. The parsed document belongs
    // to `parser`, so the returned element is only usable while that parser lives.
    if (auto error = parser.parse(simdjson::padded_string(bytes)).get(root)) {
        throw ImportFileError(std::string("is not valid JSON: ") + simdjson::error_message(error));
    }
    return root;
}

}  // namespace

// Unlike the file reader, a missing id becomes an empty text rather than an error, only string
// members are read, and tag options stay at their defaults.
ScadaDevice DeviceOfTree(const JsonTree& tree) {
    const auto text = [&](JsonTree::NodeId object, std::string_view name) {
        // A missing object (for example no "property") gives none for each of its fields.
        return object == JsonTree::kNone ? std::nullopt : StringMemberValue(tree, object, name);
    };
    const JsonTree::NodeId root = tree.Root();
    ScadaDevice device;
    device.id = text(root, "id").value_or("");
    device.name = text(root, "name");
    device.type = text(root, "type");
    const JsonTree::NodeId property = tree.FindMember(root, "property");
    device.address = text(property, "address");
    device.port = text(property, "port");
    device.slaveId = text(property, "slaveid");
    const JsonTree::NodeId tags = tree.FindMember(root, "tags");
    if (tags == JsonTree::kNone) return device;
    // Each child of "tags" is read as one tag record, in order.
    for (auto tag = tree.FirstChild(tags); tag != JsonTree::kNone; tag = tree.NextSibling(tag)) {
        device.tags.push_back({text(tag, "id").value_or(""),
                               {text(tag, "name"), text(tag, "address"), text(tag, "memaddress")},
                               text(tag, "type"),
                               {}});
    }
    return device;
}

std::vector<ScadaDevice> ParseImportFile(std::string_view bytes) {
    simdjson::dom::parser parser;
    simdjson::dom::array records;
    // A root that is not an array throws, unlike ImportFileDevicesIfAny, which returns nullopt.
    if (ParseRoot(parser, bytes).get_array().get(records)) throw ImportFileError("is not an array of device records");
    return ReadDevices(records);
}

std::optional<std::vector<ScadaDevice>> ImportFileDevicesIfAny(std::string_view bytes) {
    simdjson::dom::parser parser;
    element root;
    try {
        // JSON that does not parse gives nullopt instead of throwing.
        root = ParseRoot(parser, bytes);
    } catch (const ImportFileError&) {
        return std::nullopt;  // not JSON: the export's own reader says why
    }
    // The root is read here, while `parser` still holds the document it points into.
    return ImportFileDevicesOfRoot(root);
}

std::optional<std::vector<ScadaDevice>> ImportFileDevicesOfRoot(simdjson::dom::element root) {
    simdjson::dom::array records;
    if (root.get_array().get(records)) return std::nullopt;
    // An empty array or one whose first element is not an object gives nullopt; once the first is
    // an object, a bad record anywhere after it throws from ReadDevices.
    if (records.begin() == records.end() || !(*records.begin()).is_object()) return std::nullopt;
    return ReadDevices(records);
}

}  // namespace zorvan
