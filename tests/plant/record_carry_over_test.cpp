// Re-importing over the SCADA's own record: what a device that keeps its id
// keeps of the earlier record, and what the run says about it.
#include <gtest/gtest.h>

#include "json/json_read.h"
#include "json/json_text.h"
#include "plant/id_reuse.h"
#include "plant/previous_import.h"
#include "plant/record_carry_over.h"
#include "plant/reuse_report.h"
#include "tests/support/recording_report.h"

namespace zorvan {
namespace {

using testing::ScriptedIds;
using Lines = std::vector<std::string>;

/// The text form of each object of the JSON array `text`, numbers as written.
Lines DeviceTexts(const std::string& text) {
    // Parsing the expected text with the same reader and printing it through JsonText puts it into
    // the form the test's output takes, so spacing in the case texts does not matter while number
    // forms do.
    Lines texts;
    for (const auto& tree : ReadObjectsOfArray(text)) texts.push_back(JsonText(*tree, tree->Root()));
    return texts;
}

struct CarryCase {
    const char* name;
    std::string earlier;  ///< the earlier import: ours or the SCADA's device export
    std::string built;    ///< the devices this run built, as an array, fresh ids
    std::string written;  ///< the devices the run writes
    Lines said;           ///< the report's lines

    friend void PrintTo(const CarryCase& c, std::ostream* out) { *out << c.name; }
};

class CarryOverCases : public ::testing::TestWithParam<CarryCase> {};

// Every built device is applied in order through one IdReuse; the written text and the report
// lines must both match exactly.
TEST_P(CarryOverCases, KeepEveryMemberTheConversionDoesNotWrite) {
    const CarryCase& c = GetParam();
    auto built = ReadObjectsOfArray(c.built);
    ScriptedIds fresh;
    // The run's device count is the number of built devices, so the report can name earlier
    // devices that none of them claimed.
    IdReuse reuse(ParsePreviousImport(c.earlier), built.size(), fresh);
    Lines written;
    for (auto& tree : built) {
        // Apply consumes the built tree and returns the one to write, merged over the matched
        // earlier record.
        const auto out = reuse.Apply(std::move(tree));
        written.push_back(JsonText(*out, out->Root()));
    }
    EXPECT_EQ(written, DeviceTexts(c.written));
    EXPECT_EQ(ReuseReportLines(reuse), c.said);
}

// A tag as this conversion builds it.
std::string Tag(const std::string& id, const std::string& name, const std::string& type, const std::string& address,
                const std::string& memaddress) {
    // Every built tag carries the same default daq object as its last member, with its id as both
    // member key and "id".
    return "\"" + id + R"(": {"id": ")" + id + R"(", "name": ")" + name + R"(", "type": ")" + type +
           R"(", "address": ")" + address + R"(", "memaddress": ")" + memaddress +
           R"(", "daq": {"enabled": false, "interval": 60, "changed": false, "restored": false}})";
}

// A device as this conversion builds it, with `tags` as Tag gives them.
std::string Built(const std::string& id, const std::string& address, const std::string& name, const std::string& tags,
                  const std::string& slave = "1") {
    // Device text with this conversion's fixed defaults: ModbusTCP, polling 1000, enabled, 9600
    // 8-N-1 and slave "1" unless given.
    return R"({"id": ")" + id + R"(", "property": {"address": ")" + address +
           R"(", "port": null, "slot": null, "rack": null, "slaveid": ")" + slave +
           R"(", "baudrate": 9600, "databits": 8, "stopbits": 1, "parity": "None"}, "enabled": true, "name": ")" +
           name + R"(", "type": "ModbusTCP", "polling": 1000, "tags": {)" + tags + "}}";
}

// The daq text Tag writes; expected outputs append it to a kept tag that lacked one, after the
// tag's other members.
const std::string kDefaultDaq = R"("daq": {"enabled": false, "interval": 60, "changed": false, "restored": false})";

