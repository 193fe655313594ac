// Loading the devices a read takes from a file, and stopping that load between its steps when asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "probe/plant_source.h"
#include "probe/probe_source.h"
#include "tests/support/temp_folder.h"

namespace zorvan {
namespace {

constexpr const char* kExport =
    R"({"modbusSlave": "1", "variables": [{"variable": "V1", "dataType": "uint16", "modbusAddress": "1",)"
    R"( "modbusRegType": "holding_register"}]})";

/// Says stop from its `at`-th question on (never when 0), and counts the questions.
struct StopAt {
    int at = 0;
    int asked = 0;
    LoadStopCheck Check() {
        return [this] {
            ++asked;
            return at > 0 && asked >= at;
        };
    }
};

TEST(ProbeSource, StopsAtTheStepItIsAskedAtAndGivesNoDevicesThen) {
    testing::TempFolder temp;
    const std::string exportPath = temp.Write("rio.json", kExport);
    const struct {
        std::string path;
        int stopAt;
        bool stopped;
    } kCases[] = {
        {temp.File("absent.json"), 1, true},  // before the file is even looked for
        {exportPath, 2, true},                // once read
        {exportPath, 3, true},                // once known not to be an import file
        {exportPath, 4, true},                // once converted: no half-made source
        {exportPath, 0, false},
    };
    for (const auto& c : kCases) {
        StopAt stop{c.stopAt};
        try {
            const ProbeSource source = LoadProbeSource(c.path, "127.0.0.1", "rio", {}, {}, stop.Check());
            EXPECT_FALSE(c.stopped) << c.stopAt;
            ASSERT_EQ(source.devices.size(), 1u);
            EXPECT_EQ(source.devices[0].tags.size(), 1u);
        } catch (const ProbeSourceStopped&) {
            EXPECT_TRUE(c.stopped) << c.stopAt;
            EXPECT_EQ(stop.asked, c.stopAt) << "stops at the first yes";
        }
    }
}

TEST(ProbeSource, APlantStoppedBetweenRowsGivesNoPartOfItsDevices) {
    testing::TempFolder temp;
    const std::string exportPath = temp.Write("rio.json", kExport);
    const std::vector<DeviceRow> rows = {{2, "rio.json", exportPath, "127.0.0.1", "rio-a"},
                                         {3, "rio.json", exportPath, "127.0.0.2", "rio-b"}};
    StopAt never;
    EXPECT_EQ(LoadPlantSource(rows, "list.csv", {}, never.Check()).devices.size(), 2u);
    StopAt secondRow{never.asked / 2 + 1};  // the second row's first question
    EXPECT_THROW(LoadPlantSource(rows, "list.csv", {}, secondRow.Check()), ProbeSourceStopped);
    EXPECT_EQ(secondRow.asked, secondRow.at);
}

}  // namespace
}  // namespace zorvan
