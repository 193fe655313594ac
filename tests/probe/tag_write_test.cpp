// Writing a tag as the SCADA writes it, against the test server on
// 127.0.0.1: the frame the device receives (or that none comes) and the
// reason, the read back after it, and Restore.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "probe/modbus_frame.h"
#include "probe/modbus_tcp_reader.h"
#include "probe/tag_write.h"
#include "tests/support/modbus_test_server.h"

namespace zorvan {
namespace {

using testing::ModbusTestServer;
using Status = TagWriteOutcome::Status;

constexpr const char* H = "400000";
constexpr const char* I = "300000";
constexpr const char* C = "000000";
constexpr const char* D = "100000";

// The parameters come as memaddress then address, but identity stores them as address then
// memaddress. Every tag gets the same id "t_1", so a device with two tags is told apart by index
// only.
ScadaTag Tag(std::string type, std::string memaddress, std::string address, TagOptions options = {}) {
    ScadaTag tag;
    tag.id = "t_1";
    tag.identity = {"Out", std::move(address), std::move(memaddress)};
    tag.type = std::move(type);
    tag.options = std::move(options);
    return tag;
}

// The device always starts with a single tag. Tests that need more push them onto device.tags and
// address each one by its index in Write and Restore.
ScadaDevice DeviceOf(ScadaTag tag, bool forceFC16 = false) {
    ScadaDevice device;
    device.id = "d_1";
    device.name = "PLC-1";
    device.forceFC16 = forceFC16;
    device.tags = {std::move(tag)};
    return device;
}

// The optional field after the scale is left unset, and the flag is false in every helper.
// Linear() makes 12.5 typed into a UInt16 go out as 125 (007D). Adding divisor 10 multiplies that
// again, to 1250 (04E2).
TagOptions Divisor(std::string divisor) { return {std::move(divisor), std::nullopt, std::nullopt, false}; }
TagScale Linear() { return {"linear", 0, 1000, 0, 100}; }
TagOptions Scaled() { return {std::nullopt, Linear(), std::nullopt, false}; }
TagOptions ScaledAndDivided() { return {"10", Linear(), std::nullopt, false}; }

// The expected frames all carry unit byte 01, which matches the 1 passed here.
ModbusTcpReader ReaderOf(const ModbusTestServer& server) {
    return ModbusTcpReader("127.0.0.1", server.Port(), 1, std::chrono::milliseconds(1000));
}

// frame is empty when the write must be refused. In that case result only needs to appear
// somewhere in the reason, not match it whole.
struct WriteCase {
    const char* what;
    std::string type;
    const char* memaddress;
    std::string address;
    TagOptions options;
    bool forceFC16;
    std::string typed;
    std::string frame;   ///< the write the server receives, WriteLog's hex; empty: none comes
    std::string result;  ///< the read back the SCADA shows, or (no frame) a part of the reason
};

// The prefixes are the request as WriteLog shows it, with no transaction id: the 0000 protocol id,
// the length, unit 01, the function code, then the start address. Tag address "21" goes out as
// 0014 (20) and coil "3" goes out as 0002, one below the typed address. The FC16 length counts
// unit, function, address, quantity and byte count plus data. For two registers that is
// 1+1+2+2+1+4 = 11, or 000B.
TEST(TagWrite, SendsWhatTheScadaSendsOrNothingAndSaysWhy) {
    const std::string fc6 = "0000 0006 01 06 0014 ";
    const std::string fc16x1 = "0000 0009 01 10 0014 0001 02 ";
    const std::string fc16x2 = "0000 000B 01 10 0014 0002 04 ";
    const std::string fc16x4 = "0000 000F 01 10 0014 0004 08 ";
    const std::string fc5 = "0000 0006 01 05 0002 ";
    const std::vector<WriteCase> cases = {
        {"Int16 -1", "Int16", H, "21", {}, false, "-1", fc6 + "FFFF", "-1"},
        {"Int16 lowest", "Int16", H, "21", {}, false, "-32768", fc6 + "8000", "-32768"},
        {"Int16 past its top",
         "Int16",
         H,
         "21",
         {},
         false,
         "32768",
         "",
         "32768 is outside Int16 (-32768 to 32767): the SCADA sends nothing"},
        {"Int16 a fraction toward zero",
         "Int16",
         H,
         "21",
         {},
         false,
         "-1.5",
         "",
         "the SCADA cuts -1.5 to -1; type -1 to write -1"},
        {"Int16 a text", "Int16", H, "21", {}, false, "12 V", "", "the SCADA writes the text \"12 V\" as 0"},
        {"UInt16 top", "UInt16", H, "21", {}, false, "65535", fc6 + "FFFF", "65535"},
        {"UInt16 70000", "UInt16", H, "21", {}, false, "70000", "", "70000 is outside UInt16 (0 to 65535)"},
        {"UInt16 -1", "UInt16", H, "21", {}, false, "-1", "", "-1 is outside UInt16"},
        {"UInt16 65535.9", "UInt16", H, "21", {}, false, "65535.9", "", "65535.9 is outside UInt16"},
        {"UInt16 1.9", "UInt16", H, "21", {}, false, "1.9", "", "the SCADA cuts 1.9 to 1; type 1 to write 1"},
        {"Int16LE", "Int16LE", H, "21", {}, false, "1", fc6 + "0100", "1"},
        {"UInt16LE", "UInt16LE", H, "21", {}, false, "4660", fc6 + "3412", "4660"},
        {"Int32", "Int32", H, "21", {}, false, "-2", fc16x2 + "FFFF FFFE", "-2"},
        {"Int32 past its top",
         "Int32",
         H,
         "21",
         {},
         false,
         "2147483648",
         "",
         "outside Int32 (-2147483648 to 2147483647)"},
        {"Int32LE", "Int32LE", H, "21", {}, false, "-2", fc16x2 + "FEFF FFFF", "-2"},
        {"Int32MLE", "Int32MLE", H, "21", {}, false, "65536", fc16x2 + "0000 0001", "65536"},
        {"UInt32 top", "UInt32", H, "21", {}, false, "4294967295", fc16x2 + "FFFF FFFF", "4294967295"},
        {"UInt32 past its top", "UInt32", H, "21", {}, false, "4294967296", "", "outside UInt32 (0 to 4294967295)"},
        {"UInt32LE", "UInt32LE", H, "21", {}, false, "305419896", fc16x2 + "7856 3412", "305419896"},
        {"UInt32MLE", "UInt32MLE", H, "21", {}, false, "305419896", fc16x2 + "5678 1234", "305419896"},
        {"Float32 rounds to the nearest float",
         "Float32",
         H,
         "21",
         {},
         false,
         "12.3",
         fc16x2 + "4144 CCCD",
         "12.300000190734863"},
        {"Float32LE", "Float32LE", H, "21", {}, false, "12.3", fc16x2 + "CDCC 4441", "12.300000190734863"},
        {"Float32MLE", "Float32MLE", H, "21", {}, false, "-0.5", fc16x2 + "0000 BF00", "-0.5"},
        {"Float32 overflows",
         "Float32",
         H,
         "21",
         {},
         false,
         "1e39",
         "",
         "the SCADA writes 1e+39 as Infinity (7F80 0000), which reads back as no value"},
        {"Float32 overflows below", "Float32", H, "21", {}, false, "-1e39", "", "as -Infinity (FF80 0000)"},
        {"Float32 a text",
         "Float32",
         H,
         "21",
         {},
         false,
         "abc",
         "",
         "the SCADA writes the text \"abc\" as NaN (7FC0 0000), which reads back as no value"},
        {"Float64", "Float64", H, "21", {}, false, "1.5", fc16x4 + "3FF8 0000 0000 0000", "1.5"},
        {"Float64LE", "Float64LE", H, "21", {}, false, "1.5", fc16x4 + "0000 0000 0000 F83F", "1.5"},
        {"Float64MLE", "Float64MLE", H, "21", {}, false, "1.5", fc16x4 + "0000 0000 3FF8 0000", "1.5"},
        {"Int64", "Int64", H, "21", {}, false, "-1", fc16x4 + "FFFF FFFF FFFF FFFF", "-1"},
        {"Int64LE", "Int64LE", H, "21", {}, false, "1", fc16x4 + "0100 0000 0000 0000", "1"},
        {"Int64 half up", "Int64", H, "21", {}, false, "2.5", "", "the SCADA rounds 2.5 to 3; type 3 to write 3"},
        {"Int64 half up below zero",
         "Int64",
         H,
         "21",
         {},
         false,
         "-2.5",
         "",
         "the SCADA rounds -2.5 to -2; type -2 to write -2"},
        {"Int64 past its top", "Int64", H, "21", {}, false, "9223372036854775808", "", "is outside Int64"},
        {"coil 1", "Bool", C, "3", {}, false, "1", fc5 + "FF00", "1"},
        {"coil 0", "Bool", C, "3", {}, false, "0", fc5 + "0000", "0"},
        {"coil true", "Bool", C, "3", {}, false, "true", fc5 + "FF00", "1"},
        {"coil on", "Bool", C, "3", {}, false, "On", fc5 + "FF00", "1"},
        {"coil off", "Bool", C, "3", {}, false, "off", fc5 + "0000", "0"},
        {"coil 2", "Bool", C, "3", {}, false, "2", "", "the SCADA writes \"2\" to a Bool as false"},
        {"Bool on a register",
         "Bool",
         H,
         "21",
         {},
         false,
         "1",
         "",
         "the SCADA writes 0001 and reads bit 8: it cannot force this tag"},
        {"Bool on a register with forceFC16",
         "Bool",
         H,
         "21",
         {},
         true,
         "1",
         "",
         "with forceFC16 the SCADA writes nothing for a Bool on a register"},
        {"forceFC16 Int16", "Int16", H, "21", {}, true, "5", fc16x1 + "0005", "5"},
        {"forceFC16 Float32", "Float32", H, "21", {}, true, "1", fc16x2 + "3F80 0000", "1"},
        {"input register", "Int16", I, "21", {}, false, "5", "", "the SCADA never writes an input register"},
        {"discrete input", "Bool", D, "3", {}, false, "1", "", "the SCADA never writes a discrete input"},
        {"divisor", "Int16", H, "21", Divisor("10"), false, "1.5", fc6 + "000F", "1.5"},
        {"divisor leaves a fraction", "Int16", H, "21", Divisor("10"), false, "1.25", "",
         "the SCADA cuts 12.5 (1.25, times divisor 10) to 12; type 1.2 to write 12"},
        {"divisor past the range", "UInt16", H, "21", Divisor("10"), false, "7000", "",
         "70000 (7000, times divisor 10) is outside UInt16"},
        {"divisor that is no number", "UInt16", H, "21", Divisor("x"), false, "1", "",
         "with divisor \"x\" is not known"},
        {"scale", "UInt16", H, "21", Scaled(), false, "12.5", fc6 + "007D", "12.5"},
        {"scale and divisor", "UInt16", H, "21", ScaledAndDivided(), false, "12.5", fc6 + "04E2", "12.5"},
        {"coil with divisor 1", "Bool", C, "3", Divisor("1"), false, "1", fc5 + "FF00", "1"},
        {"coil with a divisor", "Bool", C, "3", Divisor("10"), false, "1", "",
         "how the SCADA writes a Bool with a divisor or scale is not known"},
        {"nothing typed", "Int16", H, "21", {}, false, "  ", "", "type a value to write"},
        {"a coil of Int16", "Int16", C, "3", {}, false, "1", "", "a coil holds one bit; the tag must be Bool"},
    };
    // Each case gets a fresh server, so WriteLog holds only that case's write and the registers
    // start from zero. The same reader is passed for both of TagWrites' reader arguments.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ModbusTestServer server;
        server.Start();
        auto reader = ReaderOf(server);
        const ScadaDevice device = DeviceOf(Tag(c.type, c.memaddress, c.address, c.options), c.forceFC16);
        TagWrites writes(device, reader, reader);
        // Index 0 is the device's only tag.
        const TagWriteOutcome outcome = writes.Write(0, c.typed);
        const std::vector<std::string> log = server.WriteLog();
        if (c.frame.empty()) {
            // The streamed log.front() only runs when the expectation fails, which means the log
            // is not empty.
            EXPECT_TRUE(log.empty()) << log.front();
            EXPECT_EQ(outcome.status, Status::Refused);
            // The reason only has to contain the case's text, but every refusal line must begin
            // with "not written: ".
            EXPECT_NE(outcome.line.find(c.result), std::string::npos) << outcome.line;
            EXPECT_TRUE(outcome.line.starts_with("not written: ")) << outcome.line;
        } else {
            ASSERT_EQ(log.size(), 1u);
            EXPECT_EQ(log[0], c.frame);
            EXPECT_EQ(outcome.status, Status::Taken) << outcome.line;
            // A taken write reports what was typed and the decoded read back. These can differ.
            // For example, Float32 "12.3" is written as the nearest float, 4144 CCCD, and reads
            // back as 12.300000190734863.
            EXPECT_EQ(outcome.line, "wrote " + c.typed + ", read back " + c.result);
        }
    }
}

// With IgnoreWrites, the server still answers the write, but the coil stays 0. The read back
// therefore gives 0, and the outcome is NotTaken rather than Refused or Failed.
TEST(TagWrite, ADeviceThatIgnoresTheWriteIsNotTaken) {
    ModbusTestServer::Options options;
    options.behaviour = ModbusTestServer::Behaviour::IgnoreWrites;
    ModbusTestServer server(options);
    server.Start();
    auto reader = ReaderOf(server);
    const ScadaDevice device = DeviceOf(Tag("Bool", C, "3"));
    TagWrites writes(device, reader, reader);
    const TagWriteOutcome outcome = writes.Write(0, "1");
    EXPECT_EQ(outcome.status, Status::NotTaken);
    EXPECT_EQ(outcome.line, "wrote 1, read back 0: the device did not take it");
    // The value before, the write and the read back: each a request of its own.
    const auto frames = server.Frames();
    // Byte 7 of each frame is the function code, since it follows the 7-byte MBAP header. The
    // three frames are FC1 (read coils) before the write, FC5 for the write, and FC1 again for the
    // read back.
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0][7], 1);
    EXPECT_EQ(frames[1][7], 5);
    EXPECT_EQ(frames[2][7], 1);
}

