// Reusing the identifiers of an earlier import: reading it, and which ids survive a re-conversion.
#include <gtest/gtest.h>
#include <simdjson.h>

#include "conversion/convert_export.h"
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
using Ids = std::vector<std::string>;

// ---- Reading the earlier import ----

struct ReadCase {
    // Case label, printed by PrintTo and turned into the test name by the generator passed to
    // INSTANTIATE_TEST_SUITE_P, so it must be a valid, unique test-name suffix.
    const char* name;
    std::string bytes;
    std::string failure;    ///< the start of the failure's text, or empty when the bytes read
    std::string read = {};  ///< when the bytes read: what was read, as Described gives it

    // Printing only the name keeps gtest's failure messages short: the raw bytes, which may hold a
    // byte order mark or CR/LF, are not echoed.
    friend void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }
};

// A present field is wrapped in double quotes and an absent one becomes "-", so an empty text
// ("\"\"") and a missing member stay distinguishable; e.g. name "A" gives "A" in quotes, no name
// gives -.
std::string Described(const std::optional<std::string>& field) { return field ? "\"" + *field + "\"" : "-"; }

/// The devices read, one text: "id name {tag-id name address memaddress; ...}" per device.
std::string Described(const std::vector<ScadaDevice>& devices) {
    // Devices are joined by single spaces and the device id is left unquoted; e.g. one device d_1
    // named A with tag t_1 gives d_1 "A" {t_1 "Run" "10" "400000"}.
    std::string text;
    for (const auto& device : devices) {
        text += (text.empty() ? "" : " ") + device.id + " " + Described(device.name) + " {";
        // An index loop rather than range-for so the first tag gets no "; " separator before it.
        for (std::size_t i = 0; i < device.tags.size(); ++i) {
            const ScadaTag& tag = device.tags[i];
            text += (i == 0 ? "" : "; ") + tag.id + " " + Described(tag.identity.name) + " " +
                    Described(tag.identity.address) + " " + Described(tag.identity.memaddress);
        }
        text += "}";
    }
    return text;
}

class ReadPrevious : public ::testing::TestWithParam<ReadCase> {};

// With an empty failure text the bytes must parse and describe exactly as `read`; otherwise they
// must throw PreviousImportError whose message starts with `failure`, so a parser's own detail
// after the prefix (as after "not valid JSON: ") may vary.
TEST_P(ReadPrevious, AcceptsOnlyAnArrayOfDeviceRecords) {
    const ReadCase& c = GetParam();
    if (c.failure.empty()) {
        EXPECT_EQ(Described(ParsePreviousImport(c.bytes).devices), c.read);
        return;
    }
    try {
        ParsePreviousImport(c.bytes);
        // ADD_FAILURE is non-fatal, so a parse that wrongly succeeds is recorded and the test
        // still ends normally.
        ADD_FAILURE() << "read without failure";
    } catch (const PreviousImportError& failure) {
        EXPECT_TRUE(std::string(failure.what()).starts_with(c.failure)) << failure.what();
    }
}

// Shared head of every shape failure; the detailed cases append ": device [i] ..." with the array
// position, and "tag [i]" or "tag \"key\"" depending on whether tags were an array or an object.
const std::string kNotDevices = "the earlier import is not an array of device records";

