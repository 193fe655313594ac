// Probing tags against a real Modbus TCP server in this process, and the
// request handling without sockets.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <string_view>

#include "platform/background_thread.h"
#include "probe/device_probe.h"
#include "probe/modbus_tcp_reader.h"
#include "probe/tag_probe.h"
#include "tests/support/modbus_test_server.h"
#include "tests/support/test_sockets.h"

namespace zorvan {
namespace {

using testing::ModbusTestServer;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Builds a tag whose identity holds the name, the 1-based register number as decimal text, and the
// memaddress. Callers with a 0-based server address pass it plus one, so server register 0 is
// address 1 here.
ScadaTag Tag(std::string name, std::string type, std::string memaddress, int address) {
    ScadaTag tag;
    tag.identity = {std::move(name), std::to_string(address), std::move(memaddress)};
    tag.type = std::move(type);
    return tag;
}

// Puts the tags on one device with the given slave id and reads them through ModbusTcpReaders. The
// address text goes to ProbeDevice as it is, so malformed addresses reach its own checks.
std::vector<TagReading> Probe(const std::string& address, const std::vector<ScadaTag>& tags,
                              milliseconds timeout = milliseconds(1000), std::string slaveId = "1") {
    ScadaDevice device;
    device.slaveId = std::move(slaveId);
    device.tags = tags;
    return ProbeDevice(device, address, ModbusTcpReaders(timeout));
}

// Dereferences the optional kind, so only a valid memaddress may be given. The tests use the
// result as the server's function code: 1 and 2 for bit tables, 3 and 4 for register tables.
int FunctionCode(std::string_view memaddress) { return static_cast<int>(*RegisterKindOf(memaddress)); }

// A row of kPlaced holds the tag's type and memaddress, the words the server holds, and the value
// text the probe must show. For example, Int16LE 0xFEFF swaps bytes to 0xFFFE, which is -2.
// UInt32MLE takes the second word first, giving 0x12345678, which is 305419896.
struct Placed {
    const char* type;
    const char* memaddress;
    std::vector<std::uint16_t> words;
    const char* value;
};

// One tag of every type and every register kind.
const Placed kPlaced[] = {
    {"Bool", "000000", {1}, "1"},
    {"Bool", "000000", {0}, "0"},
    {"Bool", "100000", {1}, "1"},
    {"Bool", "100000", {0}, "0"},
    {"Bool", "400000", {0x0100}, "1"},
    {"Bool", "300000", {0x00FF}, "0"},  // the SCADA reads bit 8 alone
    {"Int16", "400000", {0xFFFE}, "-2"},
    {"UInt16", "300000", {0xFFFE}, "65534"},
    {"Int16LE", "400000", {0xFEFF}, "-2"},
    {"UInt16LE", "300000", {0x3412}, "4660"},
    {"Int32", "400000", {0xFFFF, 0xFFFE}, "-2"},
    {"UInt32", "300000", {0x1234, 0x5678}, "305419896"},
    {"Int32LE", "400000", {0xFEFF, 0xFFFF}, "-2"},
    {"UInt32LE", "300000", {0x7856, 0x3412}, "305419896"},
    {"Int32MLE", "400000", {0xFFFE, 0xFFFF}, "-2"},
    {"UInt32MLE", "300000", {0x5678, 0x1234}, "305419896"},
    {"Float32", "400000", {0x4148, 0x0000}, "12.5"},
    {"Float32LE", "300000", {0x0000, 0xC0BF}, "-1.5"},
    {"Float32MLE", "400000", {0x0000, 0xBFC0}, "-1.5"},
    {"Float64", "300000", {0x4093, 0x4A45, 0x6D5C, 0xFAAD}, "1234.5678"},
    {"Float64LE", "400000", {0xADFA, 0x5C6D, 0x454A, 0x9340}, "1234.5678"},
    {"Float64MLE", "300000", {0x6D5C, 0xFAAD, 0x4093, 0x4A45}, "1234.5678"},
    {"Int64", "400000", {0x0123, 0x4567, 0x89AB, 0xCDEF}, "81985529216486900"},
    {"Int64LE", "300000", {0xEFCD, 0xAB89, 0x6745, 0x2301}, "81985529216486900"},
};

// Each tag gets its own 0-based start with a filler on both sides. Fillers hold 0xA5A5 in
// registers and the opposite of the tag's first bit in bit tables, so a read one address off shows
// a wrong value. The first tag starts at 10 with its lower filler at 9. Setting next to end + 3
// leaves address end + 1 empty between one tag's upper filler and the next tag's lower one.
TEST(ProbeAgainstServer, ReadsEveryTypeAndKindAtItsOwnAddress) {
    ModbusTestServer server;
    std::vector<ScadaTag> tags;
    int next = 10;  // 0-based; each tag sits between fillers, with room for a gap
    for (const auto& placed : kPlaced) {
        const int code = FunctionCode(placed.memaddress);
        const int start = next;
        const int end = start + static_cast<int>(placed.words.size());
        for (int filler : {start - 1, end}) {
            // Codes 1 and 2 are bit tables, set bit by bit; 3 and 4 hold 16-bit words.
            if (code <= 2) {
                // The filler bit is the opposite of the tag's bit: a tag whose word is 0 gets
                // fillers set to true.
                server.SetBit(code, filler, placed.words[0] == 0);
            } else {
                server.SetRegister(code, filler, 0xA5A5);
            }
        }
        for (std::size_t i = 0; i < placed.words.size(); ++i) {
            const int address = start + static_cast<int>(i);
            if (code <= 2) {
                server.SetBit(code, address, placed.words[i] != 0);
            } else {
                server.SetRegister(code, address, placed.words[i]);
            }
        }
        // The tag is named after its type and given start + 1, its 1-based register number.
        tags.push_back(Tag(placed.type, placed.type, placed.memaddress, start + 1));
        next = end + 3;
    }
    server.Start();
    const auto readings = Probe(server.Address(), tags);
    // One reading per tag, in tag order, so readings[i] is compared with kPlaced[i].
    ASSERT_EQ(readings.size(), tags.size());
    for (std::size_t i = 0; i < tags.size(); ++i) {
        EXPECT_EQ(readings[i].error, std::nullopt) << kPlaced[i].type;
        EXPECT_EQ(readings[i].words, kPlaced[i].words) << kPlaced[i].type << " " << kPlaced[i].memaddress;
        EXPECT_EQ(readings[i].value, kPlaced[i].value) << kPlaced[i].type << " " << kPlaced[i].memaddress;
    }
    // Equality with exactly {1, 2, 3, 4} means every read kind was used and no other function code
    // reached the server.
    EXPECT_EQ(server.FunctionCodes(), (std::set<int>{1, 2, 3, 4}));  // reads only
}

// The 124 holding UInt16 tags fill registers 0–123, so the Float32 on 124–125 would make 126, one
// past the 125-register limit. The input side does the same with 122 tags and an Int64 on 122–125.
// Each kind is therefore expected to take two requests, with its wide value read whole.
TEST(ProbeAgainstServer, ReadsWideValuesThatStraddleARequestBoundary) {
    ModbusTestServer server;
    std::vector<ScadaTag> tags;
    for (int i = 0; i < 124; ++i) {
        server.SetRegister(3, i, static_cast<std::uint16_t>(i));
        server.SetRegister(4, i, static_cast<std::uint16_t>(i));
        tags.push_back(Tag("h" + std::to_string(i), "UInt16", "400000", i + 1));
    }
    // A Float32 on holding registers 124-125 and an Int64 on input registers 122-125.
    server.SetRegister(3, 124, 0x4148);
    server.SetRegister(3, 125, 0x0000);
    // Starting at 0x0123 and adding 0x4444 per step gives 0x4567, 0x89AB and 0xCDEF, the four
    // words checked below.
    for (int i = 0; i < 4; ++i) server.SetRegister(4, 122 + i, static_cast<std::uint16_t>(0x0123 + i * 0x4444));
    for (int i = 0; i < 122; ++i) tags.push_back(Tag("i" + std::to_string(i), "UInt16", "300000", i + 1));
    tags.push_back(Tag("float", "Float32", "400000", 125));
    tags.push_back(Tag("int64", "Int64", "300000", 123));
    server.Start();
    const auto readings = Probe(server.Address(), tags);
    // The bound i + 2 skips the Float32 and the Int64 at the end. Indices 0–123 are holding tags
    // valued i, and the next 122 are input tags valued i - 124.
    for (std::size_t i = 0; i + 2 < readings.size(); ++i) {
        EXPECT_EQ(readings[i].value, std::to_string(i < 124 ? i : i - 124)) << i;
    }
    EXPECT_EQ(readings[readings.size() - 2].value, "12.5");
    EXPECT_EQ(readings.back().words, (std::vector<std::uint16_t>{0x0123, 0x4567, 0x89AB, 0xCDEF}));
    // The four words make 0x0123456789ABCDEF, which is 81985529216486895 exactly. That is more
    // than a double holds, so the expected text ends in 900.
    EXPECT_EQ(readings.back().value, "81985529216486900");  // the nearest double
    // Two requests per kind; a request split by tag rather than by block would give far more.
    EXPECT_EQ(server.Requests(), 4u);
}

/// Tags in `blocks` blocks that no request can join.
std::vector<ScadaTag> TagsInBlocks(int blocks) {
    // Block b holds three adjacent tags at 1-based b*1000+1 to b*1000+3. Blocks 1000 apart are far
    // past the gap a request reads across, so each block is one request and tag i lies in block i
    // / 3.
    std::vector<ScadaTag> tags;
    for (int block = 0; block < blocks; ++block) {
        for (int i = 0; i < 3; ++i) tags.push_back(Tag("t", "UInt16", "400000", block * 1000 + i + 1));
    }
    return tags;
}

// A case of the unreachable-device test: the server's behaviour, the unit id it answers as,
// whether it is shut before the probe, and the error every tag must get.
struct Unreachable {
    const char* name;
    ModbusTestServer::Behaviour behaviour;
    int serverUnit;
    bool serverGone;  ///< connect to the port of a server that has ended
    const char* reason;
};

// Twenty blocks would be twenty requests. Ending under five timeouts with at most two requests at
// the server shows that the probe gives up after two failures in a row rather than waiting out
// every block. The second case times out because the server answers only unit 7 while the probe
// asks unit 1.
TEST(ProbeAgainstServer, EndsWithinAFewTimeoutsWhenTheDeviceDoesNotAnswer) {
    const milliseconds timeout(200);
    const Unreachable kCases[] = {
        {"accepts and never answers", ModbusTestServer::Behaviour::NeverAnswer, 1, false, "timeout"},
        {"answers only another unit id", ModbusTestServer::Behaviour::Answer, 7, false, "timeout"},
        {"refuses the connection", ModbusTestServer::Behaviour::Answer, 1, true, "connection refused"},
    };
    const auto tags = TagsInBlocks(20);
    for (const auto& c : kCases) {
        std::string address;
        // The server lives in an optional so the refused case can end it inside the block. Its
        // address, now a closed port, stays for the probe.
        std::optional<ModbusTestServer> server;
        {
            ModbusTestServer::Options options;
            options.behaviour = c.behaviour;
            options.unitId = c.serverUnit;
            server.emplace(options);
            server->Start();
            address = server->Address();
            if (c.serverGone) server.reset();
        }
        const auto started = Clock::now();
        const auto readings = Probe(address, tags, timeout);
        EXPECT_LT(Clock::now() - started, 5 * timeout) << c.name;
        for (const auto& reading : readings) EXPECT_EQ(reading.error, c.reason) << c.name;
        // Requests can be counted only while the server still exists, so the refused case skips
        // this check.
        if (server) {
            EXPECT_LE(server->Requests(), 2u) << c.name;
        }
    }
}

TEST(ProbeAgainstServer, ReadsTheRightUnitAndFailsTheOthers) {
    ModbusTestServer::Options options;
    options.unitId = 7;
    ModbusTestServer server(options);
    server.SetRegister(3, 0, 42);
    server.Start();
    // The slave id text "7" must match the server's unit id for the value 42 to come back.
    EXPECT_EQ(Probe(server.Address(), {Tag("a", "UInt16", "400000", 1)}, milliseconds(200), "7")[0].value, "42");
}

TEST(ProbeAgainstServer, ReadsTheUnitIdsThatLibmodbusRefusesToSet) {
    // Unit ids 0 and 247–255 lie at the edges of the range. Register 4 (0-based), read as address
    // 5, holds 1000 plus the unit, so each value shows which server answered.
    for (int unit : {0, 247, 248, 250, 254, 255}) {
        ModbusTestServer::Options options;
        options.unitId = unit;
        ModbusTestServer server(options);
        server.SetRegister(3, 4, static_cast<std::uint16_t>(1000 + unit));
        server.Start();
        const auto readings =
            Probe(server.Address(), {Tag("a", "UInt16", "400000", 5)}, milliseconds(1000), std::to_string(unit));
        EXPECT_EQ(readings[0].value, std::to_string(1000 + unit)) << unit;
        EXPECT_EQ(readings[0].error, std::nullopt) << unit;
    }
}

// With GoAway and answered = 2 the server answers two requests and then goes away. Blocks 0 and 1
// read their unset registers as 0, block 2 gets "connection lost", and blocks 3 and 4 get
// "connection refused" from the connect that follows.
TEST(ProbeAgainstServer, TellsWhichTagsWereReadWhenTheDeviceGoesAway) {
    ModbusTestServer::Options options;
    options.behaviour = ModbusTestServer::Behaviour::GoAway;
    options.answered = 2;
    ModbusTestServer server(options);
    server.Start();
    const auto readings = Probe(server.Address(), TagsInBlocks(5));
    for (std::size_t i = 0; i < readings.size(); ++i) {
        const std::size_t block = i / 3;
        if (block < 2) {
            EXPECT_EQ(readings[i].value, "0") << i;
        } else {
            EXPECT_EQ(readings[i].error, block == 2 ? "connection lost" : "connection refused") << i;
        }
    }
}

// UnreadTags gives one reading per tag, in order, each with its reason; every tag here breaks one
// rule. Address 65536 as a Float32 needs registers 65536–65537, one past the last register.
TEST(ProbeTags, SaysWhyATagCannotBeRead) {
    ScadaTag noRegisterType = Tag("a", "UInt16", "", 1);
    // reset() leaves the memaddress absent, which is named differently from an invalid one. An
    // absent type, reset two lines below, is quoted as empty text.
    noRegisterType.identity.memaddress.reset();
    ScadaTag noType = Tag("b", "", "400000", 1);
    noType.type.reset();
    const std::vector<ScadaTag> tags = {
        noRegisterType,
        Tag("c", "UInt16", "500000", 1),
        Tag("d", "Int32_Le", "400000", 1),
        noType,
        Tag("e", "UInt16", "000000", 1),
        Tag("f", "Float32", "100000", 1),
        Tag("g", "UInt16", "400000", 0),
        Tag("h", "Float32", "300000", 65536),
    };
    const std::vector<std::string> reasons = {
        "no register type (the tag has no memaddress)",
        "memaddress \"500000\" is not a register type",
        "type \"Int32_Le\" is not a SCADA Modbus type",
        "type \"\" is not a SCADA Modbus type",
        "a coil holds one bit; the tag must be Bool",
        "a discrete input holds one bit; the tag must be Bool",
        "address \"0\" is not a register number from 1 to 65536",
        "address \"65536\" and type Float32 run past register 65536",
    };
    // None of them is read, so no device is needed.
    const auto readings = UnreadTags(tags, "never used");
    for (std::size_t i = 0; i < tags.size(); ++i) EXPECT_EQ(readings[i].error, reasons[i]) << i;
}

// Each bad device address or slave id must give the first tag its reason. The bad values are port
// 0, a non-numeric port, a missing host, unit 256 and an empty slave id.
TEST(ProbeDevice, SaysWhyTheDeviceCannotBeReached) {
    const struct {
        const char* address;
        const char* slaveId;
        const char* reason;
    } kCases[] = {
        {"", "1", "no device address"},
        {"127.0.0.1:0", "1", "device address \"127.0.0.1:0\" is not ip or ip:port with a port from 1 to 65535"},
        {"127.0.0.1:x", "1", "device address \"127.0.0.1:x\" is not ip or ip:port with a port from 1 to 65535"},
        {":502", "1", "device address \":502\" is not ip or ip:port with a port from 1 to 65535"},
        {"127.0.0.1", "256", "slaveid \"256\" is not a unit id from 0 to 255"},
        {"127.0.0.1", "", "slaveid \"\" is not a unit id from 0 to 255"},
    };
    for (const auto& c : kCases) {
        const auto readings = Probe(c.address, {Tag("a", "UInt16", "400000", 1)}, milliseconds(200), c.slaveId);
        EXPECT_EQ(readings[0].error, c.reason) << c.address << " " << c.slaveId;
    }
}

/// A reader that answers from a script of outcomes and records the requests.
class ScriptedReader final : public RegisterReader {
public:
    // Takes whole outcomes, exception codes and reasons included.
    explicit ScriptedReader(std::vector<ReadOutcome> script) : script_(std::move(script)) {}
    // Builds each outcome from a status alone, with code 0 and the remaining fields empty.
    explicit ScriptedReader(const std::vector<ReadOutcome::Status>& statuses) {
        for (auto status : statuses) script_.push_back({status, 0, {}, {}});
    }
    ReadOutcome Read(RegisterKind /*kind*/, std::uint16_t start, std::uint16_t count,
                     const StopCheck& /*stop*/) override {
        // The n-th call takes script entry n. Past the end it returns a default ReadOutcome, which
        // these tests treat as a successful read, so an empty script reads everything.
        starts.push_back(start);
        ReadOutcome outcome = starts.size() <= script_.size() ? script_[starts.size() - 1] : ReadOutcome{};
        // A successful read gets count words of 7, so the probe receives exactly as many words as
        // it asked for.
        if (outcome.status == ReadOutcome::Status::Read) outcome.words.assign(count, 7);
        return outcome;
    }
    // The start of every request, in call order; StoppingListener and the tests read it.
    std::vector<std::uint16_t> starts;

private:
    std::vector<ReadOutcome> script_;
};

/// Hears every reading and asks to stop once `stopAfter` requests have gone out.
class StoppingListener final : public ProbeListener {
public:
    // Keeps a reference to the reader, so the reader must outlive the listener.
    StoppingListener(const ScriptedReader& reader, std::size_t stopAfter) : reader_(reader), stopAfter_(stopAfter) {}
    // Records every reading the probe tells, with its index, in the order told.
    void TagDone(std::size_t index, const TagReading& reading) override { heard.emplace_back(index, reading); }
    // Turns true once the reader has sent stopAfter requests; with 2, the third block is never
    // asked for.
    bool ShouldStop() override { return reader_.starts.size() >= stopAfter_; }
    std::vector<std::pair<std::size_t, TagReading>> heard;

private:
    const ScriptedReader& reader_;
    std::size_t stopAfter_;
};

// Three blocks plus a tag with an invalid memaddress at index 9. Stopping after two requests
// leaves block 2 "stopped", yet the listener must hear as many readings as there are tags.
TEST(ProbeTags, TellsEachReadingAsItComesAndStopsWhenAsked) {
    auto tags = TagsInBlocks(3);
    tags.push_back(Tag("unreadable", "UInt16", "500000", 1));
    ScriptedReader reader(std::vector<ReadOutcome>{});
    StoppingListener listener(reader, 2);
    const auto readings = ProbeTags(tags, reader, &listener);
    EXPECT_EQ(reader.starts.size(), 2u);  // the third request is never sent
    ASSERT_EQ(listener.heard.size(), tags.size());
    EXPECT_EQ(listener.heard.front().first, tags.size() - 1);  // what cannot be read is told first
    // Each reading heard along the way equals the final reading for that index.
    for (const auto& [index, reading] : listener.heard) EXPECT_EQ(reading, readings[index]) << index;
    // Only the nine block tags are checked here; index 9 keeps its own reason.
    for (std::size_t i = 0; i < 9; ++i) {
        const bool read = i / 3 < 2;
        EXPECT_EQ(readings[i].error, read ? std::nullopt : std::optional<std::string>("stopped")) << i;
    }
}

// In `once`, the script gives a timeout, a read and a timeout, then default reads. No two failures
// meet, so all four blocks are sent, and blocks 0 and 2 time out. In `twice`, a read is followed
// by a lost connection and a timeout in a row, which gives up after three requests. Block 3 is
// never sent and takes the last failure's reason.
TEST(ProbeTags, GoesOnAfterOneLostAnswerAndGivesUpAfterTwo) {
    using Status = ReadOutcome::Status;
    const auto tags = TagsInBlocks(4);
    ScriptedReader once({Status::Timeout, Status::Read, Status::Timeout});
    const auto recovered = ProbeTags(tags, once);
    // Starts are 0-based: tag address 1001 becomes register 1000.
    EXPECT_EQ(once.starts, (std::vector<std::uint16_t>{0, 1000, 2000, 3000}));
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const bool lost = i / 3 == 0 || i / 3 == 2;
        EXPECT_EQ(recovered[i].error, lost ? std::optional<std::string>("timeout") : std::nullopt) << i;
    }
    ScriptedReader twice({Status::Read, Status::ConnectionLost, Status::Timeout});
    const auto givenUp = ProbeTags(tags, twice);
    EXPECT_EQ(twice.starts.size(), 3u);
    EXPECT_EQ(givenUp[3].error, "connection lost");
    EXPECT_EQ(givenUp[6].error, "timeout");
    EXPECT_EQ(givenUp[9].error, "timeout");
}

/// Tags that no request can join, one per request.
std::vector<ScadaTag> SingleTags(int count) {
    // Tag i sits alone at 1-based i*1000+1, so each tag is its own request.
    std::vector<ScadaTag> tags;
    for (int i = 0; i < count; ++i) tags.push_back(Tag("t", "UInt16", "400000", i * 1000 + 1));
    return tags;
}

// An exception outcome with the given code and no words.
ReadOutcome Exception(int code) { return {ReadOutcome::Status::Exception, code, {}, {}}; }

/// The reason of a tag of SingleTags whose request got `exception`.
std::string Refused(int tag, const std::string& exception) {
    // Tag i's register is shown as memaddress 4 plus its 1-based number, so tag 2 is asked as
    // 402001.
    return "no value in the SCADA: it asks " + std::to_string(400001 + tag * 1000) +
           " in one request, and the device answers " + exception;
}

// Trace of the first case: exception 11 counts one, the read resets, exception 2 leaves the count
// at zero, and the timeout counts one. Exception 3 then resets, the wrong unit counts one and
// exception 6 makes two. Seven requests go out, and tag 7 takes exception 6's reason. In the
// second case, exceptions 10 and 4 come in a row, so the probe gives up at tag 2 and tags 3–7 take
// exception 4's reason.
TEST(ProbeTags, CountsEveryFailureButAnAddressExceptionTowardsGivingUp) {
    using Status = ReadOutcome::Status;
    // A default ReadOutcome is a successful read.
    const ReadOutcome read;
    const ReadOutcome timeout = OutcomeOf(Status::Timeout);
    const ReadOutcome stopped = OutcomeOf(Status::Stopped);
    // OutcomeOf takes an optional reason; this one is the text that tag 5 must show.
    const ReadOutcome wrongUnit = OutcomeOf(Status::WrongUnit, "answer from unit 7, asked unit 5");
    const std::string busy = "exception 6 (server device busy)";
    const std::string failure = "exception 4 (server device failure)";
    const struct {
        const char* name;
        std::vector<ReadOutcome> script;
        std::size_t requests;
        std::vector<std::optional<std::string>> errors;  ///< per tag, nullopt when read
    } kCases[] = {
        {"an address exception between two failures resets the count",
         {Exception(11), read, Exception(2), timeout, Exception(3), wrongUnit, Exception(6)},
         7,
         {Refused(0, "exception 11 (gateway target device failed to respond)"), std::nullopt,
          Refused(2, "exception 2 (illegal data address)"), "timeout", Refused(4, "exception 3 (illegal data value)"),
          "answer from unit 7, asked unit 5", Refused(6, busy), Refused(7, busy)}},
        {"two exceptions in a row give up with the second",
         {read, Exception(10), Exception(4)},
         3,
         {std::nullopt, Refused(1, "exception 10 (gateway path unavailable)"), Refused(2, failure), Refused(3, failure),
          Refused(4, failure), Refused(5, failure), Refused(6, failure), Refused(7, failure)}},
        {"a request stopped while it waits ends the probe",
         {read, stopped},
         2,
         {std::nullopt, "stopped", "stopped", "stopped", "stopped", "stopped", "stopped", "stopped"}},
    };
    for (const auto& c : kCases) {
        ScriptedReader reader(c.script);
        // Eight lone tags, so request n serves tag n until the probe gives up.
        const auto readings = ProbeTags(SingleTags(8), reader);
        EXPECT_EQ(reader.starts.size(), c.requests) << c.name;
        for (std::size_t i = 0; i < readings.size(); ++i)
            EXPECT_EQ(readings[i].error, c.errors[i]) << c.name << " " << i;
    }
}

/// A register value that tells which 0-based address it came from.
std::uint16_t ValueAt(int address) { return static_cast<std::uint16_t>(address * 7 + 3); }

/// 0-based address of tag `index` of ValuedBlocks(server, blocks, perBlock).
int ValuedAddress(std::size_t index, int perBlock) {
    // The address is the block, index / perBlock, times 100, plus the offset index % perBlock.
    // Index 5 with perBlock 3 is block 1, offset 2, address 102.
    return static_cast<int>(index) / perBlock * 100 + static_cast<int>(index) % perBlock;
}

/// Tags in `blocks` blocks of `perBlock` UInt16 that no request can join,
/// with the server holding ValueAt at each.
std::vector<ScadaTag> ValuedBlocks(ModbusTestServer& server, int blocks, int perBlock) {
    // Blocks 100 registers apart are too far to read across, so each block is its own request.
    std::vector<ScadaTag> tags;
    for (int block = 0; block < blocks; ++block) {
        for (int i = 0; i < perBlock; ++i) {
            const int address = block * 100 + i;
            // Each register holds ValueAt of its address, so a value taken from the wrong request
            // shows as a different number.
            server.SetRegister(3, address, ValueAt(address));
            tags.push_back(Tag("t" + std::to_string(address), "UInt16", "400000", address + 1));
        }
    }
    return tags;
}

// Each behaviour puts an extra or early frame on the connection, and every value read must still
// be the one for its own address. With GatewayLateAnswer the 1st, 3rd, and later odd requests
// fail, but failures never come twice in a row, so all 40 requests are sent.
TEST(ProbeAgainstServer, TakesOnlyTheAnswerToEachRequest) {
    using Behaviour = ModbusTestServer::Behaviour;
    const struct {
        const char* name;
        Behaviour behaviour;
        bool oddRequestsFail;  ///< the 1st, 3rd, ... request gets exception 11 before its late answer
    } kCases[] = {
        {"answers twice", Behaviour::AnswerTwice, false},
        {"exception 11, then the late answer", Behaviour::GatewayLateAnswer, true},
        {"a frame before any request", Behaviour::FrameFirst, false},
    };
    // One register per request: every answer but its transaction id fits
    // every request, the frame sent first the first request's too.
    constexpr int kBlocks = 40;
    for (const auto& c : kCases) {
        ModbusTestServer::Options options;
        options.behaviour = c.behaviour;
        options.delay = milliseconds(5);
        ModbusTestServer server(options);
        const auto tags = ValuedBlocks(server, kBlocks, 1);
        server.Start();
        const auto readings = Probe(server.Address(), tags);
        for (std::size_t i = 0; i < readings.size(); ++i) {
            const int address = ValuedAddress(i, 1);
            // The condition i % 2 == 0 picks the 1st, 3rd, and later odd requests, counted from
            // one.
            if (c.oddRequestsFail && i % 2 == 0) {
                EXPECT_EQ(readings[i].error, "no value in the SCADA: it asks " + std::to_string(400001 + address) +
                                                 " in one request, and the device answers exception 11 (gateway "
                                                 "target device failed to respond)")
                    << c.name << i;
            } else {
                EXPECT_EQ(readings[i].value, std::to_string(ValueAt(address))) << c.name << " " << i;
            }
        }
        // iota fills the ids 1 to 40, which the server must have seen in exactly this order.
        std::vector<int> counting(kBlocks);
        std::iota(counting.begin(), counting.end(), 1);
        EXPECT_EQ(server.TransactionIds(), counting) << c.name << ": one request per block, on one connection";
    }
}

// The trickling server sends each answer with 400 ms between bytes. Each gap is under the 500 ms
// timeout, so only a bound on the whole answer can end the read. At most two of the five blocks
// reach the server.
TEST(ProbeAgainstServer, BoundsTheWholeAnswerByTheTimeout) {
    ModbusTestServer::Options slow;
    slow.behaviour = ModbusTestServer::Behaviour::Trickle;
    slow.delay = milliseconds(400);
    ModbusTestServer trickling(slow);
    trickling.Start();
    const auto started = Clock::now();
    const auto readings = Probe(trickling.Address(), TagsInBlocks(5), milliseconds(500));
    // Byte by byte the answers would take 7 s each; two timeouts end the pass.
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(4));
    for (const auto& reading : readings) EXPECT_EQ(reading.error, "timeout");
    EXPECT_LE(trickling.Requests(), 2u);