TEST(TagWrite, AnExceptionIsAFailedWriteWithItsReason) {
    ModbusTestServer::Options options;
    // Each pair is a function code and a zero-based address. The Int16 tag at "21" is written with
    // FC6 at 20, and the Float32 tag at "31" is written with FC16 at 30, so each write hits its
    // exception. Exception 4 is reported with the name "server device failure".
    options.exceptionAt = {{6, 20}, {16, 30}};
    options.exceptionCode = 4;
    ModbusTestServer server(options);
    server.Start();
    auto reader = ReaderOf(server);
    for (const auto& [type, address, code] : {std::tuple{"Int16", "21", 6}, std::tuple{"Float32", "31", 16}}) {
        SCOPED_TRACE(type);
        const ScadaDevice device = DeviceOf(Tag(type, H, address));
        TagWrites writes(device, reader, reader);
        const std::size_t before = server.Frames().size();
        const TagWriteOutcome outcome = writes.Write(0, "5");
        EXPECT_EQ(outcome.status, Status::Failed);
        EXPECT_EQ(outcome.line, "write failed: exception 4 (server device failure)");
        // Nothing is read back after a refused write, and nothing retried.
        const auto frames = server.Frames();
        // Only two new frames may appear: the read of the value before, and the write that drew
        // the exception.
        ASSERT_EQ(frames.size(), before + 2);
        EXPECT_EQ(frames.back()[7], code);
    }
}