INSTANTIATE_TEST_SUITE_P(
    Files, ReadPrevious,
    ::testing::Values(
        ReadCase{"EmptyArray", "[]", "", ""},
        ReadCase{"OurOwnFile",
                 "[\r\n{\"id\": \"d_1\", \"name\": \"A\", \"tags\": {\"t_1\": {\"id\": \"t_1\", \"name\": \"Run\", "
                 "\"address\": \"10\", \"memaddress\": \"400000\"}}}\r\n]\r\n",
                 "", R"(d_1 "A" {t_1 "Run" "10" "400000"})"},
        ReadCase{"ByteOrderMark",
                 "\xEF\xBB\xBF[{\"id\": \"d_1\", \"name\": \"B\", \"tags\": {\"t_9\": {\"id\": \"t_9\", \"name\": "
                 "\"Level\", "
                 "\"address\": \"3\", \"memaddress\": \"300000\"}}}]",
                 "", R"(d_1 "B" {t_9 "Level" "3" "300000"})"},
        ReadCase{"TagsAsArray",
                 R"([{"id": "d_1", "tags": [{"id": "t_1", "address": 10, "memaddress": "000000"},
                                            {"id": "t_2", "name": "Flow", "address": "11"}]}])",
                 "", R"(d_1 - {t_1 - "10" "000000"; t_2 "Flow" "11" -})"},
        ReadCase{"NotJson", "[{", "the earlier import is not valid JSON: "},
        ReadCase{"Object", R"({"id": "d_1"})", kNotDevices},
        ReadCase{"DeviceNotAnObject", "[1]", kNotDevices + ": device [0] is not an object"},
        ReadCase{"DeviceWithoutId", R"([{"id": "d_1"}, {"name": "B"}])",
                 kNotDevices + ": device [1] has no \"id\" text"},
        ReadCase{"DeviceWithEmptyId", R"([{"id": ""}])", kNotDevices + ": device [0] has no \"id\" text"},
        ReadCase{"DeviceIdNumber", R"([{"id": 4}])", kNotDevices + ": device [0] has no \"id\" text"},
        ReadCase{"TagsNotContainers", R"([{"id": "d_1", "tags": "x"}])",
                 kNotDevices + ": device [0] has \"tags\" that are neither an object nor an array"},
        ReadCase{"TagWithoutId", R"([{"id": "d_1", "tags": {"t_1": {"name": "x"}}}])",
                 kNotDevices + ": device [0] tag \"t_1\" has no \"id\" text"},
        ReadCase{"TagNotAnObject", R"([{"id": "d_1", "tags": [{"id": "t_1"}, 3]}])",
                 kNotDevices + ": device [0] tag [1] is not an object"}),
    [](const auto& p) { return std::string(p.param.name); });

// Checks the parsed fields directly rather than through Described: a numeric address 7 is kept as
// the text "7", absent members become nullopt, and a device without "tags" has no tags.
TEST(ReadPrevious, KeepsIdsNamesAndTagIdentities) {
    const auto devices =
        ParsePreviousImport(
            R"([{"id": "d_1", "name": "A", "tags": {"t_1": {"id": "t_1", "name": "X", "address": "10", "memaddress": "000000"},
                                               "t_2": {"id": "t_2", "address": 7}}},
            {"id": "d_2"}])")
            .devices;
    // ASSERT rather than EXPECT so the indexing below never runs past the end of a shorter result.
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].id, "d_1");
    EXPECT_EQ(devices[0].name, "A");
    ASSERT_EQ(devices[0].tags.size(), 2u);
    EXPECT_EQ(devices[0].tags[0].id, "t_1");
    EXPECT_EQ(devices[0].tags[0].identity, (TagIdentity{"X", "10", "000000"}));
    EXPECT_EQ(devices[0].tags[1].identity, (TagIdentity{std::nullopt, "7", std::nullopt}));
    EXPECT_EQ(devices[1].name, std::nullopt);
    EXPECT_TRUE(devices[1].tags.empty());
}

// Type and connection members are read too: a numeric slaveid 5 becomes "5", but a numeric device
// type and a "property" that is not an object leave type, address and slaveId empty.
TEST(ReadPrevious, KeepsTheDeviceConnectionAndTagTypes) {
    const auto devices =
        ParsePreviousImport(
            R"([{"id": "d_1", "type": "ModbusTCP", "property": {"address": "10.0.0.5:5020", "slaveid": 5},
             "tags": [{"id": "t_1", "type": "Int32LE"}, {"id": "t_2"}]},
            {"id": "d_2", "type": 3, "property": "none"}])")
            .devices;
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].type, "ModbusTCP");
    EXPECT_EQ(devices[0].address, "10.0.0.5:5020");
    EXPECT_EQ(devices[0].slaveId, "5");
    EXPECT_EQ(devices[0].tags[0].type, "Int32LE");
    EXPECT_EQ(devices[0].tags[1].type, std::nullopt);
    EXPECT_EQ(devices[1].type, std::nullopt);
    EXPECT_EQ(devices[1].address, std::nullopt);
    EXPECT_EQ(devices[1].slaveId, std::nullopt);
}