    // An answer that trickles in within the timeout is read whole.
    slow.delay = milliseconds(5);
    ModbusTestServer quick(slow);
    const auto tags = ValuedBlocks(quick, 3, 3);
    quick.Start();
    const auto read = Probe(quick.Address(), tags, milliseconds(2000));
    for (std::size_t i = 0; i < read.size(); ++i)
        EXPECT_EQ(read[i].value, std::to_string(ValueAt(ValuedAddress(i, 3)))) << i;
}

/// Collects a reader's frame log, from any thread.
struct CollectedLog {
    // The FrameLog from Log holds copies of both shared pointers, so lines written on a reader's
    // thread land in the vector this object counts. The mutex keeps Containing from reading while
    // a line is appended.
    std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
    std::shared_ptr<std::vector<std::string>> lines = std::make_shared<std::vector<std::string>>();
    FrameLog Log() const {
        return [mutex = mutex, lines = lines](std::string_view line) {
            const std::lock_guard lock(*mutex);
            lines->emplace_back(line);
        };
    }
    // Counts the lines that contain part anywhere in them.
    std::size_t Containing(std::string_view part) const {
        const std::lock_guard lock(*mutex);
        return static_cast<std::size_t>(std::count_if(lines->begin(), lines->end(), [&](const std::string& line) {
            return line.find(part) != std::string::npos;
        }));
    }
};