// A tag as the SCADA holds it once its editors saved settings on it: its
// own member order, members this tool has never heard of, odd number forms.
const std::string kFlowRateInTheScada =
    R"("t_f": {"daq": {"enabled": true, "interval": 5, "changed": true, "restored": false},
               "id": "t_f", "name": "FlowRate", "type": "Float32MLE", "address": "21", "memaddress": "300000",
               "scale": {"mode": "linear", "rawLow": 0, "rawHigh": 1.50, "scaledLow": -0.0, "scaledHigh": 1E+2},
               "format": 2, "divisor": 10, "deadband": {"value": 0.5, "mode": "absolute"},
               "description": "Caudal m³/h", "label": null, "init": "", "scaleReadFunction": "s1",
               "scaleReadParams": "[{\"name\":\"k\",\"value\":\"2\"}]", "unheardOf": {"a": [[], {}, true]}})";

// Expected outputs show: the earlier member order stays and members missing from it are appended;
// name, host, slaveid, addresses and tag type come from this run, but the earlier host:port stays
// for the same host; Float64MLE and Int16LE stay over Float64LE and Int16 while Int16 and UInt32LE
// give way; devices are matched by name and written in built order; unclaimed earlier devices are
// reported by name, or by id without one.
INSTANTIATE_TEST_SUITE_P(
    Cases, CarryOverCases,
    ::testing::Values(
        CarryCase{
            "TheScadaExportKeepsEverySettingAtAnyDepth",
            // The SCADA's export: the device's members in its own order, its
            // settings, members this tool has never heard of, at any depth.
            R"([{"id": "d_old", "name": "PLC-1", "type": "ModbusTCP", "enabled": false, "polling": 250,
                 "property": {"address": "10.0.0.5:1502", "port": null, "slaveid": "5", "options": {"tokenized": true},
                              "baudrate": 9600},
                 "delay": 20, "forceFC16": true, "custom": {"deep": [1e3, {"x": null}, "Bomba ñ"]},
                 "tags": {)" +
                kFlowRateInTheScada + R"(,
                          "t_gone": {"id": "t_gone", "name": "OldValve", "address": "9", "memaddress": "000000",
                                     "description": "lost with it"}}}])",
            "[" +
                Built("d_new", "10.0.0.5", "PLC-1",
                      Tag("t_n1", "FlowRate", "Float32", "21", "300000") + "," +
                          Tag("t_n2", "Pressure", "Int16", "30", "400000"),
                      "7") +
                "]",
            R"([{"id": "d_old", "name": "PLC-1", "type": "ModbusTCP", "enabled": false, "polling": 250,
                 "property": {"address": "10.0.0.5:1502", "port": null, "slaveid": "7", "options": {"tokenized": true},
                              "baudrate": 9600, "slot": null, "rack": null, "databits": 8, "stopbits": 1,
                              "parity": "None"},
                 "delay": 20, "forceFC16": true, "custom": {"deep": [1e3, {"x": null}, "Bomba ñ"]},
                 "tags": {)" +
                kFlowRateInTheScada + "," + Tag("t_n2", "Pressure", "Int16", "30", "400000") + R"(}}])",
            {"device \"PLC-1\": id reused, tag ids: 1 reused, 1 new",
             "device \"PLC-1\": kept the SCADA's enabled, polling, port, options, delay, FC16, custom; 1 tag keeps "
             "its settings (logging 1, scale 1, decimals 1, divisor 1, deadband 1, description 1, label 1, init 1, "
             "scaleReadFunction 1, scaleReadParams 1, unheardOf 1); \"FlowRate\" keeps type Float32MLE (the export "
             "says Float32)",
             "device \"PLC-1\": no longer has tag \"OldValve\"; its settings go with it"}},
        CarryCase{"TheConversionsOwnFieldsAreNew",
                  // Renamed device, other host, slave, and a tag moved to another
                  // register: they come from this conversion, the rest stays.
                  R"([{"id": "d_old", "property": {"address": "10.0.0.5:1502", "slaveid": "5"}, "name": "Old",
                 "type": "ModbusRTU", "tags": [{"id": "t_a", "name": "Level", "address": "3", "memaddress": "300000",
                                                "type": "Int16", "divisor": 100}]}])",
                  "[" + Built("d_new", "10.0.0.6", "New", Tag("t_n", "Level", "Int16", "4", "400000")) + "]",
                  R"([{"id": "d_old", "property": {"address": "10.0.0.6", "slaveid": "1", "port": null, "slot": null,
                 "rack": null, "baudrate": 9600, "databits": 8, "stopbits": 1, "parity": "None"}, "name": "New",
                 "type": "ModbusTCP", "tags": {"t_a": {"id": "t_a", "name": "Level", "address": "4",
                 "memaddress": "400000", "type": "Int16", "divisor": 100, )" +
                      kDefaultDaq + R"(}}, "enabled": true, "polling": 1000}])",
                  {"device \"New\": id reused, tag ids: 1 reused, 0 new",
                   "device \"New\": 1 tag keeps its settings (divisor 1)"}},
        CarryCase{"AnotherBaseTypeTakesTheExportsAndSaysWhatCameOver",
                  R"([{"id": "d_old", "name": "P", "tags": {
                 "t_a": {"id": "t_a", "name": "A", "type": "Int16", "address": "1", "memaddress": "400000",
                         "scale": {"mode": "linear"}, "description": "d"},
                 "t_b": {"id": "t_b", "name": "B", "type": "UInt32LE", "address": "5", "memaddress": "400000"},
                 "t_c": {"id": "t_c", "name": "C", "type": "Float64MLE", "address": "9", "memaddress": "400000"},
                 "t_d": {"id": "t_d", "name": "D", "type": "Int16LE", "address": "20", "memaddress": "400000"}}}])",
                  "[" +
                      Built("d_new", "h", "P",
                            Tag("t_1", "A", "Float32", "1", "400000") + "," + Tag("t_2", "B", "Int32", "5", "400000") +
                                "," + Tag("t_3", "C", "Float64LE", "9", "400000") + "," +
                                Tag("t_4", "D", "Int16", "20", "400000")) +
                      "]",
                  R"([{"id": "d_old", "name": "P", "tags": {
                 "t_a": {"id": "t_a", "name": "A", "type": "Float32", "address": "1", "memaddress": "400000",
                         "scale": {"mode": "linear"}, "description": "d", )" +
                      kDefaultDaq + R"(},
                 "t_b": {"id": "t_b", "name": "B", "type": "Int32", "address": "5", "memaddress": "400000", )" +
                      kDefaultDaq + R"(},
                 "t_c": {"id": "t_c", "name": "C", "type": "Float64MLE", "address": "9", "memaddress": "400000", )" +
                      kDefaultDaq + R"(},
                 "t_d": {"id": "t_d", "name": "D", "type": "Int16LE", "address": "20", "memaddress": "400000", )" +
                      kDefaultDaq + R"(}},
                 "property": {"address": "h", "port": null, "slot": null, "rack": null, "slaveid": "1",
                 "baudrate": 9600, "databits": 8, "stopbits": 1, "parity": "None"}, "enabled": true,
                 "type": "ModbusTCP", "polling": 1000}])",
                  {"device \"P\": id reused, tag ids: 4 reused, 0 new",
                   "device \"P\": 1 tag keeps its settings (scale 1, description 1); \"C\" keeps type Float64MLE (the "
                   "export says Float64LE); \"D\" keeps type Int16LE (the export says Int16); \"A\" takes the export's "
                   "type Float32 (it was Int16) and keeps its scale, description; \"B\" takes the "
                   "export's type Int32 (it was UInt32LE)"}},
        CarryCase{
            "EachDeviceOfAPlantOverItsOwnRecord",
            // Matched by name, whatever the order; a device of the earlier file
            // that the run does not hold is left as it is, and said so.
            R"([{"id": "d_b", "name": "B", "polling": 500, "tags": {}},
                {"id": "d_x", "name": "Gone", "tags": {}},
                {"id": "d_a", "name": "A", "property": "none", "delay": 3, "tags": {}},
                {"id": "d_unnamed"}])",
            "[" + Built("d_1", "h1", "A", Tag("t_1", "X", "Bool", "1", "000000")) + "," +
                Built("d_2", "h2", "B", Tag("t_2", "Y", "Bool", "1", "000000")) + "]",
            R"([{"id": "d_a", "name": "A", "property": {"address": "h1", "port": null, "slot": null, "rack": null,
                 "slaveid": "1", "baudrate": 9600, "databits": 8, "stopbits": 1, "parity": "None"}, "delay": 3,
                 "tags": {)" +
                Tag("t_1", "X", "Bool", "1", "000000") +
                R"(}, "enabled": true, "type": "ModbusTCP", "polling": 1000},
                {"id": "d_b", "name": "B", "polling": 500, "tags": {)" +
                Tag("t_2", "Y", "Bool", "1", "000000") +
                R"(}, "property": {"address": "h2", "port": null, "slot": null, "rack": null, "slaveid": "1",
                 "baudrate": 9600, "databits": 8, "stopbits": 1, "parity": "None"}, "enabled": true,
                 "type": "ModbusTCP"}])",
            {"device \"A\": id reused, tag ids: 0 reused, 1 new", "device \"A\": kept the SCADA's delay",
             "device \"B\": id reused, tag ids: 0 reused, 1 new", "device \"B\": kept the SCADA's polling",
             "device \"Gone\" of the earlier file is not in this conversion; importing this file leaves it in the "
             "SCADA as it is",
             "device id \"d_unnamed\" of the earlier file is not in this conversion; importing this file leaves it "
             "in the SCADA as it is"}},
        CarryCase{
            "OurOwnEarlierFileChangesNothingButTheFields",
            // Our file before tags had logging settings: a kept tag gets the
            // default after its members; nothing is said to be kept.
            "[" +
                Built("d_old", "h", "P",
                      R"("t_a": {"id": "t_a", "name": "X", "type": "Bool", "address": "1", "memaddress": "000000"})") +
                "]",
            "[" + Built("d_new", "h", "P", Tag("t_1", "X", "Bool", "2", "000000")) + "]",
            "[" + Built("d_old", "h", "P", Tag("t_a", "X", "Bool", "2", "000000")) + "]",
            {"device \"P\": id reused, tag ids: 1 reused, 0 new"}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(CarryOver, TheEarlierAddressStaysOnlyForTheSameHost) {
    struct Case {
        std::string typed, earlier;
        bool keeps;
    };
    for (const auto& c : std::vector<Case>{{"10.0.0.5", "10.0.0.5:1502", true},
                                           {"10.0.0.5", "10.0.0.5", true},
                                           {"plc.local", "plc.local:502", true},
                                           {"10.0.0.5", "10.0.0.50:502", false},
                                           {"10.0.0.5", "10.0.0.6:1502", false},
                                           {"10.0.0.5:502", "10.0.0.5:1502", false},
                                           {"10.0.0.5", "10.0.0.5:", false},
                                           {"10.0.0.5", "10.0.0.5:15a", false},
                                           {"", ":502", false},
                                           {"", "10.0.0.5", false}}) {
        // The message shows both values, so a failing row can be found without an index.
        EXPECT_EQ(KeepsEarlierAddress(c.typed, c.earlier), c.keeps) << c.typed << " over " << c.earlier;
    }
}

TEST(CarryOver, ReadingTheEarlierFileKeepsNumbersAsWritten) {
    // Starts with a UTF-8 byte order mark, which the reader must skip; the record's member "a"
    // appears twice.
    const PreviousImport previous = ParsePreviousImport(
        "\xEF\xBB\xBF"
        R"([{"id": "d_1", "a": 1.50, "b": 1e3, "c": -0, "d": 12345678901234567890, "e": 2E-7, "f": "\u00e9\/", "a": 2.0}])");
    // records holds one parsed tree per earlier device, next to the typed device fields the other
    // tests read.
    ASSERT_EQ(previous.records.size(), 1u);
    const JsonTree& record = *previous.records[0];
    // A member named twice keeps its first place and its last value.
    EXPECT_EQ(JsonText(record, record.Root()),
              "{\n\t\"id\": \"d_1\",\n\t\"a\": 2.0,\n\t\"b\": 1e3,\n\t\"c\": -0,\n\t\"d\": 12345678901234567890,\n\t"
              "\"e\": 2E-7,\n\t\"f\": \"\xC3\xA9/\"\n}");
    // A leading zero, a trailing decimal point, a misspelled literal and text after the array must
    // all be refused.
    for (const char* bad : {"[{\"id\": \"d\", \"a\": 01}]", "[{\"id\": \"d\", \"a\": 1.}]",
                            "[{\"id\": \"d\", \"a\": tru}]", "[{\"id\": \"d\"}] x"}) {
        EXPECT_THROW(ParsePreviousImport(bad), PreviousImportError) << bad;
        // The same bytes fail in both readers, each with its own exception type:
        // PreviousImportError above, JsonReadError here.
        EXPECT_THROW(ReadObjectsOfArray(bad), JsonReadError) << bad;
    }
}

}  // namespace
}  // namespace zorvan