// A path that does not exist must fail with the same PreviousImportError type as bad contents, so
// callers need only one catch.
TEST(ReadPrevious, MissingFileFails) {
    TempFolder temp;
    EXPECT_THROW(ReadPreviousImport(temp.File("absent.JSON")), PreviousImportError);
}

// ---- Converting with the ids of an earlier import ----

/// What a conversion wrote: the device id and, per tag, its id and name.
struct Written {
    // Written device id, and per tag, in file order, its id and its name ("" when the tag has no
    // name text).
    std::string deviceId;
    Ids tagIds;
    Ids tagNames;
};

// Reads the first element of the top-level array as the device object; the simdjson conversions
// used here throw on a mismatched type, so output of another shape fails the test with an
// exception.
Written ReadWritten(const std::string& bytes) {
    simdjson::dom::parser parser;
    simdjson::dom::object device = parser.parse(bytes).get_array().at(0);
    Written written;
    written.deviceId = std::string(std::string_view(device["id"]));
    // Iterates the tags object in document order, so tagIds and tagNames keep the order the
    // conversion wrote.
    for (auto [key, tag] : simdjson::dom::object(device["tags"])) {
        const std::string id{std::string_view(tag["id"])};
        EXPECT_EQ(key, id) << "a tag's member name and its id differ";
        written.tagIds.push_back(id);
        std::string_view name;
        // get() returns a non-zero error code when "name" is absent or not a string; that case
        // pushes "" instead of a name.
        written.tagNames.emplace_back(tag["name"].get(name) ? "" : name);
    }
    return written;
}

/// Converts `exportText` named `deviceName`, drawing `ids`, with the ids of `previous` when given.
struct Conversion {
    // The whole output file as written, compared byte for byte by the re-conversion test.
    std::string bytes;
    // One ReuseCount per device, copied from IdReuse; left empty when Convert runs without an
    // earlier import.
    std::vector<ReuseCount> counts;
};

Conversion Convert(const std::string& exportText, const std::string& deviceName, Ids ids,
                   const std::optional<std::string>& previous = std::nullopt) {
    TempFolder temp;
    ScriptedConversion scripted(std::move(ids));
    const ConversionInputs inputs{temp.Write("export.json", exportText), "10.0.0.1", deviceName, temp.File("out.JSON")};
    std::unique_ptr<IdReuse> reuse;
    // reuse stays null without `previous`, and the null pointer passed below makes the conversion
    // run without reuse.
    if (previous) reuse = std::make_unique<IdReuse>(ParsePreviousImport(*previous), 1, scripted.ids);
    const auto outcome = scripted.Convert(inputs, reuse.get());
    // On failure the recorded report events are printed to show why nothing was written.
    EXPECT_EQ(outcome, ConversionOutcome::Written) << ::testing::PrintToString(scripted.report.events);
    // The output is read before returning because the temp folder, and the file in it, go away
    // when `temp` leaves scope.
    Conversion conversion{ReadBytes(inputs.outputPath), {}};
    if (reuse) conversion.counts = reuse->Counts();
    return conversion;
}

// One export variable as JSON text, always of dataType bool; the register type defaults to "coil".
std::string Variable(const std::string& name, const std::string& address, const std::string& registerType = "coil") {
    return R"({"variable": ")" + name + R"(", "dataType": "bool", "modbusAddress": ")" + address +
           R"(", "modbusRegType": ")" + registerType + "\"}";
}