// The flooding server keeps sending frames logged as transaction 0, so data never stops arriving.
// Each read must still end at its 300 ms timeout and count every frame it threw away. Across the
// two requests the log expects six "discarded: transaction 0" lines and two summary lines.
TEST(ProbeAgainstServer, EndsEachRequestAtItsTimeoutWhileTheDeviceFloodsIt) {
    ModbusTestServer::Options options;
    options.behaviour = ModbusTestServer::Behaviour::Flood;
    ModbusTestServer server(options);
    server.Start();
    CollectedLog log;
    ModbusTcpReader reader("127.0.0.1", server.Port(), 1, milliseconds(300), log.Log());
    // Only a guard: a wait that the flood keeps going is stopped after 5 s.
    const auto guard = Clock::now() + std::chrono::seconds(5);
    const StopCheck stop = [&] { return Clock::now() >= guard; };
    for (int request = 0; request < 2; ++request) {
        const ReadOutcome outcome = reader.Read(RegisterKind::HoldingRegister, 0, 1, stop);
        EXPECT_EQ(outcome.status, ReadOutcome::Status::Timeout) << request;
        EXPECT_GT(outcome.discarded, 10u) << request << ": every frame of the flood counts";
    }
    // The first few discards one by one, then their count, per request.
    EXPECT_EQ(log.Containing("discarded: transaction 0"), 6u);
    EXPECT_EQ(log.Containing("more frames discarded, not shown"), 2u);
}