// The server is seeded with a Float32 at register 20 and a coil at bit 2 that is on. These are the
// values Restore is expected to write back.
TEST(TagWrite, RestorePutsBackTheValueFromBeforeTheFirstWrite) {
    ModbusTestServer server;
    server.SetRegister(3, 20, 0x4148);  // Float32 12.5 in 400021-400022
    server.SetRegister(3, 21, 0x0000);
    server.SetBit(1, 2, true);
    server.Start();
    auto reader = ReaderOf(server);
    ScadaDevice device = DeviceOf(Tag("Float32", H, "21"));
    device.tags.push_back(Tag("Bool", C, "3"));
    TagWrites writes(device, reader, reader);

    // Restore before any write to that tag is refused, because there is no earlier value.
    EXPECT_EQ(writes.Restore(0).line, "not written: the tag was not written, so there is nothing to restore");
    EXPECT_EQ(writes.Write(0, "1").status, Status::Taken);
    EXPECT_EQ(writes.Write(0, "2").status, Status::Taken);
    // After the second write, register 20 holds 0x4000, the high word of Float32 2.0. This shows
    // the second write reached the device.
    EXPECT_EQ(server.Register(3, 20), 0x4000);
    // Before keeps the value read ahead of the first write. A later write does not replace it, so
    // Restore goes back to 12.5.
    ASSERT_TRUE(writes.Before(0));
    EXPECT_EQ(writes.Before(0)->value, "12.5");  // from before the first write, not the second
    const TagWriteOutcome restored = writes.Restore(0);
    EXPECT_EQ(restored.status, Status::Taken);
    EXPECT_EQ(restored.line, "wrote 12.5, read back 12.5");
    // Restore writes through the same path as Write. Here that is an FC16 of two registers with
    // the seeded words 4148 0000.
    EXPECT_EQ(server.WriteLog().back(), "0000 000B 01 10 0014 0002 04 4148 0000");

    // Restore works per tag. The coil at index 1 is restored to its seeded "on", which reads back
    // as 1 even though it was written as "off".
    EXPECT_EQ(writes.Write(1, "off").status, Status::Taken);
    EXPECT_FALSE(server.Bit(1, 2));
    EXPECT_EQ(writes.Restore(1).line, "wrote 1, read back 1");
    EXPECT_TRUE(server.Bit(1, 2));
}