// Export text with modbusSlave "1" and the given variables joined by commas, in order.
std::string Export(const std::vector<std::string>& variables) {
    std::string text = R"({"modbusSlave": "1", "variables": [)";
    for (std::size_t i = 0; i < variables.size(); ++i) text += (i ? "," : "") + variables[i];
    return text + "]}";
}

// Ids are drawn first tag, device, then the other tags, so before: Pump1#Running t_aaaa…1, device
// d_dddd…0, TankLevel …2, FlowRate …3, Valve …4. After, each tag still draws an id before reuse
// replaces it: Level keeps bbbb…1 as new, the device reuses dddd…0, FlowRate matches exactly
// (aaaa…3), Valve is the only tag of its name (aaaa…4), and Pressure keeps its own draw bbbb…4.
TEST(ReuseIds, ARenamedAddedAndRemovedVariableGetNewIdsTheOthersKeepTheirs) {
    const std::string first = Export({Variable("Pump1#Running", "0"), Variable("TankLevel", "9", "holding_register"),
                                      Variable("FlowRate", "20", "imput_register"), Variable("Valve", "3")});
    const Conversion before = Convert(
        first, "PLC-1",
        {"aaaaaaaa-00000001", "dddddddd-00000000", "aaaaaaaa-00000002", "aaaaaaaa-00000003", "aaaaaaaa-00000004"});
    // Pump1#Running removed, TankLevel renamed, Pressure added, Valve moved to another address.
    const std::string edited =
        Export({Variable("Level", "9", "holding_register"), Variable("FlowRate", "20", "imput_register"),
                Variable("Valve", "4"), Variable("Pressure", "30", "holding_register")});
    const Conversion after = Convert(
        edited, "PLC-1",
        {"bbbbbbbb-00000001", "eeeeeeee-00000000", "bbbbbbbb-00000002", "bbbbbbbb-00000003", "bbbbbbbb-00000004"},
        before.bytes);
    const Written written = ReadWritten(after.bytes);
    EXPECT_EQ(written.deviceId, "d_dddddddd-00000000");
    EXPECT_EQ(written.tagNames, (Ids{"Level", "FlowRate", "Valve", "Pressure"}));
    EXPECT_EQ(written.tagIds,
              (Ids{"t_bbbbbbbb-00000001", "t_aaaaaaaa-00000003", "t_aaaaaaaa-00000004", "t_bbbbbbbb-00000004"}));
    ASSERT_EQ(after.counts.size(), 1u);
    // Two of the four tags kept earlier ids (FlowRate, Valve) and two are new (Level, Pressure).
    EXPECT_EQ(ReuseCountLine(after.counts[0]), "device \"PLC-1\": id reused, tag ids: 2 reused, 2 new");
    // Gone tags are named as the earlier output wrote them, hence "Running" for the variable
    // Pump1#Running.
    EXPECT_EQ(GoneTagsLine(after.counts[0]),
              "device \"PLC-1\": no longer has tags \"Running\", \"TankLevel\"; their settings go with them");
}

TEST(ReuseIds, ReconvertingTheSameExportGivesTheSameBytes) {
    // Two variables named "A" at different addresses, so each must be matched by address and not
    // only by name.
    const std::string exportText = Export({Variable("A", "0"), Variable("B", "1"), Variable("A", "2")});
    // An empty scripted list: the first conversion draws nothing from the test.
    const Conversion before = Convert(exportText, "", {});
    // Every fresh id drawn here must be replaced by an earlier one, or the bytes below would
    // differ.
    const Conversion again =
        Convert(exportText, "", {"99999999-00000001", "99999999-00000002", "99999999-00000003", "99999999-00000004"},
                before.bytes);
    EXPECT_EQ(again.bytes, before.bytes);
    // With an empty device name the report calls the device "ZORVAN".
    EXPECT_EQ(ReuseCountLine(again.counts[0]), "device \"ZORVAN\": id reused, tag ids: 3 reused, 0 new");
    EXPECT_EQ(GoneTagsLine(again.counts[0]), std::nullopt) << "nothing more is said when no tag is gone";
}

