// Read requests and answers as they go over Modbus TCP.
#include <gtest/gtest.h>

#include <vector>

#include "probe/modbus_frame.h"

namespace zorvan {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ModbusFrame, SendsEveryUnitIdAsItIs) {
    const ReadRequestFrame request = MakeReadRequest(250, RegisterKind::HoldingRegister, 0x1234, 125);
    EXPECT_EQ(Bytes(request.begin(), request.end()),
              (Bytes{0, 0, 0, 0, 0, 6, 250, 3, 0x12, 0x34, 0, 125}));
    EXPECT_EQ(HexBytes(request), "00 00 00 00 00 06 FA 03 12 34 00 7D");
}

TEST(ModbusFrame, TakesOnlyTheAnswerToItsOwnRequest) {
    using Status = ReadOutcome::Status;
    const struct {
        const char* name;
        RegisterKind kind;
        std::uint16_t count;
        Bytes answer;
        Status status;
        std::vector<std::uint16_t> words;
        int exception = 0;
    } kCases[] = {
        {"registers", RegisterKind::HoldingRegister, 2, {0, 0, 0, 0, 0, 7, 5, 3, 4, 0x04, 0xD2, 0xFF, 0xFE},
         Status::Read, {0x04D2, 0xFFFE}},
        {"bits, low bit first", RegisterKind::Coil, 10, {0, 0, 0, 0, 0, 5, 5, 1, 2, 0b00000101, 0b10},
         Status::Read, {1, 0, 1, 0, 0, 0, 0, 0, 0, 1}},
        {"exception", RegisterKind::InputRegister, 1, {0, 0, 0, 0, 0, 3, 5, 0x84, 2}, Status::Exception, {}, 2},
        {"another unit", RegisterKind::HoldingRegister, 1, {0, 0, 0, 0, 0, 5, 6, 3, 2, 0, 1}, Status::ConnectionLost, {}},
        {"another transaction", RegisterKind::HoldingRegister, 1, {0, 9, 0, 0, 0, 5, 5, 3, 2, 0, 1},
         Status::ConnectionLost, {}},
        {"another function", RegisterKind::HoldingRegister, 1, {0, 0, 0, 0, 0, 5, 5, 4, 2, 0, 1},
         Status::ConnectionLost, {}},
        {"too few registers", RegisterKind::HoldingRegister, 2, {0, 0, 0, 0, 0, 5, 5, 3, 2, 0, 1},
         Status::ConnectionLost, {}},
        {"a length that lies", RegisterKind::HoldingRegister, 1, {0, 0, 0, 0, 0, 9, 5, 3, 2, 0, 1},
         Status::ConnectionLost, {}},
        {"cut short", RegisterKind::HoldingRegister, 1, {0, 0, 0, 0, 0, 5, 5}, Status::ConnectionLost, {}},
    };
    for (const auto& c : kCases) {
        const ReadOutcome outcome = DecodeReadAnswer(c.answer, 5, c.kind, c.count);
        EXPECT_EQ(outcome.status, c.status) << c.name;
        EXPECT_EQ(outcome.words, c.words) << c.name;
        EXPECT_EQ(outcome.exceptionCode, c.exception) << c.name;
    }
}

}  // namespace
}  // namespace zorvan