// MakeWriteRequest builds the full frame, including transaction id 7 and unit 1. A correct FC6
// answer is an exact echo of the request, so decoding the request itself as an answer gives Read.
TEST(TagWrite, AnAnswerThatIsNoEchoOfTheWriteIsMalformed) {
    const ScadaWriteRequest request{6, RegisterKind::HoldingRegister, 20, {5}};
    const std::vector<std::uint8_t> frame = MakeWriteRequest(7, 1, request);
    EXPECT_EQ(HexBytes(frame), "00 07 00 00 00 06 01 06 00 14 00 05");
    EXPECT_EQ(DecodeWriteAnswer(frame, 7, 1, request).outcome.status, ReadOutcome::Status::Read);

    std::vector<std::uint8_t> other = frame;
    // Changing only the value byte keeps the transaction and unit matching, so the answer still
    // belongs. Because it no longer echoes the request, it is Malformed, and the detail shows both
    // PDUs.
    other.back() = 6;
    const DecodedAnswer wrongValue = DecodeWriteAnswer(other, 7, 1, request);
    EXPECT_TRUE(wrongValue.belongs);
    EXPECT_EQ(wrongValue.outcome.status, ReadOutcome::Status::Malformed);
    EXPECT_EQ(wrongValue.outcome.detail, "answer 06 00 14 00 06, expected 06 00 14 00 05");

    // Function 0x86 is 0x80 plus 6, the exception form of FC6, carrying code 2. A different
    // transaction id (8) means the answer does not belong, while a different unit (2) gives
    // WrongUnit.
    const std::vector<std::uint8_t> exception{0, 7, 0, 0, 0, 3, 1, 0x86, 2};
    const DecodedAnswer refused = DecodeWriteAnswer(exception, 7, 1, request);
    EXPECT_EQ(refused.outcome.status, ReadOutcome::Status::Exception);
    EXPECT_EQ(refused.outcome.exceptionCode, 2);
    EXPECT_FALSE(DecodeWriteAnswer(exception, 8, 1, request).belongs);
    EXPECT_EQ(DecodeWriteAnswer(exception, 7, 2, request).outcome.status, ReadOutcome::Status::WrongUnit);
}

}  // namespace
}  // namespace zorvan
