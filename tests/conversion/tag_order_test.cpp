// Which tag record each variable of an export becomes, checked against the
// tags a real conversion writes.

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/convert_export.h"
#include "conversion/export_document.h"
#include "conversion/tag_order.h"
#include "tests/support/recording_report.h"
#include "tests/support/temp_folder.h"

namespace zorvan {
namespace {

using Tags = std::vector<std::optional<std::size_t>>;

/// The "name" fields of the tags the conversion writes for `exportPath`, in file order.
std::vector<std::string> WrittenTagNames(const std::string& exportPath, const std::string& outputPath) {
    // Runs the whole conversion with default separators, scripted identifiers and a fixed clock,
    // then reads back what it wrote.
    testing::RecordingReport report;
    testing::ScriptedIds ids;
    const testing::FixedClock clock;
    ConvertExport({exportPath, "10.0.0.1", "PLC", outputPath}, {ids, clock, Separators{}}, report);
    const std::string written = testing::ReadBytes(outputPath);
    // A tag's fields stand three tabs deep; the device's name only one.
    static const std::regex name("\n\t\t\t\"name\": \"([^\"]*)\"");
    std::vector<std::string> names;
    for (auto it = std::sregex_iterator(written.begin(), written.end(), name); it != std::sregex_iterator(); ++it) {
        names.push_back((*it)[1]);
    }
    return names;
}

// Each expected entry gives an array element's tag index, or nullopt when it makes no tag. The
// cases show several rules. Numbering counts only the elements that make tags. An object with the
// recognised key twice still makes one tag. The later of two "variables" members wins. A non-array
// "variables", or an array at the root, yields an empty list.
TEST(TagOrder, EachVariableObjectWithARecognisedKeyMakesTheNextTagAndNothingElseDoes) {
    struct Case {
        const char* what;
        const char* exportText;
        Tags tags;
    } const cases[] = {
        {"every kind of element",
         R"({"variables": [{"variable": "A"}, 7, {}, {"note": "x"}, {"dataType": "bool", "variable": "B"}, null,
                           {"variable": "C", "variable": "D"}]})",
         {0, std::nullopt, std::nullopt, std::nullopt, 1, std::nullopt, 2}},
        {"recognised keys are case-sensitive",
         R"({"variables": [{"Variable": "A"}, {"variable": "B"}]})",
         {std::nullopt, 0}},
        {"the later of two variables arrays",
         R"({"variables": [{"variable": "A"}], "variables": [5, {"variable": "B"}]})",
         {std::nullopt, 0}},
        {"variables not an array", R"({"variables": {"variable": "A"}})", {}},
        {"no variables", R"({"modbusSlave": "1"})", {}},
        {"an array root", R"([{"variable": "A"}])", {}},
    };
    testing::TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case overwrites the same export.json before loading it.
        const ExportDocument document(folder.Write("export.json", c.exportText));
        EXPECT_EQ(TagOfEachVariable(document), c.tags);
    }
}

TEST(TagOrder, TheConversionWritesTheTagsInThatOrder) {
    testing::TempFolder folder;
    const std::string whole = folder.Write("whole.json", R"({"variables": [
        {"variable": "A"}, "skipped", {"variable": "B"}, {}, {"variable": "C", "modbusAddress": "4"}]})");
    // The written names A, B and C must match indices 0, 1 and 2, with the string and the empty
    // object in between skipped.
    EXPECT_EQ(TagOfEachVariable(ExportDocument(whole)), (Tags{0, std::nullopt, 1, std::nullopt, 2}));
    EXPECT_EQ(WrittenTagNames(whole, folder.File("whole-import.JSON")), (std::vector<std::string>{"A", "B", "C"}));
}

}  // namespace
}  // namespace zorvan