struct MatchCase {
    const char* name;
    std::string previous;
    std::vector<std::string> variables;
    std::string deviceName;
    // Each tag draws one id even when reuse then replaces it; a redraw happens only when a drawn
    // id collides with an earlier one.
    Ids fresh;  ///< drawn in the order first tag, device, other tags, then redraws
    std::string deviceId;
    Ids tagIds;
    // Order follows the earlier device's tag order.
    Ids gone = {};  ///< the earlier device's tags whose ids the new file no longer holds, as GoneTagText names them

    friend void PrintTo(const MatchCase& c, std::ostream* out) { *out << c.name; }
};

class ReuseRules : public ::testing::TestWithParam<MatchCase> {};

TEST_P(ReuseRules, PickTheIdsOfTheEarlierImport) {
    const MatchCase& c = GetParam();
    // Converts the case's variables for deviceName over the earlier import, then compares the
    // written ids and the gone tags' texts.
    const Conversion conversion = Convert(Export(c.variables), c.deviceName, c.fresh, c.previous);
    const Written written = ReadWritten(conversion.bytes);
    EXPECT_EQ(written.deviceId, c.deviceId);
    EXPECT_EQ(written.tagIds, c.tagIds);
    ASSERT_EQ(conversion.counts.size(), 1u);
    Ids gone;
    // GoneTagText quotes a gone tag's name, or gives id "…" for an earlier tag without a name.
    for (const GoneTag& tag : conversion.counts[0].tagsGone) gone.push_back(GoneTagText(tag));
    EXPECT_EQ(gone, c.gone);
}

/// An earlier import of one device; each tag is {id, name, address, memaddress}.
std::string Device(const std::string& id, const std::string& name, const std::vector<Ids>& tags) {
    // Each tag entry needs four texts; t[0] is both the member key and the "id", as in this tool's
    // own output.
    std::string text = R"({"id": ")" + id + R"(", "name": ")" + name + R"(", "tags": {)";
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const Ids& t = tags[i];
        text += (i ? "," : "") + ("\"" + t[0] + R"(": {"id": ")" + t[0] + R"(", "name": ")" + t[1] +
                                  R"(", "address": ")" + t[2] + R"(", "memaddress": ")" + t[3] + "\"}");
    }
    return text + "}}";
}

// Comma-joined array of device texts, in the order given.
std::string Devices(const std::vector<std::string>& devices) {
    std::string text = "[";
    for (std::size_t i = 0; i < devices.size(); ++i) text += (i ? "," : "") + devices[i];
    return text + "]";
}

// Index 1, the "…0d" id, is the device's draw; the others go to tags in order, so a second tag
// gets "…02" and a redraw "…03".
const Ids kFresh{"f0000000-00000001", "f0000000-0000000d", "f0000000-00000002", "f0000000-00000003",
                 "f0000000-00000004"};