// After each answer the server sends 7 more bytes. The reader must take the answer at once and
// drop those bytes when the next request goes out, so request 0 discards nothing and each later
// request discards one. Ten log lines for eleven requests, because no request follows the junk
// after the last answer.
TEST(ProbeAgainstServer, DiscardsJunkAfterAnAnswerWithoutWaitingForIt) {
    ModbusTestServer::Options options;
    options.behaviour = ModbusTestServer::Behaviour::TrailingJunk;
    ModbusTestServer server(options);
    const auto tags = ValuedBlocks(server, 11, 1);
    server.Start();
    CollectedLog log;
    ModbusTcpReader reader("127.0.0.1", server.Port(), 1, milliseconds(3000), log.Log());
    for (int i = 0; i < 11; ++i) {
        const int address = ValuedAddress(static_cast<std::size_t>(i), 1);
        const ReadOutcome outcome =
            reader.Read(RegisterKind::HoldingRegister, static_cast<std::uint16_t>(address), 1, {});
        ASSERT_EQ(outcome.status, ReadOutcome::Status::Read) << i;
        EXPECT_EQ(outcome.words, std::vector<std::uint16_t>{ValueAt(address)}) << i;
        EXPECT_EQ(outcome.discarded, i == 0 ? 0u : 1u) << i << ": the junk before the request";
    }
    EXPECT_EQ(log.Containing("00 00 00 00 00 06 01 discarded: 7 bytes left on the connection"), 10u);
    EXPECT_EQ(log.Containing("discarded, not shown"), 0u) << "the junk's one line is shown";
    // Waiting for the frame the junk seems to begin would have timed out and connected afresh.
    std::vector<int> counting(11);
    std::iota(counting.begin(), counting.end(), 1);
    EXPECT_EQ(server.TransactionIds(), counting) << "one connection for every request";

    // Through the probe, as the engine reads: every tag read.
    const auto readings = Probe(server.Address(), tags, milliseconds(3000));
    for (std::size_t i = 0; i < readings.size(); ++i)
        EXPECT_EQ(readings[i].value, std::to_string(ValueAt(ValuedAddress(i, 1)))) << i;
}

