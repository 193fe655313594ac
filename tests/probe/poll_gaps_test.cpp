// The probe reads as the SCADA's driver polls, against a test device whose
// register map has gaps: which tags show a value, why the others do not,
// the requests the device sees and what the search for the gaps finds.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "probe/device_probe.h"
#include "probe/tag_probe.h"
#include "tests/support/modbus_test_server.h"

namespace zorvan {
namespace {

using testing::ModbusTestServer;
using Seen = ModbusTestServer::SeenRequest;

// The four values are the Modbus read function codes 01–04; they choose the test server's table
// and match the first field of each seen request, such as the 3 in {3, 0, 13}.
constexpr int kCoils = 1;
constexpr int kDiscrete = 2;
constexpr int kHolding = 3;
constexpr int kInput = 4;

// One tag row as the SCADA export gives it: memaddress is the range prefix and address the 1-based
// offset inside it, so "400000" with 9 is shown as 400009 and asked at 0-based 8.
struct TagAt {
    std::string name;
    const char* type;
    const char* memaddress;
    int address;
};

/// The tag's reason when not read; "" when it shows a value.
using Verdict = std::string;
// An empty verdict marks a tag that must read; the test branches on empty() rather than comparing
// text against it.
constexpr const char* kValue = "";

/// Hears the device's lines.
class NoteListener final : public ProbeListener {
public:
    // Only DeviceNote lines are kept, and ShouldStop always answers false, so every probe runs to
    // its end.
    void TagDone(std::size_t /*index*/, const TagReading& /*reading*/) override {}
    bool ShouldStop() override { return false; }
    void DeviceNote(const std::string& line) override { notes.push_back(line); }
    std::vector<std::string> notes;
};

// Each TagAt becomes a ScadaTag whose identity holds the name, the address as decimal text without
// the prefix, and the memaddress; tokenized selects which way of grouping requests the probe
// follows.
ScadaDevice DeviceOf(const std::vector<TagAt>& tags, bool tokenized) {
    ScadaDevice device;
    device.name = "Gaps";
    device.slaveId = "1";
    device.tokenized = tokenized;
    for (const auto& tag : tags) {
        ScadaTag made;
        made.identity = {tag.name, std::to_string(tag.address), tag.memaddress};
        made.type = tag.type;
        device.tags.push_back(made);
    }
    return device;
}

/// A value at each 0-based address that tells which address it came from.
void FillServer(ModbusTestServer& server) {
    // Address a holds a + 1 in the holding registers and a + 30001 in the input registers, so a
    // word read shows which address answered; for example, 0-based 8 holds 9. All coils and
    // discrete inputs are on, and 700 reaches past the highest tag, 504.
    for (int address = 0; address < 700; ++address) {
        const auto value = static_cast<std::uint16_t>(address + 1);
        server.SetRegister(kHolding, address, value);
        server.SetRegister(kInput, address, static_cast<std::uint16_t>(value + 30000));
        server.SetBit(kCoils, address, true);
        server.SetBit(kDiscrete, address, true);
    }
}

struct Probed {
    std::vector<TagReading> readings;
    std::vector<Seen> seen;
    std::vector<std::string> notes;
};

// Each call starts its own server, so the requests seen in one case never mix with the next.
// missing holds (function code, 0-based address) pairs, handed over as exceptionAt, that the cases
// expect to be refused.
Probed ProbeGaps(const std::vector<TagAt>& tags, bool tokenized, const std::set<std::pair<int, int>>& missing) {
    ModbusTestServer::Options options;
    options.exceptionAt = missing;
    ModbusTestServer server(options);
    FillServer(server);
    server.Start();
    NoteListener listener;
    Probed probed;
    probed.readings = ProbeDevice(DeviceOf(tags, tokenized), server.Address(),
                                  ModbusTcpReaders(std::chrono::milliseconds(1000)), std::nullopt, &listener);
    // The requests are collected after ProbeDevice returns, so they include the gap search's
    // requests as well as those made the way the SCADA makes them.
    probed.seen = server.RequestsSeen();
    probed.notes = listener.notes;
    return probed;
}

// Exception code 2 is Modbus's illegal data address, which the server gives for a request covering
// a missing address.
const std::string kExc2 = ", and the device answers exception 2 (illegal data address)";

// Builds the verdict of a tag whose request was refused; for example, Asks("400301") names a span
// of one register.
std::string Asks(const std::string& span) {
    return "no value in the SCADA: it asks " + span + " in one request" + kExc2;
}

// Each seen entry is {function code, 0-based start, count}, in the order the device received them.
struct GapCase {
    const char* name;
    bool tokenized;
    std::vector<TagAt> tags;
    std::set<std::pair<int, int>> missing;  ///< (function code, 0-based address)
    std::vector<Verdict> verdicts;          ///< per tag
    std::vector<Seen> seen;                 ///< every request, the search's included
    std::vector<std::string> notes;         ///< the device's lines
};

// Registers 7–8 lie between h6 and f9, which covers 9–10. The default request 400001–400013
// therefore crosses the gap, while the tokenized runs 1–6, 9–10 and 13 never touch it.
const std::vector<TagAt> kRow1 = {{"h1", "UInt16", "400000", 1},  {"h2", "UInt16", "400000", 2},
                                  {"h3", "UInt16", "400000", 3},  {"h4", "UInt16", "400000", 4},
                                  {"h5", "UInt16", "400000", 5},  {"h6", "UInt16", "400000", 6},
                                  {"f9", "Float32", "400000", 9}, {"i13", "Int16", "400000", 13}};
const std::set<std::pair<int, int>> kRow1Missing = {{kHolding, 6}, {kHolding, 7}};

std::vector<GapCase> Cases() {
    // All of kRow1 lies in group 0, the addresses up to 400100, and every tag gets this same
    // verdict.
    const std::string group0 = Asks("400001\u2013400013");
    const std::string row1Finding = "the device has no holding registers 400007\u2013400008 (no tag reads them)";
    std::vector<GapCase> cases;
    // The trace: the refused 0/13, then each tag's own span (f9 as 8/2), then each gap between
    // tags, 6/2 and 10/2. Only 6/2 is refused, so only it is halved into 6/1 and 7/1; both are
    // refused, which names 400007–400008.
    cases.push_back(
        {"holding 1-6, a Float32 at 9, an Int16 at 13, no registers 7-8: default",
         false,
         kRow1,
         kRow1Missing,
         std::vector<Verdict>(8, group0),
         {{3, 0, 13},  // the SCADA's request
          {3, 0, 1},
          {3, 1, 1},
          {3, 2, 1},
          {3, 3, 1},
          {3, 4, 1},
          {3, 5, 1},  // each tag alone
          {3, 8, 2},
          {3, 12, 1},
          {3, 6, 2},
          {3, 10, 2},  // the gaps
          {3, 6, 1},
          {3, 7, 1}},  // halved
         {"no value in the SCADA for 8 tags: it asks 400001\u2013400013 in one request" + kExc2 + "; " + row1Finding,
          "with the device's \"tokenized\" switch on, the SCADA would show all 8"}});
    // Tokenized mode asks each contiguous run by itself (0/6, 8/2, 12/1). None of them covers
    // 0-based 6 or 7, so every tag reads and no note is made.
    cases.push_back({"the same, tokenized",
                     true,
                     kRow1,
                     kRow1Missing,
                     std::vector<Verdict>(8, kValue),
                     {{3, 0, 6}, {3, 8, 2}, {3, 12, 1}},
                     {}});

    const std::vector<TagAt> row2 = {{"h101", "UInt16", "400000", 101}, {"h102", "UInt16", "400000", 102},
                                     {"h103", "UInt16", "400000", 103}, {"h104", "UInt16", "400000", 104},
                                     {"h105", "UInt16", "400000", 105}, {"f121", "Float32", "400000", 121}};
    // The default group runs from 101 to 122, the second register of the Float32 at 121. It is one
    // request, 100/22, across the untagged 106–120.
    cases.push_back({"holding 101-105 and a Float32 at 121: default",
                     false,
                     row2,
                     {},
                     std::vector<Verdict>(6, kValue),
                     {{3, 100, 22}},
                     {}});
    // Tokenized mode splits at the break after 105, into 100/5 and 120/2.
    cases.push_back(
        {"the same, tokenized", true, row2, {}, std::vector<Verdict>(6, kValue), {{3, 100, 5}, {3, 120, 2}}, {}});

    const std::vector<TagAt> row3 = {{"h241", "UInt16", "400000", 241}, {"h261", "UInt16", "400000", 261}};
    // The gap 242–260 (241/19) is halved with the smaller half first, 9 then 10, and both halves
    // are asked before the refused one is searched. The refused half goes 10 into 5 and 5, 5 into
    // 2 and 3, 2 into 1 and 1, ending at 0-based 250, which is 400251.
    cases.push_back({"holding 241 and 261, no register 251: default",
                     false,
                     row3,
                     {{kHolding, 250}},
                     std::vector<Verdict>(2, Asks("400241\u2013400261")),
                     {{3, 240, 21},
                      {3, 240, 1},
                      {3, 260, 1},
                      {3, 241, 19},
                      {3, 241, 9},
                      {3, 250, 10},
                      {3, 250, 5},
                      {3, 255, 5},
                      {3, 250, 2},
                      {3, 252, 3},
                      {3, 250, 1},
                      {3, 251, 1}},
                     {"no value in the SCADA for 2 tags: it asks 400241\u2013400261 in one request" + kExc2 +
                          "; the device has no holding register 400251 (no tag reads it)",
                      "with the device's \"tokenized\" switch on, the SCADA would show all 2"}});
    cases.push_back({"the same, tokenized",
                     true,
                     row3,
                     {{kHolding, 250}},
                     std::vector<Verdict>(2, kValue),
                     {{3, 240, 1}, {3, 260, 1}},
                     {}});

    const std::vector<TagAt> row4 = {{"h301", "UInt16", "400000", 301}, {"h311", "UInt16", "400000", 311}};
    // Asked alone, 300/1 is refused and 310/1 answers, and the gap 301/9 then answers. The missing
    // register is therefore the tag's own, and the note names h301 instead of saying no tag reads
    // it.
    cases.push_back({"holding 301 (no such register) and 311: default",
                     false,
                     row4,
                     {{kHolding, 300}},
                     std::vector<Verdict>(2, Asks("400301\u2013400311")),
                     {{3, 300, 11}, {3, 300, 1}, {3, 310, 1}, {3, 301, 9}},
                     {"no value in the SCADA for 2 tags: it asks 400301\u2013400311 in one request" + kExc2 +
                          "; the device has no holding register 400301 (read by \"h301\")",
                      "with the device's \"tokenized\" switch on, the SCADA would show 1 of these 2, and miss 400301 "
                      "(a request over an address the device lacks)"}});
    // Tokenized mode asks h301's register once. Its refusal gives that one tag a verdict for a
    // one-register span, and the request is neither asked again nor searched.
    cases.push_back({"the same, tokenized: the failed request is not asked again",
                     true,
                     row4,
                     {{kHolding, 300}},
                     {Asks("400301"), kValue},
                     {{3, 300, 1}, {3, 310, 1}},
                     {"no value in the SCADA for 1 tag: it asks 400301 in one request" + kExc2 +
                      "; the device has no holding register 400301 (read by \"h301\")"}});

    const std::vector<TagAt> row5 = {{"c11", "Bool", "000000", 11}, {"c31", "Bool", "000000", 31}};
    // This is the same halving as row 3, run with function code 1 and the 000000 prefix, and it
    // ends at coil 000021.
    cases.push_back({"coils 11 and 31, no coil 21: default",
                     false,
                     row5,
                     {{kCoils, 20}},
                     std::vector<Verdict>(2, Asks("000011\u2013000031")),
                     {{1, 10, 21},
                      {1, 10, 1},
                      {1, 30, 1},
                      {1, 11, 19},
                      {1, 11, 9},
                      {1, 20, 10},
                      {1, 20, 5},
                      {1, 25, 5},
                      {1, 20, 2},
                      {1, 22, 3},
                      {1, 20, 1},
                      {1, 21, 1}},
                     {"no value in the SCADA for 2 tags: it asks 000011\u2013000031 in one request" + kExc2 +
                          "; the device has no coil 000021 (no tag reads it)",
                      "with the device's \"tokenized\" switch on, the SCADA would show all 2"}});
    cases.push_back({"the same, tokenized",
                     true,
                     row5,
                     {{kCoils, 20}},
                     std::vector<Verdict>(2, kValue),
                     {{1, 10, 1}, {1, 30, 1}},
                     {}});

    const std::vector<TagAt> row6 = {{"i1", "UInt16", "300000", 1}, {"i2", "UInt16", "300000", 2},
                                     {"i3", "UInt16", "300000", 3}, {"i4", "UInt16", "300000", 4},
                                     {"d2", "Bool", "100000", 2},   {"d3", "Bool", "100000", 3}};
    // Discrete inputs (2/1/2) are asked before input registers (4/0/4) even though the input tags
    // come first in the list. Each kind is one contiguous run, so both modes make the same two
    // requests.
    for (const bool tokenized : {false, true}) {
        cases.push_back({tokenized ? "input registers 1-4 and discrete inputs 2-3, tokenized"
                                   : "input registers 1-4 and discrete inputs 2-3: default",
                         tokenized,
                         row6,
                         {},
                         std::vector<Verdict>(6, kValue),
                         {{2, 1, 2}, {4, 0, 4}},
                         {}});
    }

    std::vector<TagAt> row7;
    for (int i = 498; i <= 504; ++i) row7.push_back({"h" + std::to_string(i), "UInt16", "400000", i});
    // Tags 498–500 fall in the hundred that ends at 400500 and 501–504 in the next, so the default
    // mode asks 497/3 and then 500/4.
    cases.push_back({"holding 498-504 in a row: default",
                     false,
                     row7,
                     {},
                     std::vector<Verdict>(7, kValue),
                     {{3, 497, 3}, {3, 500, 4}},
                     {}});
    // In tokenized mode the single run 497/7 crosses 400500. Only the first three tags (498–500)
    // keep a value, and the other four get the run's verdict.
    std::vector<Verdict> row7Tokenized(3, kValue);
    row7Tokenized.resize(7, "no value in the SCADA: its request for 400498\u2013400504 gives values only up to 400500");
    cases.push_back({"the same, tokenized: a run across 400500", true, row7, {}, row7Tokenized, {{3, 497, 7}}, {}});

    const std::vector<TagAt> wide = {{"h1", "UInt16", "400000", 1}, {"f100", "Float32", "400000", 100}};
    // The Float32 at 100 also needs register 101, so group 0 is stretched to 101 registers and
    // stays a single request, 0/101.
    cases.push_back({"a Float32 at 100 makes group 0 reach 101", false, wide, {}, {kValue, kValue}, {{3, 0, 101}}, {}});

    const std::vector<TagAt> edge = {{"h200", "UInt16", "400000", 200}, {"h201", "UInt16", "400000", 201}};
    // Address 200 closes the second hundred and 201 opens the third, so the default mode asks each
    // one alone.
    cases.push_back({"a tag in a hundred's last register: default",
                     false,
                     edge,
                     {},
                     {kValue, kValue},
                     {{3, 199, 1}, {3, 200, 1}},
                     {}});
    // Tokenized mode joins 200 and 201 into 199/2, and the value past 400200 is lost, as in the
    // run across 400500.
    cases.push_back(
        {"a tag in a hundred's last register: tokenized",
         true,
         edge,
         {},
         {kValue, "no value in the SCADA: its request for 400200\u2013400201 gives values only up to 400200"},
         {{3, 199, 2}},
         {}});

    const std::vector<TagAt> shared = {
        {"Pi", "Float32", "400000", 11}, {"Count", "Int32", "400000", 11}, {"h15", "UInt16", "400000", 15}};
    // Pi and Count both read 11–12, so the tags-alone step asks 10/2 once for both. The gap 13–14
    // (12/2) is then halved, and 13/1 alone is refused, giving 400014.
    cases.push_back({"a register two tags share, inside a group with a gap",
                     false,
                     shared,
                     {{kHolding, 13}},
                     std::vector<Verdict>(3, Asks("400011\u2013400015")),
                     {{3, 10, 5}, {3, 10, 2}, {3, 14, 1}, {3, 12, 2}, {3, 12, 1}, {3, 13, 1}},
                     {"no value in the SCADA for 3 tags: it asks 400011\u2013400015 in one request" + kExc2 +
                          "; the device has no holding register 400014 (no tag reads it)",
                      "with the device's \"tokenized\" switch on, the SCADA would show all 3"}});

    const std::vector<TagAt> otherKinds = {{"i1", "UInt16", "300000", 1},
                                           {"i3", "UInt16", "300000", 3},
                                           {"d5", "Bool", "100000", 5},
                                           {"d7", "Bool", "100000", 7}};
    // A single register between two tags is asked as one request (2/5/1, 4/1/1) with no halving.
    // The notes come one per kind, discrete inputs first, followed by a single tokenized summary
    // for all 4 tags.
    cases.push_back({"gaps in input registers and discrete inputs",
                     false,
                     otherKinds,
                     {{kInput, 1}, {kDiscrete, 5}},
                     {Asks("300001\u2013300003"), Asks("300001\u2013300003"), Asks("100005\u2013100007"),
                      Asks("100005\u2013100007")},
                     {{2, 4, 3}, {2, 4, 1}, {2, 6, 1}, {2, 5, 1}, {4, 0, 3}, {4, 0, 1}, {4, 2, 1}, {4, 1, 1}},
                     {"no value in the SCADA for 2 tags: it asks 100005\u2013100007 in one request" + kExc2 +
                          "; the device has no discrete input 100006 (no tag reads it)",
                      "no value in the SCADA for 2 tags: it asks 300001\u2013300003 in one request" + kExc2 +
                          "; the device has no input register 300002 (no tag reads it)",
                      "with the device's \"tokenized\" switch on, the SCADA would show all 4"}});

    std::vector<TagAt> longRun;
    for (int i = 1; i <= 150; ++i) longRun.push_back({"h" + std::to_string(i), "UInt16", "400000", i});
    // The default mode caps each group at a hundred addresses, so 150 tags in a row become 0/100
    // and 100/50.
    cases.push_back({"a long run: default reads it by hundreds",
                     false,
                     longRun,
                     {},
                     std::vector<Verdict>(150, kValue),
                     {{3, 0, 100}, {3, 100, 50}},
                     {}});
    // Tokenized mode would ask for 150 registers at once, over the 125 a Modbus read allows. No
    // request is sent at all, and every tag gets the verdict that the outcome is unknown.
    cases.push_back({"a long run: tokenized, longer than a request may be",
                     true,
                     longRun,
                     {},
                     std::vector<Verdict>(150,
                                          "not known what the SCADA shows: it asks 400001\u2013400150 in one "
                                          "request, longer than a Modbus request may be (125 addresses), and how "
                                          "its driver reads such a run has not been measured"),
                     {},
                     {}});
    return cases;
}

// Readings must line up one-to-one with the tags. An empty verdict requires Read, a value and no
// error; any other verdict requires Failed, no value and exactly that error text.
TEST(PollAgainstGaps, ShowsAValueOnlyWhereTheScadaShowsOne) {
    for (const GapCase& c : Cases()) {
        const Probed probed = ProbeGaps(c.tags, c.tokenized, c.missing);
        ASSERT_EQ(probed.readings.size(), c.verdicts.size()) << c.name;
        for (std::size_t i = 0; i < c.verdicts.size(); ++i) {
            const TagReading& reading = probed.readings[i];
            if (c.verdicts[i].empty()) {
                EXPECT_EQ(reading.status, ReadingStatus::Read) << c.name << " " << c.tags[i].name;
                EXPECT_TRUE(reading.value.has_value()) << c.name << " " << c.tags[i].name;
                EXPECT_EQ(reading.error, std::nullopt) << c.name << " " << c.tags[i].name;
            } else {
                EXPECT_EQ(reading.status, ReadingStatus::Failed) << c.name << " " << c.tags[i].name;
                EXPECT_EQ(reading.value, std::nullopt) << c.name << " " << c.tags[i].name;
                EXPECT_EQ(reading.error, c.verdicts[i]) << c.name << " " << c.tags[i].name;
            }
        }
        // The whole request list is compared, order included, so any change in the search's order
        // fails every gap case.
        EXPECT_EQ(probed.seen, c.seen) << c.name;
        EXPECT_EQ(probed.notes, c.notes) << c.name;
    }
}

TEST(PollAgainstGaps, GivesEachTagItsOwnWordsButNoValue) {
    const Probed probed = ProbeGaps(kRow1, false, kRow1Missing);
    // The device holds address + 1 at each 0-based address.
    EXPECT_EQ(probed.readings[0].words, (std::vector<std::uint16_t>{1}));
    // f9's words 9 and 10 come from its own request, 8/2, even though its group was refused; the
    // note shows them in hex as 0009 000A.
    EXPECT_EQ(probed.readings[6].words, (std::vector<std::uint16_t>{9, 10}));
    EXPECT_EQ(probed.readings[6].note,
              "the device answers this tag asked alone (0009 000A), but the SCADA asks it in 400001\u2013400013; the "
              "device has no holding registers 400007\u2013400008 (no tag reads them)");
    for (const auto& reading : probed.readings) {
        EXPECT_EQ(reading.value, std::nullopt);
        // Every tag records the refused group span in 1-based form, start 1 and count 13, not the
        // span it was asked alone.
        EXPECT_EQ(reading.request, (RegisterSpan{RegisterKind::HoldingRegister, 1, 13}));
    }
}

/// The table of the measured device: 33 tags, holding registers 7, 8, 251
/// and 301 and coil 21 missing.
std::vector<TagAt> MeasuredDevice() {
    // The 8 tags of kRow1 plus the 25 below make the 33 tags.
    std::vector<TagAt> tags = kRow1;
    const std::vector<TagAt> rest = {
        {"h101", "UInt16", "400000", 101}, {"h102", "UInt16", "400000", 102}, {"h103", "UInt16", "400000", 103},
        {"h104", "UInt16", "400000", 104}, {"h105", "UInt16", "400000", 105}, {"f121", "Float32", "400000", 121},
        {"h241", "UInt16", "400000", 241}, {"h261", "UInt16", "400000", 261}, {"h301", "UInt16", "400000", 301},
        {"h311", "UInt16", "400000", 311}, {"c11", "Bool", "000000", 11},     {"c31", "Bool", "000000", 31},
        {"i1", "UInt16", "300000", 1},     {"i2", "UInt16", "300000", 2},     {"i3", "UInt16", "300000", 3},
        {"i4", "UInt16", "300000", 4},     {"d2", "Bool", "100000", 2},       {"d3", "Bool", "100000", 3},
        {"h498", "UInt16", "400000", 498}, {"h499", "UInt16", "400000", 499}, {"h500", "UInt16", "400000", 500},
        {"h501", "UInt16", "400000", 501}, {"h502", "UInt16", "400000", 502}, {"h503", "UInt16", "400000", 503},
        {"h504", "UInt16", "400000", 504}};
    tags.insert(tags.end(), rest.begin(), rest.end());
    return tags;
}

TEST(PollAgainstGaps, MissesWhatTheScadaMissedOnTheMeasuredDevice) {
    // 0-based 6, 7, 250 and 300 are holding registers 400007, 400008, 400251 and 400301; 20 is
    // coil 000021.
    const std::set<std::pair<int, int>> missing = {
        {kHolding, 6}, {kHolding, 7}, {kHolding, 250}, {kHolding, 300}, {kCoils, 20}};
    const auto failed = [](const Probed& probed) {
        return std::count_if(probed.readings.begin(), probed.readings.end(),
                             [](const TagReading& r) { return r.status == ReadingStatus::Failed; });
    };
    const Probed asDefault = ProbeGaps(MeasuredDevice(), false, missing);
    // The default mode loses whole groups from rows 1, 3, 4 and 5: 8 + 2 + 2 + 2 = 14 tags.
    EXPECT_EQ(failed(asDefault), 14);
    ASSERT_FALSE(asDefault.notes.empty());
    // Of the 14, tokenized mode still misses h301, and it also loses 501–504 past 400500, which
    // the default mode reads.
    EXPECT_EQ(asDefault.notes.back(),
              "with the device's \"tokenized\" switch on, the SCADA would show 13 of these 14, and miss 400301 (a "
              "request over an address the device lacks) and 400501\u2013400504 (a run across 400500)");
    const Probed tokenized = ProbeGaps(MeasuredDevice(), true, missing);
    // h301 plus the four tags across 400500: 1 + 4 = 5.
    EXPECT_EQ(failed(tokenized), 5);
}

TEST(PollAgainstGaps, BoundsTheSearchOfAGroup) {
    // 20 tags, more than the search asks alone: it halves the request instead.
    std::vector<TagAt> twenty;
    for (int i = 1; i <= 20; ++i) twenty.push_back({"h" + std::to_string(i), "UInt16", "400000", i});
    // 0-based 9 is 400010, the register h10 reads.
    const Probed one = ProbeGaps(twenty, false, {{kHolding, 9}});
    // The trace: 0/20 is refused and halved into 0/10 and 10/10. The refused 0/10 splits into 0/5
    // and 5/5, 5/5 into 5/2 and 7/3, 7/3 into 7/1 and 8/2, and 8/2 into 8/1 and the refused 9/1.
    EXPECT_EQ(one.seen, (std::vector<Seen>{{3, 0, 20},
                                           {3, 0, 10},
                                           {3, 10, 10},
                                           {3, 0, 5},
                                           {3, 5, 5},
                                           {3, 5, 2},
                                           {3, 7, 3},
                                           {3, 7, 1},
                                           {3, 8, 2},
                                           {3, 8, 1},
                                           {3, 9, 1}}));
    ASSERT_FALSE(one.notes.empty());
    EXPECT_NE(one.notes[0].find("; the device has no holding register 400010 (read by \"h10\")"), std::string::npos)
        << one.notes[0];
    EXPECT_EQ(one.readings[0].words, (std::vector<std::uint16_t>{1}));  // from the half that answered
    // h10 sits on the missing register, so no request covering it answers and it keeps no words.
    EXPECT_TRUE(one.readings[9].words.empty());

    // Every other register missing: the search stops after 16 requests and says what it could not narrow down.
    std::vector<TagAt> odd;
    std::set<std::pair<int, int>> evens;
    // Tags sit at the odd 1-based addresses 1–39, and 0-based 1, 3, …, 39 (400002–400040) are
    // missing. Every register between two tags is absent, so halving never runs out of refusals.
    for (int i = 1; i <= 40; i += 2) odd.push_back({"h" + std::to_string(i), "UInt16", "400000", i});
    for (int i = 1; i < 40; i += 2) evens.insert({kHolding, i});
    const Probed many = ProbeGaps(odd, false, evens);
    // The group's request plus kSearchRequestsPerGroup search requests are sent, and then the
    // search gives up; the note quotes the limit as 16.
    EXPECT_EQ(many.seen.size(), 1u + kSearchRequestsPerGroup);
    ASSERT_FALSE(many.notes.empty());
    EXPECT_NE(many.notes[0].find("it lacks one or more of holding registers"), std::string::npos) << many.notes[0];
    EXPECT_NE(many.notes[0].find("(not searched further: 16 requests at most)"), std::string::npos) << many.notes[0];
}

/// A device without sockets whose missing addresses may change between passes.
class GapReader final : public RegisterReader {
public:
    // A request is refused with exception 2 if its span includes any missing 0-based address; for
    // example, 0/13 with 6 missing is refused. Any other request answers with count words of 5.
    // kind is only logged and picks no table.
    ReadOutcome Read(RegisterKind kind, std::uint16_t start, std::uint16_t count, const StopCheck& /*stop*/) override {
        seen.push_back({static_cast<int>(kind), start, count});
        for (int address : missing) {
            if (address >= start && address < start + count) {
                ReadOutcome refused = OutcomeOf(ReadOutcome::Status::Exception);
                refused.exceptionCode = 2;
                return refused;
            }
        }
        ReadOutcome read = OutcomeOf(ReadOutcome::Status::Read);
        read.words.assign(count, 5);
        return read;
    }
    std::set<int> missing;
    std::vector<Seen> seen;
};

TEST(PollAgainstGaps, SearchesAGroupAgainOnlyWhenItsRequestAnsweredInBetween) {
    const ScadaDevice device = DeviceOf(kRow1, false);
    GapReader reader;
    // These are the same 0-based 6 and 7 as kRow1Missing.
    reader.missing = {6, 7};
    // memory outlives the passes, which lets a later pass report an earlier finding without
    // searching again.
    ProbeMemory memory;
    // Each pass clears the reader's log and uses a new listener, so the counts and notes below
    // belong to one pass.
    const auto pass = [&] {
        reader.seen.clear();
        NoteListener listener;
        auto readings = ProbeTags(device.tags, reader, &listener, PollMode::Default, &memory);
        return std::make_pair(std::move(readings), listener.notes);
    };
    pass();
    // These are the same 13 requests as the default row-1 case: the group, 8 tag spans, 2 gaps and
    // 2 halves.
    EXPECT_EQ(reader.seen.size(), 13u);
    const auto [second, notes] = pass();
    EXPECT_EQ(reader.seen, (std::vector<Seen>{{3, 0, 13}}));  // not searched again
    for (const auto& reading : second) {
        EXPECT_EQ(reading.status, ReadingStatus::Failed);
        EXPECT_TRUE(reading.words.empty());  // nothing was read alone on this pass
    }
    // The first note carries the remembered finding, and the second is the tokenized summary,
    // unchanged from the first pass.
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_NE(notes[0].find("400007\u2013400008 (no tag reads them) (found on an earlier pass)"), std::string::npos)
        << notes[0];
    EXPECT_EQ(notes[1], "with the device's \"tokenized\" switch on, the SCADA would show all 8");

    reader.missing.clear();  // the request answers: what was found is forgotten
    const auto [answered, none] = pass();
    // One answered group request is enough for memory to drop its finding, so no note is made.
    EXPECT_EQ(reader.seen.size(), 1u);
    EXPECT_TRUE(none.empty());
    reader.missing = {10};  // and a gap that appears later is searched afresh
    const auto [again, found] = pass();
    // The group, the 8 tag spans, the gaps 6/2 (now answering) and 10/2 (refused), and 10/2's
    // halves, 10/1 and 11/1.
    EXPECT_EQ(reader.seen.size(), 1u + 8u + 2u + 2u);
    ASSERT_FALSE(found.empty());
    EXPECT_NE(found[0].find("the device has no holding register 400011 (no tag reads it)"), std::string::npos)
        << found[0];
}

/// Answers every request, each after `delay`.
class LateReader final : public RegisterReader {
public:
    explicit LateReader(std::chrono::milliseconds delay) : delay_(delay) {}
    ReadOutcome Read(RegisterKind /*kind*/, std::uint16_t /*start*/, std::uint16_t count,
                     const StopCheck& /*stop*/) override {
        // The sleep ignores the stop check, so each call takes the full delay.
        std::this_thread::sleep_for(delay_);
        ReadOutcome read = OutcomeOf(ReadOutcome::Status::Read);
        read.words.assign(count, 9);
        return read;
    }

private:
    std::chrono::milliseconds delay_;
};

TEST(PollAgainstGaps, AnAnswerLaterThanTheScadaWaitsShowsNoValue) {
    const ScadaDevice device = DeviceOf({{"a", "UInt16", "400000", 1}, {"b", "UInt16", "400000", 2}}, false);
    // The delay is 50 ms past kScadaAnswerTimeout, so each answer completes but arrives after the
    // SCADA has stopped waiting.
    LateReader late(kScadaAnswerTimeout + std::chrono::milliseconds(50));
    for (const TagReading& reading : ProbeTags(device.tags, late)) {
        EXPECT_EQ(reading.status, ReadingStatus::Failed);
        EXPECT_EQ(reading.value, std::nullopt);
        // Each of the two tags keeps the word that arrived late, but it still fails.
        EXPECT_EQ(reading.words, (std::vector<std::uint16_t>{9}));  // what came, late
        // The time is rounded up to a tenth, so that it never reads as the 2 s the SCADA waits.
        ASSERT_TRUE(reading.error.has_value());
        // The elapsed time is at least the wait plus 50 ms, so rounded up to a tenth it begins
        // "2." but can never be "2.0".
        EXPECT_TRUE(reading.error->starts_with("answered after 2.")) << *reading.error;
        EXPECT_FALSE(reading.error->starts_with("answered after 2.0 ")) << *reading.error;
        EXPECT_TRUE(reading.error->ends_with(" s; the SCADA waits 2 s and shows no value")) << *reading.error;
    }
}

}  // namespace
}  // namespace zorvan