// The expectations show: an exact address match claims an earlier tag before a name-only match (X
// at coil 1 takes t_x2, X at coil 0 gets fresh); a name shared by two earlier tags gives none; an
// earlier id is claimed once; names are case-sensitive; a fresh id equal to an earlier one (f…02)
// is redrawn (f…03); a single earlier device is taken whatever its name; among several, only the
// same name matches.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReuseRules,
    ::testing::Values(
        MatchCase{"ExactMatchBeforeNameOnly",
                  Devices({Device("d_old", "P", {{"t_x2", "X", "2", "000000"}})}),
                  {Variable("X", "0"), Variable("X", "1")},
                  "P",
                  kFresh,
                  "d_old",
                  {"t_f0000000-00000001", "t_x2"}},
        MatchCase{"OnlyTagOfThatNameMovedAddress",
                  Devices({Device("d_old", "P", {{"t_x", "X", "1", "000000"}})}),
                  {Variable("X", "41", "holding_register")},
                  "P",
                  kFresh,
                  "d_old",
                  {"t_x"}},
        MatchCase{"AmbiguousNameGivesAFreshId",
                  Devices({Device("d_old", "P", {{"t_x1", "X", "1", "000000"}, {"t_x2", "X", "2", "000000"}})}),
                  {Variable("X", "5")},
                  "P",
                  kFresh,
                  "d_old",
                  {"t_f0000000-00000001"},
                  {"\"X\"", "\"X\""}},
        MatchCase{"TwoNewTagsNeverShareAnId",
                  Devices({Device("d_old", "P", {{"t_x", "X", "1", "000000"}})}),
                  {Variable("X", "0"), Variable("X", "0")},
                  "P",
                  kFresh,
                  "d_old",
                  {"t_x", "t_f0000000-00000002"}},
        MatchCase{"NamesAreCaseSensitive",
                  Devices({Device("d_old", "P", {{"t_x", "x", "1", "000000"}})}),
                  {Variable("X", "0")},
                  "P",
                  kFresh,
                  "d_old",
                  {"t_f0000000-00000001"},
                  {"\"x\""}},
        MatchCase{"FreshIdEqualToAnEarlierIdIsDrawnAgain",
                  Devices({Device("d_old", "P", {{"t_f0000000-00000002", "Gone", "9", "000000"}})}),
                  {Variable("A", "0"), Variable("B", "1")},
                  "P",
                  kFresh,
                  "d_old",
                  {"t_f0000000-00000001", "t_f0000000-00000003"},
                  {"\"Gone\""}},
        MatchCase{
            "AnEarlierTagWithoutANameIsNamedByItsId",
            R"([{"id": "d_old", "name": "P", "tags": {"t_n": {"id": "t_n", "address": "1", "memaddress": "000000"},
                                                            "t_x": {"id": "t_x", "name": "X", "address": "2", "memaddress": "000000"}}}])",
            {Variable("X", "0")},
            "P",
            kFresh,
            "d_old",
            {"t_x"},
            {"id \"t_n\""}},
        MatchCase{"DeviceByName",
                  Devices({Device("d_a", "A", {{"t_a", "X", "1", "000000"}}),
                           Device("d_b", "B", {{"t_b", "X", "1", "000000"}})}),
                  {Variable("X", "0")},
                  "B",
                  kFresh,
                  "d_b",
                  {"t_b"}},
        MatchCase{"NoDeviceOfThatNameAmongSeveral",
                  Devices({Device("d_a", "A", {{"t_a", "X", "1", "000000"}}),
                           Device("d_b", "B", {{"t_b", "X", "1", "000000"}})}),
                  {Variable("X", "0")},
                  "C",
                  kFresh,
                  "d_f0000000-0000000d",
                  {"t_f0000000-00000001"}},
        MatchCase{"TheOnlyDeviceWhateverItsName",
                  Devices({Device("d_a", "Old name", {{"t_a", "X", "1", "000000"}})}),
                  {Variable("X", "0")},
                  "New name",
                  kFresh,
                  "d_a",
                  {"t_a"}},
        MatchCase{"EmptyEarlierImport",
                  "[]",
                  {Variable("X", "0")},
                  "P",
                  kFresh,
                  "d_f0000000-0000000d",
                  {"t_f0000000-00000001"}},
        MatchCase{
            "TheScadaExportWithNumbers",
            R"([{"id": "dev-7", "name": "P", "tags": [{"id": "tag-3", "name": "X", "address": 1, "memaddress": "000000"},
                                                             {"id": "tag-4", "name": "X", "address": 2, "memaddress": "000000"}]}])",
            {Variable("X", "1"), Variable("X", "0")},
            "P",
            kFresh,
            "dev-7",
            {"tag-4", "tag-3"}}),
    [](const auto& p) { return std::string(p.param.name); });