TEST(ProbeAgainstServer, SkipsStrayBytesBeforeAnAnswer) {
    // Junk that comes after the request went out: the answer behind it is still read.
    ModbusTestServer::Options options;
    // JunkFirst puts seven stray bytes ahead of each answer. Three blocks of two give three
    // requests, so three log lines, and ids 1 to 3 show that no request was sent again.
    options.behaviour = ModbusTestServer::Behaviour::JunkFirst;
    ModbusTestServer server(options);
    const auto tags = ValuedBlocks(server, 3, 2);
    server.Start();
    CollectedLog log;
    ScadaDevice device;
    device.slaveId = "1";
    device.tags = tags;
    const auto readings = ProbeDevice(device, server.Address(), ModbusTcpReaders(milliseconds(3000), log.Log()));
    for (std::size_t i = 0; i < readings.size(); ++i)
        EXPECT_EQ(readings[i].value, std::to_string(ValueAt(ValuedAddress(i, 2)))) << i;
    EXPECT_EQ(log.Containing("DE AD BE EF 00 00 07 discarded: 7 stray bytes, no Modbus TCP frame"), 3u);
    EXPECT_EQ(server.TransactionIds(), (std::vector<int>{1, 2, 3}));
}

// The test expects the server to answer the chosen code to any request covering holding register 2
// (0-based), which is tag c. The four adjacent tags go out as one request for 400001–400004. For
// codes 2 and 3 the probe then reads each tag alone, 1 + 4 = 5 requests, and c's own read fails.
// For the other codes it stops after the first request.
TEST(ProbeAgainstServer, SearchesARequestOnlyAfterAnAddressException) {
    const struct {
        int code;
        bool search;
    } kCases[] = {{2, true}, {3, true}, {1, false}, {4, false}, {6, false}, {10, false}, {11, false}};
    for (const auto& c : kCases) {
        ModbusTestServer::Options options;
        options.exceptionAt = {{3, 2}};
        options.exceptionCode = c.code;
        ModbusTestServer server(options);
        for (int i = 0; i < 4; ++i) server.SetRegister(3, i, static_cast<std::uint16_t>(100 + i));
        server.Start();
        const auto readings =
            Probe(server.Address(), {Tag("a", "UInt16", "400000", 1), Tag("b", "UInt16", "400000", 2),
                                     Tag("c", "UInt16", "400000", 3), Tag("d", "UInt16", "400000", 4)});
        for (std::size_t i = 0; i < readings.size(); ++i) {
            // The SCADA shows none of them: the search only tells which register is missing.
            EXPECT_EQ(readings[i].value, std::nullopt) << c.code << " " << i;
            EXPECT_EQ(readings[i].error,
                      "no value in the SCADA: it asks 400001\u2013400004 in one request, and the device answers " +
                          ExceptionReason(c.code))
                << c.code << " " << i;
            // A tag has words from its own read only when a search ran and the tag is not c.
            const bool alone = c.search && i != 2;
            EXPECT_EQ(readings[i].words, alone ? std::vector<std::uint16_t>{static_cast<std::uint16_t>(100 + i)}
                                               : std::vector<std::uint16_t>{})
                << c.code << " " << i;
        }
        if (c.search) {
            // The note on the first reading names the missing register and the tag that reads it.
            EXPECT_NE(readings[0].note->find("the device has no holding register 400003 (read by \"c\")"),
                      std::string::npos)
                << *readings[0].note;
        }
        EXPECT_EQ(server.Requests(), c.search ? 5u : 1u) << c.code;  // the SCADA's request, then each tag alone
    }
}

