// The corrections file beside an export: its name, its text both ways, and
// the step that writes the corrected tags into a built device record.
#include <gtest/gtest.h>

#include <memory>

#include "json/json_text.h"
#include "plant/tag_corrections.h"
#include "tests/support/temp_folder.h"

namespace zorvan {
namespace {

using testing::TempFolder;

TagCorrection FlowRate() {
    return {"PLC-1",
            "FlowRate",
            "Float32MLE",
            "22",
            "type Float32MLE instead of Float32, \"low word first\"",
            "2026-12-17 14:02:11",
            "21,5"};
}

// CorrectionsPath drops only a final extension of the file name and appends "-corrections.csv". A
// dot inside a folder name ("a.b") is left alone. So is a name that only starts with a dot after a
// drive ("D:.hidden"), and that name keeps its whole text.
TEST(TagCorrections, LiveBesideTheExport) {
    EXPECT_EQ(CorrectionsPath("C:\\Exports\\rio8-export.json"), "C:\\Exports\\rio8-export-corrections.csv");
    EXPECT_EQ(CorrectionsPath("/plant/a.b/rio8"), "/plant/a.b/rio8-corrections.csv");
    EXPECT_EQ(CorrectionsPath("D:.hidden"), "D:.hidden-corrections.csv");
    EXPECT_EQ(CorrectionsPath("x.json"), "x-corrections.csv");
}

// Checks three things: a write followed by a read gives back the same list, a second pick for the
// same tag takes the first one's place, and a file saved by a spreadsheet still parses.
TEST(TagCorrections, ReadBackAsWrittenAndLaterPicksReplaceEarlierOnes) {
    TempFolder temp;
    // The path lies in a fresh temporary folder, so no corrections file exists until
    // WriteCorrections runs.
    const std::string path = temp.File("rio8-export-corrections.csv");
    EXPECT_TRUE(ReadCorrections(path).empty());  // no file: no corrections

    std::vector<TagCorrection> corrections;
    RecordCorrection(corrections, FlowRate());
    // A tag name holding CR LF must survive the round trip inside a quoted field, and the empty
    // "what changed" must come back as an empty field rather than a missing one.
    RecordCorrection(corrections, {"PLC-1", "Level\r\nTop", "Int16", "7", "", "2026-12-17 14:03:00", "-4"});
    TagCorrection again = FlowRate();
    again.address = "21";
    // This correction differs from the first FlowRate only in its address, so RecordCorrection
    // replaces that entry where it stood instead of appending: the size stays 2 and index 0 now
    // holds address "21".
    RecordCorrection(corrections, again);
    ASSERT_EQ(corrections.size(), 2u);
    EXPECT_EQ(corrections[0].address, "21");

    // WriteCorrections writes the header row first and ends each line with CR LF, which is why the
    // header is cut at the first "\r\n" below.
    WriteCorrections(path, corrections);
    const std::string text = testing::ReadBytes(path);
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "device,tag,type,address,what changed,when,value seen");
    // The "what changed" text holds a comma and quotes, so it is written inside quotes with each
    // inner quote doubled.
    EXPECT_NE(text.find(",\"type Float32MLE instead of Float32, \"\"low word first\"\"\","), std::string::npos);
    // Parsing the written file yields the same two corrections in the same order, including the CR
    // LF inside the second tag's name.
    EXPECT_EQ(ReadCorrections(path), corrections);
    // LF line ends and a byte-order mark, as a spreadsheet may save it.
    EXPECT_EQ(ParseCorrections("\xEF\xBB\xBF"
                               "device,tag,type,address,what changed,when,value seen\n"
                               "PLC-1,FlowRate,Float32MLE,22,,,\n\n"),
              (std::vector<TagCorrection>{{"PLC-1", "FlowRate", "Float32MLE", "22", "", "", ""}}));
}

TEST(TagCorrections, RefuseAFileTheyCannotApply) {
    const std::string header = "device,tag,type,address,what changed,when,value seen\r\n";
    const struct {
        std::string text, error;
    } cases[] = {
        {"", "line 1: no header row"},
        {"device;tag;type;address;what changed;when;value seen\r\n",
         "line 1: the header is not device,tag,type,address,what changed,when,value seen"},
        {header + ",FlowRate,Float32,22,,,\r\n", "line 2: the device, tag or type is empty"},
        {header + "PLC-1,FlowRate,Float32,22.5,,,\r\n",
         "line 2: address \"22.5\" is not a register number from 1 to 65536"},
        {header + "PLC-1,FlowRate,Float32,22,,\r\n", "line 2: 6 fields, 7 expected"},
        {header + "PLC-1,\"FlowRate,Float32,22,,,\r\n", "line 2: a quoted field is not closed"},
    };
    for (const auto& c : cases) {
        // Tags any failed expectation with the text of the case that produced it.
        SCOPED_TRACE(c.text);
        try {
            ParseCorrections(c.text);
            // Reached only when the parse did not throw; the loop goes on to the next case.
            ADD_FAILURE() << "read without failure";
        } catch (const CorrectionsError& failure) {
            // The whole message is compared, so any change to its wording or line number fails
            // this test.
            EXPECT_EQ(std::string(failure.what()), c.error);
        }
    }
}

/// A built device record: "PLC-1" with FlowRate (Float32 at 21) and TankLevel.
std::unique_ptr<JsonTree> Built(const std::string& deviceName = "PLC-1") {
    // The device sits at the root under "id" and "name". Its tags sit in a "tags" object keyed by
    // tag id, each with id, name, type, address and memaddress, all as strings.
    auto tree = std::make_unique<JsonTree>();
    tree->SetString(tree->Place(tree->Root(), {"id"}), "d_1");
    tree->SetString(tree->Place(tree->Root(), {"name"}), deviceName);
    // Every tag gets the same memaddress "300000"; the corrections step changes only type and
    // address, as the expected tree further down shows.
    const auto tag = [&](const char* id, const char* name, const char* type, const char* address) {
        tree->SetString(tree->Place(tree->Root(), {"tags", id, "id"}), id);
        tree->SetString(tree->Place(tree->Root(), {"tags", id, "name"}), name);
        tree->SetString(tree->Place(tree->Root(), {"tags", id, "type"}), type);
        tree->SetString(tree->Place(tree->Root(), {"tags", id, "address"}), address);
        tree->SetString(tree->Place(tree->Root(), {"tags", id, "memaddress"}), "300000");
    };
    // The tag FlowRate() targets: the export has Float32 at 21, and the correction says Float32MLE
    // at 22.
    tag("t_1", "FlowRate", "Float32", "21");
    tag("t_2", "TankLevel", "UInt16", "10");
    return tree;
}

/// Counts the trees that pass through it.
class CountingStep final : public DeviceTreeStep {
public:
    // Hands the tree on unchanged and counts the call, so the test can see that CorrectionsStep
    // passes its result to the next step.
    std::unique_ptr<JsonTree> Apply(std::unique_ptr<JsonTree> built) override {
        ++applied;
        return built;
    }
    int applied = 0;
};

// One correction matches a tag on PLC-1, one names a tag PLC-1 does not have, and one names a
// device that never passes through the step.
TEST(CorrectionsStep, WritesTheCorrectedFieldsInPlaceAndNamesTheStaleOnes) {
    CountingStep next;
    CorrectionsStep step({FlowRate(),
                          {"PLC-1", "Gone", "Int16", "3", "", "2026-12-17 14:05:00", "1"},
                          {"PLC-9", "FlowRate", "Int16", "3", "", "", "1"}},
                         &next);
    // The device is matched by its "name" field and the tag by its name. The tag's type and
    // address are overwritten in place, and the tree then goes to the next step exactly once.
    const auto corrected = step.Apply(Built());
    EXPECT_EQ(next.applied, 1);
    // The JSON is compared as text against a fresh Built() tree in which only t_1's type and
    // address differ, so any other field the step touched would show as a difference.
    EXPECT_EQ(JsonText(*corrected, corrected->Root()),
              JsonText(
                  *[] {
                      auto expected = Built();
                      expected->SetString(expected->Place(expected->Root(), {"tags", "t_1", "type"}), "Float32MLE");
                      expected->SetString(expected->Place(expected->Root(), {"tags", "t_1", "address"}), "22");
                      return expected;
                  }(),
                  0));
    // A device of another name is left as built.
    const auto other = step.Apply(Built("PLC-2"));
    EXPECT_EQ(JsonText(*other, other->Root()), JsonText(*Built("PLC-2"), 0));
    // AppliedCount counts corrections written into trees. It stays at 1 because the PLC-2 pass
    // applied none.
    EXPECT_EQ(step.AppliedCount(), 1u);
    // Findings is read after both trees have passed. The applied one cites the new type and
    // address, the "when" time cut to the minute, and what the export said. The other two give the
    // reason each correction was not applied.
    EXPECT_EQ(step.Findings(),
              (std::vector<std::string>{
                  "\"FlowRate\": written as Float32MLE at address 22, corrected on the bench at 14:02 (the export "
                  "says Float32 at address 21)",
                  "\"Gone\": the correction is not applied: the export no longer has this tag on device \"PLC-1\"",
                  "\"FlowRate\": the correction is not applied: no device named \"PLC-9\" is converted"}));
}

}  // namespace
}  // namespace zorvan
