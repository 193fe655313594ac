// Each folder under tests/golden holds export.json, case.json (the window's
// texts, the identifiers to hand out and optionally the separators) and
// expected.JSON, the exact bytes the conversion must write.
#include <gtest/gtest.h>
#include <simdjson.h>

#include <filesystem>

#include "conversion/convert_export.h"
#include "tests/support/recording_report.h"
#include "tests/support/temp_folder.h"

namespace zorvan {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::ScriptedConversion;
using testing::TempFolder;

// One golden folder's case.json. It holds the inputs to convert, the identifiers the scripted
// source hands out in order, and the regional separators.
struct GoldenCase {
    ConversionInputs inputs;
    std::vector<std::string> ids;
    Separators separators;
};

// simdjson's get returns an error code that is true on failure. A missing member, or one that is
// not a string, therefore yields the fallback.
std::string Text(simdjson::dom::element object, const char* key, std::string_view fallback = "") {
    std::string_view value;
    return object[key].get(value) ? std::string(fallback) : std::string(value);
}

// The separators default to "." for decimals and "," for thousands when case.json leaves them out,
// while ip and name default to empty. Each element of "ids" is taken as a string, in file order.
GoldenCase ReadCase(const fs::path& folder) {
    simdjson::dom::parser parser;
    const simdjson::dom::element description = parser.load((folder / "case.json").string());
    GoldenCase golden;
    golden.inputs.ipAddress = Text(description, "ip");
    golden.inputs.deviceName = Text(description, "name");
    golden.separators.decimal = Text(description, "decimal", ".");
    golden.separators.thousands = Text(description, "thousands", ",");
    for (simdjson::dom::element id : description["ids"].get_array()) {
        golden.ids.emplace_back(std::string_view(id));
    }
    return golden;
}

// Only subfolders count as cases. Sorting gives the parameterised instances a stable order,
// whatever order the directory listing returns.
std::vector<fs::path> GoldenFolders() {
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(ZORVAN_GOLDEN_DIR)) {
        if (entry.is_directory()) folders.push_back(entry.path());
    }
    std::sort(folders.begin(), folders.end());
    return folders;
}

/// Every tag record of the import file `bytes` ends with the logging
/// settings the SCADA gives a tag it makes itself, its four members in order.
void ExpectDefaultLoggingLastOnEveryTag(const std::string& bytes) {
    simdjson::dom::parser parser;
    std::size_t tags = 0;
    // The import file's top level is an array of device objects, and each one maps tag keys to tag
    // records under "tags".
    for (simdjson::dom::object device : parser.parse(bytes).get_array()) {
        for (auto [key, tagValue] : simdjson::dom::object(device["tags"])) {
            ++tags;
            std::string_view last;
            simdjson::dom::element daq;
            // Walks every member and keeps the last one, since only the final member's name and
            // value are checked.
            for (auto [name, value] : simdjson::dom::object(tagValue)) {
                last = name;
                daq = value;
            }
            ASSERT_EQ(last, "daq") << "tag " << key;
            std::vector<std::string> members;
            // to_string gives each value's minified JSON text, so the booleans compare as "false"
            // and the interval as "60".
            for (auto [name, value] : simdjson::dom::object(daq)) members.push_back(simdjson::to_string(value));
            std::vector<std::string> names;
            for (auto [name, value] : simdjson::dom::object(daq)) names.emplace_back(name);
            EXPECT_EQ(names, (std::vector<std::string>{"enabled", "interval", "changed", "restored"})) << key;
            EXPECT_EQ(members, (std::vector<std::string>{"false", "60", "false", "false"})) << key;
        }
    }
    // Without this, a file with no tags at all would pass the checks above vacuously.
    EXPECT_GT(tags, 0u);
}

class GoldenFile : public ::testing::TestWithParam<fs::path> {};

TEST_P(GoldenFile, ConversionWritesTheExpectedBytes) {
    const fs::path folder = GetParam();
    GoldenCase golden = ReadCase(folder);
    TempFolder temp;
    golden.inputs.exportPath = (folder / "export.json").string();
    // The output goes to a temporary folder, so the golden folder is only ever read.
    golden.inputs.outputPath = temp.File("out.JSON");

    ScriptedConversion scripted(golden.ids, golden.separators);
    const auto outcome = scripted.Convert(golden.inputs);

    EXPECT_EQ(outcome, ConversionOutcome::Written);
    // Drawing fewer identifiers than the case lists, or more, both fail this check.
    EXPECT_EQ(scripted.ids.Drawn(), golden.ids.size()) << "every identifier of the case is drawn, and no more";
    EXPECT_TRUE(scripted.report.Of("message").empty());
    const std::string written = ReadBytes(golden.inputs.outputPath);
    EXPECT_EQ(written, ReadBytes((folder / "expected.JSON").string()));
    ExpectDefaultLoggingLastOnEveryTag(written);
}

// Each instance is named after its folder, so a failure names the case, for example rio8.
INSTANTIATE_TEST_SUITE_P(Cases, GoldenFile, ::testing::ValuesIn(GoldenFolders()),
                         [](const auto& p) { return p.param.filename().string(); });

TEST(GoldenFile, WorkedExampleIs1089BytesWithItsLineBreaksAndTabs) {
    // The three tags' logging settings add 104 bytes each to the 777 of the
    // file without them: 22 TABs and 6 LF each.
    const std::string bytes = ReadBytes(std::string(ZORVAN_GOLDEN_DIR) + "/rio8/expected.JSON");
    // 777 + 3 × 104 = 1089 bytes.
    EXPECT_EQ(bytes.size(), 1089u);
    // That is 84 TABs in the file without the logging settings, plus 3 × 22.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\t'), 150);
    // Only the frame's three CRLF line ends carry a CR: after "[", after the device's closing
    // brace and after "]".
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\r'), 3);
    // That is 43 LF without the logging settings plus 3 × 6, and the count includes the three LF
    // of the CRLF pairs.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 61);
}

}  // namespace
}  // namespace zorvan