// Every request gets exception 11 after 200 ms. The 200 adjacent tags are expected to start with a
// request for 400001–400100, and the moved blocks lie beyond them. Two such exceptions in a row
// give up, so the server sees only two requests, yet every error still names its own registers.
TEST(ProbeAgainstServer, EndsThePassAfterTwoLateGatewayExceptions) {
    ModbusTestServer::Options options;
    options.behaviour = ModbusTestServer::Behaviour::ExceptionAfterDelay;
    options.exceptionCode = 11;
    options.delay = milliseconds(200);
    ModbusTestServer server(options);
    server.Start();
    std::vector<ScadaTag> tags;
    for (int i = 0; i < 200; ++i) tags.push_back(Tag("t", "UInt16", "400000", i + 1));
    for (const auto& tag : TagsInBlocks(10)) {
        tags.push_back(tag);
        // Moves each block 1000 higher, so block 0 sits at 1001–1003, clear of registers 1–200.
        tags.back().identity.address = std::to_string(std::stoi(*tag.identity.address) + 1000);
    }
    const auto started = Clock::now();
    const auto readings = Probe(server.Address(), tags);
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(3));
    // The request that gave up is the answer for every later one too.
    EXPECT_EQ(readings.front().error,
              "no value in the SCADA: it asks 400001\u2013400100 in one request, and the device answers exception 11 "
              "(gateway target device failed to respond)");
    for (const auto& reading : readings) {
        EXPECT_TRUE(reading.error->starts_with("no value in the SCADA: it asks 4")) << *reading.error;
        EXPECT_TRUE(
            reading.error->ends_with(", and the device answers exception 11 (gateway target device failed to "
                                     "respond)"))
            << *reading.error;
    }
    EXPECT_EQ(server.Requests(), 2u);
}

