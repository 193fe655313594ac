// Read requests and answers as they go over Modbus TCP.
#include <gtest/gtest.h>

#include <vector>

#include "probe/modbus_frame.h"

namespace zorvan {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The 12 bytes are transaction 0xBEEF big-endian, protocol 0, and length 6 for the unit byte plus
// five PDU bytes. Then come unit 250, function 3 for holding registers, start 0x1234 and count
// 125. HexBytes writes each byte as two uppercase hex digits, with single spaces between them.
TEST(ModbusFrame, SendsEveryUnitIdAndItsTransactionIdAsTheyAre) {
    const ReadRequestFrame request = MakeReadRequest({0xBEEF, 250, RegisterKind::HoldingRegister, 0x1234, 125});
    EXPECT_EQ(Bytes(request.begin(), request.end()), (Bytes{0xBE, 0xEF, 0, 0, 0, 6, 250, 3, 0x12, 0x34, 0, 125}));
    EXPECT_EQ(HexBytes(request), "BE EF 00 00 00 06 FA 03 12 34 00 7D");
}

// The length field counts the unit id plus the PDU. Fields 2 to 254 give a body one byte shorter,
// so 6 gives 5. Fields 0 and 1 leave no function code, and 255 or more is over the limit, so both
// give nullopt.
TEST(ModbusFrame, TellsAFramesEndFromItsHeaderOrThatItCannot) {
    const struct {
        std::uint16_t lengthField;
        std::optional<std::size_t> body;
    } kCases[] = {{0, std::nullopt},   {1, std::nullopt},     {2, 1}, {6, 5}, {254, 253},
                  {255, std::nullopt}, {0xFFFF, std::nullopt}};
    for (const auto& c : kCases) {
        // Transaction 1, protocol 0 and unit 1 stay fixed; only the two big-endian length bytes
        // vary.
        const std::uint8_t header[kMbapHeaderLength] = {
            0, 1, 0, 0, static_cast<std::uint8_t>(c.lengthField >> 8), static_cast<std::uint8_t>(c.lengthField & 0xFF),
            1};
        EXPECT_EQ(FrameBodyLength(header), c.body) << c.lengthField;
    }
}

TEST(ModbusFrame, TakesOnlyTheAnswerToItsOwnRequest) {
    using Status = ReadOutcome::Status;
    // In the bits case, byte 0b00000101 sets coils 0 and 2 and 0b10 sets coil 9, low bit first in
    // each byte, so ten coils read 1,0,1,0,0,0,0,0,0,1.
    const struct {
        const char* name;
        RegisterKind kind;
        std::uint16_t count;
        Bytes answer;
        // False for frames that answer no request of ours (another transaction, another protocol,
        // no whole header). A wrong unit or wrong lengths still belong, with a status.
        bool belongs;
        std::string why;  ///< whyNot when it does not belong, the outcome's detail when it does
        Status status = Status::Read;
        std::vector<std::uint16_t> words = {};
        int exception = 0;
    } kCases[] = {
        {"registers",
         RegisterKind::HoldingRegister,
         2,
         {0, 9, 0, 0, 0, 7, 5, 3, 4, 0x04, 0xD2, 0xFF, 0xFE},
         true,
         "",
         Status::Read,
         {0x04D2, 0xFFFE}},
        {"bits, low bit first",
         RegisterKind::Coil,
         10,
         {0, 9, 0, 0, 0, 5, 5, 1, 2, 0b00000101, 0b10},
         true,
         "",
         Status::Read,
         {1, 0, 1, 0, 0, 0, 0, 0, 0, 1}},
        {"exception",
         RegisterKind::InputRegister,
         1,
         {0, 9, 0, 0, 0, 3, 5, 0x84, 11},
         true,
         "",
         Status::Exception,
         {},
         11},
        {"another transaction",
         RegisterKind::HoldingRegister,
         1,
         {0, 8, 0, 0, 0, 5, 5, 3, 2, 0, 1},
         false,
         "transaction 8, expected 9"},
        {"transaction 0",
         RegisterKind::HoldingRegister,
         1,
         {0, 0, 0, 0, 0, 5, 5, 3, 2, 0, 1},
         false,
         "transaction 0, expected 9"},
        {"another protocol",
         RegisterKind::HoldingRegister,
         1,
         {0, 9, 0, 1, 0, 5, 5, 3, 2, 0, 1},
         false,
         "protocol 1, not Modbus"},
        {"no whole header",
         RegisterKind::HoldingRegister,
         1,
         {0, 9, 0, 0, 0},
         false,
         "frame of 5 bytes, shorter than its header"},
        {"another unit",
         RegisterKind::HoldingRegister,
         1,
         {0, 9, 0, 0, 0, 5, 7, 3, 2, 0, 1},
         true,
         "answer from unit 7, asked unit 5",
         Status::WrongUnit},
        {"another function",
         RegisterKind::HoldingRegister,
         1,
         {0, 9, 0, 0, 0, 5, 5, 4, 2, 0, 1},
         true,
         "answer for function code 4, asked 3",
         Status::Malformed},
        {"another function's exception",
         RegisterKind::HoldingRegister,
         1,
         {0, 9, 0, 0, 0, 3, 5, 0x84, 2},
         true,
         "answer for function code 132, asked 3",
         Status::Malformed},
        {"too few registers",
         RegisterKind::HoldingRegister,
         2,
         {0, 9, 0, 0, 0, 5, 5, 3, 2, 0, 1},
         true,
         "answer with 2 data bytes, expected 4",
         Status::Malformed},
        {"too many bit bytes",
         RegisterKind::DiscreteInput,
         8,
         {0, 9, 0, 0, 0, 5, 5, 2, 2, 0, 1},
         true,
         "answer with 2 data bytes, expected 1",
         Status::Malformed},
        {"a byte count that lies",
         RegisterKind::HoldingRegister,
         1,
         {0, 9, 0, 0, 0, 4, 5, 3, 2, 0},
         true,
         "answer of 3 bytes, expected 4",
         Status::Malformed},
        {"no byte count",
         RegisterKind::HoldingRegister,
         1,
         {0, 9, 0, 0, 0, 2, 5, 3},
         true,
         "answer of 1 byte, expected 4",
         Status::Malformed},
        {"a long exception",
         RegisterKind::HoldingRegister,
         1,
         {0, 9, 0, 0, 0, 4, 5, 0x83, 2, 0},
         true,
         "exception answer of 3 bytes, expected 2",
         Status::Malformed},
        {"a length field that lies",
         RegisterKind::HoldingRegister,
         1,
         {0, 9, 0, 0, 0, 9, 5, 3, 2, 0, 1},
         true,
         "frame of 11 bytes, its header says 15 bytes",
         Status::Malformed},
    };
    for (const auto& c : kCases) {
        // The request is transaction 9, unit 5 and start 0. The expected data bytes are 2 per
        // register and 1 per started group of 8 bits, so 2 registers expect 4 and 8 discrete
        // inputs expect 1.
        const DecodedAnswer decoded = DecodeReadAnswer(c.answer, {9, 5, c.kind, 0, c.count});
        EXPECT_EQ(decoded.belongs, c.belongs) << c.name;
        // PDU sizes include the function code and byte count. One register expects 4 bytes, an
        // exception expects 2, and a frame's total is 6 plus its length field, so 9 gives 15.
        EXPECT_EQ(decoded.belongs ? decoded.outcome.detail : decoded.whyNot, c.why) << c.name;
        // Status, words and exception code mean something only for an answer that belongs.
        if (!decoded.belongs) continue;
        EXPECT_EQ(decoded.outcome.status, c.status) << c.name;
        EXPECT_EQ(decoded.outcome.words, c.words) << c.name;
        EXPECT_EQ(decoded.outcome.exceptionCode, c.exception) << c.name;
    }
}

}  // namespace
}  // namespace zorvan
