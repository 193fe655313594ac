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

struct GoldenCase {
    ConversionInputs inputs;
    std::vector<std::string> ids;
    Separators separators;
};

std::string Text(simdjson::dom::element object, const char* key, std::string_view fallback = "") {
    std::string_view value;
    return object[key].get(value) ? std::string(fallback) : std::string(value);
}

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

std::vector<fs::path> GoldenFolders() {
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(ZORVAN_GOLDEN_DIR)) {
        if (entry.is_directory()) folders.push_back(entry.path());
    }
    std::sort(folders.begin(), folders.end());
    return folders;
}

class GoldenFile : public ::testing::TestWithParam<fs::path> {};

TEST_P(GoldenFile, ConversionWritesTheExpectedBytes) {
    const fs::path folder = GetParam();
    GoldenCase golden = ReadCase(folder);
    TempFolder temp;
    golden.inputs.exportPath = (folder / "export.json").string();
    golden.inputs.outputPath = temp.File("out.JSON");

    ScriptedConversion scripted(golden.ids, golden.separators);
    const auto outcome = scripted.Convert(golden.inputs);

    EXPECT_EQ(outcome, ConversionOutcome::Written);
    EXPECT_EQ(scripted.ids.Drawn(), golden.ids.size()) << "every identifier of the case is drawn, and no more";
    EXPECT_TRUE(scripted.report.Of("message").empty());
    const std::string expected = ReadBytes((folder / "expected.JSON").string());
    EXPECT_EQ(ReadBytes(golden.inputs.outputPath), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenFile, ::testing::ValuesIn(GoldenFolders()),
                         [](const auto& p) { return p.param.filename().string(); });

TEST(GoldenFile, WorkedExampleIs777BytesWithItsLineBreaksAndTabs) {
    const std::string bytes = ReadBytes(std::string(ZORVAN_GOLDEN_DIR) + "/rio8/expected.JSON");
    EXPECT_EQ(bytes.size(), 777u);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\t'), 84);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\r'), 3);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 43);
}

}  // namespace
}  // namespace zorvan