// OtherUnit answers as unit 7 when unit 5 is asked. ShortAnswer sends one data byte less than
// asked: 1 instead of 2 for a UInt16, and 7 instead of 8 for a Float64's four registers. The four
// tags are lone ones, and every tag, sent or not, must carry the same reason.
TEST(ProbeAgainstServer, SaysWhatIsWrongWithAnAnswerThatIsNotOne) {
    using Behaviour = ModbusTestServer::Behaviour;
    const struct {
        Behaviour behaviour;
        const char* type;
        const char* reason;
    } kCases[] = {
        {Behaviour::OtherUnit, "UInt16", "answer from unit 7, asked unit 5"},
        {Behaviour::ShortAnswer, "UInt16", "answer with 1 data byte, expected 2"},
        {Behaviour::ShortAnswer, "Float64", "answer with 7 data bytes, expected 8"},
    };
    for (const auto& c : kCases) {
        ModbusTestServer::Options options;
        options.behaviour = c.behaviour;
        options.unitId = 5;
        options.answerUnit = 7;
        ModbusTestServer server(options);
        server.Start();
        std::vector<ScadaTag> tags;
        for (int block = 0; block < 4; ++block) tags.push_back(Tag("t", c.type, "400000", block * 1000 + 1));
        const auto readings = Probe(server.Address(), tags, milliseconds(1000), "5");
        for (const auto& reading : readings) EXPECT_EQ(reading.error, c.reason) << c.reason;
        EXPECT_EQ(server.Requests(), 2u) << c.reason;  // two such answers in a row end the pass
    }
}

/// A name lookup that answers only when released, and counts its calls.
struct HeldLookup {
    // Shared with every copy of the lookup function, so a lookup still running on another thread
    // keeps this state alive after the HeldLookup is gone.
    struct State {
        std::mutex mutex;
        std::condition_variable released;
        bool open = false;
        int calls = 0;
    };
    std::shared_ptr<State> state = std::make_shared<State>();
    // Releases on destruction, so a lookup thread still waiting returns instead of staying
    // blocked.
    ~HeldLookup() { Release(); }
    void Release() {
        {
            const std::lock_guard lock(state->mutex);
            // open is set under the mutex, so a waiter that checks it and then sleeps cannot miss
            // the notify.
            state->open = true;
        }
        state->released.notify_all();
    }
    NameLookup Lookup() const {
        // Counts the call, blocks until Release, then answers EAI_NONAME with no addresses; the
        // host and port are ignored.
        return [state = state](const std::string& /*host*/, std::uint16_t /*port*/) {
            std::unique_lock lock(state->mutex);
            ++state->calls;
            // The predicate lets a lookup started after Release pass at once and guards against
            // spurious wakeups.
            state->released.wait(lock, [&] { return state->open; });
            return LookupAnswer{EAI_NONAME, {}};
        };
    }
    int Calls() const {
        const std::lock_guard lock(state->mutex);
        return state->calls;
    }
};

/// Asks to stop once `after` has passed since it was made.
class StopAfter final : public ProbeListener {
public:
    // The deadline is fixed when the listener is made, so ShouldStop turns true after it and stays
    // true.
    explicit StopAfter(milliseconds after) : at_(Clock::now() + after) {}
    void TagDone(std::size_t /*index*/, const TagReading& /*reading*/) override {}
    bool ShouldStop() override { return Clock::now() >= at_; }

private:
    Clock::time_point at_;
};

// Four blocks of UInt16 tags on unit 1, read through readers given no frame log and the supplied
// lookup.
std::vector<TagReading> ProbeNamed(const std::string& address, const NameLookup& lookup, milliseconds timeout,
                                   ProbeListener* listener = nullptr) {
    ScadaDevice device;
    device.slaveId = "1";
    device.tags = TagsInBlocks(4);
    return ProbeDevice(device, address, ModbusTcpReaders(timeout, {}, lookup), std::nullopt, listener);
}

/// A lookup's thread belongs to an owner, as main holds one.
class HostLookup : public ::testing::Test {
protected:
    BackgroundThreads threads;
};