// Both built devices are named "A", but the earlier import holds one device A: the first Apply
// claims d_a and t_a, so the second keeps its built ids d_new1 and t_new1.
TEST(ReuseIds, SeveralDevicesOfARunClaimEachEarlierDeviceOnce) {
    ScriptedIds fresh({"f0000000-00000001", "f0000000-00000002"});
    // Two is the run's device count; one report entry is kept per Apply, indexed in call order.
    IdReuse reuse(ParsePreviousImport(Devices({Device("d_a", "A", {{"t_a", "X", "1", "000000"}})})), 2, fresh);
    for (int i = 0; i < 2; ++i) {
        // Builds the tree by hand as a conversion would: root id and name, and one tag keyed by
        // its own id.
        auto tree = std::make_unique<JsonTree>();
        tree->SetString(tree->Place(tree->Root(), {"id"}), "d_new" + std::to_string(i));
        tree->SetString(tree->Place(tree->Root(), {"name"}), "A");
        const auto tag = tree->Place(tree->Root(), {"tags", "t_new" + std::to_string(i)});
        tree->SetString(tree->PlaceMember(tag, "id"), "t_new" + std::to_string(i));
        tree->SetString(tree->PlaceMember(tag, "name"), "X");
        // Apply takes ownership and returns the tree to write, which the loop then inspects.
        tree = reuse.Apply(std::move(tree));
        const auto expectedDevice = i == 0 ? "d_a" : "d_new1";
        EXPECT_EQ(tree->Value(tree->FindMember(tree->Root(), "id")), expectedDevice);
        const auto tags = tree->FindMember(tree->Root(), "tags");
        const auto expectedTag = i == 0 ? "t_a" : "t_new1";
        // The tag's member key must change with its id, not only the "id" member inside it.
        EXPECT_EQ(tree->Name(tree->FirstChild(tags)), expectedTag);
    }
    EXPECT_EQ(ReuseCountLine(reuse.Counts()[1]), "device \"A\": id new, tag ids: 0 reused, 1 new");
}

/// A device tree as a conversion builds it: `id`, `name` and a tag per entry of `tags`, keyed by its id.
std::unique_ptr<JsonTree> BuiltDevice(const std::string& id, const std::string& name, const Ids& tags) {
    auto tree = std::make_unique<JsonTree>();
    tree->SetString(tree->Place(tree->Root(), {"id"}), id);
    tree->SetString(tree->Place(tree->Root(), {"name"}), name);
    for (const std::string& tagName : tags) {
        // Tag ids are the device id, a dash and the tag name; e.g. BuiltDevice("d_1", "A", {"X"})
        // keys its tag "d_1-X".
        const std::string tagId = id + "-" + tagName;
        const auto tag = tree->Place(tree->Root(), {"tags", tagId});
        tree->SetString(tree->PlaceMember(tag, "id"), tagId);
        tree->SetString(tree->PlaceMember(tag, "name"), tagName);
    }
    return tree;
}

TEST(ReuseIds, TheReportSaysPerDeviceWhichEarlierTagsItNoLongerHas) {
    ScriptedIds fresh;
    IdReuse reuse(
        ParsePreviousImport(Devices({Device("d_a", "A", {{"t_x", "X", "1", "000000"}, {"t_y", "Y", "2", "000000"}}),
                                     Device("d_b", "B", {{"t_z", "Z", "1", "000000"}})})),
        2, fresh);
    // Device A keeps X (reused), adds W (new) and loses Y, which produces its gone line.
    reuse.Apply(BuiltDevice("d_1", "A", {"X", "W"}));
    reuse.Apply(BuiltDevice("d_2", "B", {"Z"}));
    // Each device's count line comes first, then its gone line; B lost nothing, so it has no gone
    // line.
    EXPECT_EQ(ReuseReportLines(reuse), (Ids{"device \"A\": id reused, tag ids: 1 reused, 1 new",
                                            "device \"A\": no longer has tag \"Y\"; its settings go with it",
                                            "device \"B\": id reused, tag ids: 1 reused, 0 new"}));
}

}  // namespace
}  // namespace zorvan
