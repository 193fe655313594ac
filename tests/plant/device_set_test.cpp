// Several devices in one import file.
#include <gtest/gtest.h>
#include <simdjson.h>

#include "plant/device_set.h"
#include "plant/id_reuse.h"
#include "plant/previous_import.h"
#include "plant/reuse_report.h"
#include "tests/support/recording_report.h"
#include "tests/support/temp_folder.h"

namespace zorvan {
namespace {

using testing::ReadBytes;
using testing::ScriptedConversion;
using testing::ScriptedIds;
using testing::TempFolder;

// Each golden case folder holds case.json, export.json and expected.JSON under the source tree
// named by the build define.
const std::string kGolden = std::string(ZORVAN_SOURCE_DIR) + "/tests/golden/";

/// A golden case: the row to convert and the identifiers it draws.
struct GoldenRow {
    DeviceRow row;
    std::vector<std::string> ids;
    std::string expected;  ///< the single-device import file
};

// line becomes the row's line number. exportText is relative to the golden folder, while
// exportPath is absolute.
GoldenRow ReadGolden(const std::string& name, std::size_t line) {
    simdjson::dom::parser parser;
    const simdjson::dom::element description = parser.load(kGolden + name + "/case.json");
    GoldenRow golden;
    golden.row.line = line;
    golden.row.exportText = name + "/export.json";
    golden.row.exportPath = kGolden + golden.row.exportText;
    golden.row.ipAddress = std::string(std::string_view(description["ip"]));
    golden.row.deviceName = std::string(std::string_view(description["name"]));
    // The ids keep their order from case.json, and the scripted source hands them out in that
    // order.
    for (simdjson::dom::element id : description["ids"].get_array()) golden.ids.emplace_back(std::string_view(id));
    golden.expected = ReadBytes(kGolden + name + "/expected.JSON");
    return golden;
}

/// The device text of a single-device import file: without "[" CR LF and CR LF "]" CR LF.
std::string DeviceText(const std::string& file) {
    // A single-device file is "[" CR LF, the device, CR LF "]" CR LF, so substr drops 3 leading
    // and 5 trailing bytes.
    EXPECT_TRUE(file.starts_with("[\r\n") && file.ends_with("\r\n]\r\n"));
    return file.substr(3, file.size() - 3 - 5);
}

// The two id lists are concatenated so the scripted source serves each device its own ids in row
// order. Drawn() equal to the total shows no extra id was drawn.
TEST(DeviceSet, TwoDevicesAreJoinedByCommaCrLf) {
    const GoldenRow first = ReadGolden("rio8", 2);
    const GoldenRow second = ReadGolden("escaping", 3);
    std::vector<std::string> ids = first.ids;
    ids.insert(ids.end(), second.ids.begin(), second.ids.end());
    ScriptedIds source(ids);
    const DeviceSet set = BuildDeviceSet({first.row, second.row}, source, {}, nullptr);
    EXPECT_TRUE(set.failures.empty());
    EXPECT_EQ(set.bytes, "[\r\n" + DeviceText(first.expected) + ",\r\n" + DeviceText(second.expected) + "\r\n]\r\n");
    EXPECT_EQ(source.Drawn(), ids.size());
}

// With one row the set output must equal the single-device golden file byte for byte.
TEST(DeviceSet, OneDeviceIsExactlyTheNormalFile) {
    const GoldenRow golden = ReadGolden("rio8", 2);
    ScriptedIds source(golden.ids);
    EXPECT_EQ(BuildDeviceSet({golden.row}, source, {}, nullptr).bytes, golden.expected);

    // And the normal conversion of the same export, drawing the same ids, agrees.
    TempFolder temp;
    // A separate scripted conversion with the same ids, so both paths draw identical identifiers.
    ScriptedConversion again(golden.ids);
    const ConversionInputs inputs{golden.row.exportPath, golden.row.ipAddress, golden.row.deviceName,
                                  temp.File("out.JSON")};
    again.Convert(inputs);
    EXPECT_EQ(ReadBytes(inputs.outputPath), golden.expected);
}

// Valid rows before and after the bad ones still leave bytes empty. The failures come in row
// order, each with line, export text and detail. The broken JSON's detail ends with simdjson's own
// message for TAPE_ERROR.
TEST(DeviceSet, AnyFailingRowWritesNothingAndEveryFailingRowIsNamed) {
    TempFolder temp;
    const std::string good = kGolden + "rio8/export.json";
    auto row = [&](std::size_t line, const std::string& exportText, const std::string& path) {
        return DeviceRow{line, exportText, path, "10.0.0.1", "P"};
    };
    const std::vector<DeviceRow> rows{
        row(2, "good.json", good),
        row(3, "bad.json", temp.Write("bad.json", R"({"variables": [{"variable": "T", "modbusAddress": "n/a"}]})")),
        row(4, "absent.json", temp.File("absent.json")),
        row(5, "empty.json", temp.Write("empty.json", "{}")),
        row(6, "none.json", temp.Write("none.json", R"({"variables": [{"name": "x"}]})")),
        row(7, "broken.json", temp.Write("broken.json", "{")),
        row(8, "good.json", good),
    };
    ScriptedIds source;
    const DeviceSet set = BuildDeviceSet(rows, source, {}, nullptr);
    EXPECT_EQ(set.bytes, "");
    std::vector<std::string> failures;
    for (const auto& failure : set.failures) {
        failures.push_back(std::to_string(failure.line) + " " + failure.exportText + ": " + failure.detail);
    }
    EXPECT_EQ(failures, (std::vector<std::string>{
                            "3 bad.json: variables[0] \"T\": modbusAddress \"n/a\" is not a number",
                            "4 absent.json: no file at " + temp.File("absent.json"),
                            "5 empty.json: the export's root holds no members",
                            "6 none.json: no variable object holds a recognised key",
                            "7 broken.json: the export is not valid JSON: " +
                                std::string(simdjson::error_message(simdjson::TAPE_ERROR)),
                        }));
}

TEST(DeviceSet, ReusesIdsPerDeviceByName) {
    TempFolder temp;
    const std::string exportPath = kGolden + "rio8/export.json";
    // Both devices convert the same export; the earlier import knows only device B and its Running tag.
    const std::string previous =
        R"([{"id": "d_b", "name": "B", "tags": {"t_run": {"id": "t_run", "name": "Running", "address": "1", "memaddress": "000000"}}}])";
    ScriptedIds source;
    IdReuse reuse(ParsePreviousImport(previous), 2, source);
    // Both rows convert the same export, and only the names differ. So reuse goes by device name:
    // B keeps "d_b" and its Running tag, while A gets a new id and no t_run.
    const DeviceSet set =
        BuildDeviceSet({{2, "a", exportPath, "", "A"}, {3, "b", exportPath, "", "B"}}, source, {}, &reuse);
    ASSERT_TRUE(set.failures.empty());
    simdjson::dom::parser parser;
    simdjson::dom::array devices = parser.parse(set.bytes).get_array();
    ASSERT_EQ(devices.size(), 2u);
    simdjson::dom::object a = devices.at(0);
    simdjson::dom::object b = devices.at(1);
    EXPECT_NE(std::string_view(a["id"]), "d_b");
    EXPECT_EQ(std::string_view(b["id"]), "d_b");
    EXPECT_TRUE(simdjson::dom::object(a["tags"])["t_run"].error() == simdjson::NO_SUCH_FIELD);
    EXPECT_EQ(std::string_view(b["tags"]["t_run"]["name"]), "Running");
    // Counts holds one entry per device in row order. The export has three tags, and B reuses one
    // of them.
    ASSERT_EQ(reuse.Counts().size(), 2u);
    EXPECT_EQ(ReuseCountLine(reuse.Counts()[0]), "device \"A\": id new, tag ids: 0 reused, 3 new");
    EXPECT_EQ(ReuseCountLine(reuse.Counts()[1]), "device \"B\": id reused, tag ids: 1 reused, 2 new");
}

}  // namespace
}  // namespace zorvan