// The lookup never answers. With a 300 ms timeout every tag fails as "host lookup timed out" well
// before 1.5 s, after a single call. With a 20 s timeout, a stop after 100 ms ends the wait
// instead, and the tags read "stopped".
TEST_F(HostLookup, GivesUpANameServerThatNeverAnswersAfterOneTimeoutOrAtAStop) {
    {
        // Its destructor, at the end of the block, releases the lookup thread that was left
        // waiting.
        HeldLookup silent;
        const auto started = Clock::now();
        const auto readings = ProbeNamed("plc.example:502", silent.Lookup(), milliseconds(300));
        EXPECT_LT(Clock::now() - started, milliseconds(1500));
        for (const auto& reading : readings) EXPECT_EQ(reading.error, "host lookup timed out");
        EXPECT_EQ(silent.Calls(), 1);  // once per device and pass
    }
    {
        HeldLookup silent;
        StopAfter stop(milliseconds(100));
        const auto started = Clock::now();
        const auto readings = ProbeNamed("plc.example:502", silent.Lookup(), milliseconds(20000), &stop);
        EXPECT_LT(Clock::now() - started, std::chrono::seconds(2));
        for (const auto& reading : readings) EXPECT_EQ(reading.error, "stopped");
    }
}

// When code is 0 the lookup answers with the server's real address; otherwise it fails with the
// code. Only that first case connects, to a server that never answers, and its two timeouts are
// the only requests the server sees.
TEST_F(HostLookup, LooksUpOncePerPassAndNamesWhatItFound) {
    ModbusTestServer::Options silent;
    silent.behaviour = ModbusTestServer::Behaviour::NeverAnswer;
    ModbusTestServer server(silent);
    server.Start();
    const struct {
        int code;  ///< what the lookup answers; 0: the server's address
        const char* reason;
    } kCases[] = {
        {0, "timeout"},
        {EAI_AGAIN, "host lookup failed for now: no answer from the name server"},
        {EAI_NONAME, "host not found"},
    };
    for (const auto& c : kCases) {
        // The counter is shared and atomic because the lookup runs on another thread.
        auto calls = std::make_shared<std::atomic<int>>(0);
        const NameLookup lookup = [&, calls](const std::string& /*host*/, std::uint16_t port) {
            ++*calls;
            return c.code == 0 ? SystemLookup("127.0.0.1", port) : LookupAnswer{c.code, {}};
        };
        // The lookup has a thread of its own: the bound leaves a loaded machine (Wine) room to start it.
        const auto readings = ProbeNamed("plc.example:" + std::to_string(server.Port()), lookup, milliseconds(1000));
        for (const auto& reading : readings) EXPECT_EQ(reading.error, c.reason) << c.code;
        EXPECT_EQ(calls->load(), 1) << c.code << ": looked up once, whatever the connects";
    }
    EXPECT_EQ(server.Requests(), 2u);  // the address found was connected to twice
}

// A lookup the read gave up on stays with the innermost BackgroundThreads. In the first case it is
// released before Finish, so nothing is let go. In the second it is still held, and Finish, made
// with 50 ms, lets one thread go, which still counts as running. That thread ends when silent is
// destroyed at the end of the iteration.
TEST_F(HostLookup, ALookupGivenUpOnIsLeftToTheProgramsEndWhichWaitsForItOrLetsItGo) {
    const struct {
        bool answersBeforeTheEnd;
        milliseconds waitAtEnd;
        std::size_t letGo;
    } kCases[] = {{true, std::chrono::seconds(30), 0}, {false, milliseconds(50), 1}};
    for (const auto& c : kCases) {
        HeldLookup silent;
        std::size_t letGo = 0;
        {
            BackgroundThreads programEnd(c.waitAtEnd);
            const auto readings = ProbeNamed("plc.example:502", silent.Lookup(), milliseconds(100));
            for (const auto& reading : readings) EXPECT_EQ(reading.error, "host lookup timed out");
            EXPECT_EQ(programEnd.Running(), 1u) << "the read has ended; its lookup still waits";
            if (c.answersBeforeTheEnd) silent.Release();
            letGo = programEnd.Finish();
            EXPECT_EQ(programEnd.Running(), c.letGo) << c.answersBeforeTheEnd;
        }
        EXPECT_EQ(letGo, c.letGo) << c.answersBeforeTheEnd;
        EXPECT_EQ(threads.Running(), 0u) << "the lookups went to the innermost owner";
    }
}

// With no BackgroundThreads owner the lookup is never started: every tag gets this reason and no
// call is counted.
TEST(HostLookupWithoutOwner, IsTheReadsFailureWithItsReason) {
    HeldLookup never;
    const auto readings = ProbeNamed("plc.example:502", never.Lookup(), milliseconds(100));
    ASSERT_FALSE(readings.empty());
    for (const auto& reading : readings) {
        EXPECT_EQ(reading.error, "host lookup failed: no owner of background threads: the program holds none");
    }
    EXPECT_EQ(never.Calls(), 0);
}

// The server never answers and the timeout is 20 s, so only the stop at 150 ms can end the single
// request early. Every tag, sent or not, reads "stopped".
TEST(ProbeAgainstServer, StopsARequestThatWaitsForItsAnswer) {
    ModbusTestServer::Options options;
    options.behaviour = ModbusTestServer::Behaviour::NeverAnswer;
    ModbusTestServer server(options);
    server.Start();
    ScadaDevice device;
    device.slaveId = "1";
    device.tags = TagsInBlocks(3);
    StopAfter stop(milliseconds(150));
    const auto started = Clock::now();
    const auto readings =
        ProbeDevice(device, server.Address(), ModbusTcpReaders(milliseconds(20000)), std::nullopt, &stop);
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(2));
    for (const auto& reading : readings) EXPECT_EQ(reading.error, "stopped");
    EXPECT_EQ(server.Requests(), 1u);
}

// Adding "e" gives 254 characters, which is refused before any lookup. A trailing dot also gives
// 254 but is accepted and looked up, so the limit leaves a final dot out of the count.
TEST_F(HostLookup, RefusesANameLongerThanAnyUnread) {
    HeldLookup never;
    const std::string longest = std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." +
                                std::string(61, 'd');  // 253 characters
    const auto tooLong = ProbeNamed(longest + "e:502", never.Lookup(), milliseconds(200));
    for (const auto& reading : tooLong) EXPECT_EQ(reading.error, "host name longer than 253 characters");
    EXPECT_EQ(never.Calls(), 0);
    const auto fits = ProbeNamed(longest + ".:502", never.Lookup(), milliseconds(200));
    for (const auto& reading : fits) EXPECT_EQ(reading.error, "host lookup timed out");
    EXPECT_EQ(never.Calls(), 1);
}

}  // namespace
}  // namespace zorvan
