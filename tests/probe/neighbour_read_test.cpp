// The words around a tag, read from the test server in one request where
// the device allows it, and the search run on them.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "probe/neighbour_read.h"
#include "tests/support/modbus_test_server.h"

namespace zorvan {
namespace {

using testing::ModbusTestServer;

ScadaTag Tag(std::string type, std::string address, std::string memaddress = "400000") {
    ScadaTag tag;
    tag.id = "t_1";
    tag.identity = {"FlowRate", std::move(address), std::move(memaddress)};
    tag.type = std::move(type);
    return tag;
}

ScadaDevice Device(const ModbusTestServer& server) {
    ScadaDevice device;
    device.id = "d_1";
    device.name = "RIO";
    device.address = server.Address();
    device.slaveId = "1";
    return device;
}

NeighbourRead ReadAround(const ModbusTestServer& server, const ScadaTag& tag) {
    return ReadAroundTag(Device(server), tag, server.Address(), ModbusTcpReaders(std::chrono::milliseconds(1000)));
}

TEST(NeighbourRead, ReadsTwoRegistersEitherSideInOneRequest) {
    ModbusTestServer server;
    server.SetRegister(3, 21, 0x0000);  // 400022: a Float32 21.5, low word first, one register above
    server.SetRegister(3, 22, 0x41AC);
    server.Start();
    const NeighbourRead read = ReadAround(server, Tag("Float32", "21"));
    ASSERT_FALSE(read.error) << *read.error;
    EXPECT_EQ(read.requests, 1u);
    EXPECT_EQ(server.Requests(), 1u);
    EXPECT_EQ(read.window.first, 19u);
    EXPECT_EQ(read.window.words.size(), 7u);

    const auto expected = ReadExpectedValue("21.5", ".");
    ASSERT_TRUE(expected);
    const ValueSearch search = SearchExpectedValue(Tag("Float32", "21"), read.window, *expected);
    ASSERT_FALSE(search.candidates.empty());
    EXPECT_EQ(search.candidates.front().Key(), "Float32MLE@22|");
}

TEST(NeighbourRead, NarrowsARequestTheDeviceRefuses) {
    struct Refusal {
        const char* what;
        std::set<std::pair<int, int>> refusedAt;  // (function code, 0-based address)
        unsigned requests;
        std::uint32_t first, count;
    };
    const Refusal cases[] = {
        // The map ends two registers above the tag: the span with one either side is read.
        {"a map that ends above", {{3, 23}}, 2, 20, 4},
        // Neither neighbour exists: the tag's own registers alone.
        {"no neighbours", {{3, 19}, {3, 22}}, 3, 21, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ModbusTestServer::Options options;
        options.exceptionAt = c.refusedAt;
        ModbusTestServer server(options);
        server.Start();
        const NeighbourRead read = ReadAround(server, Tag("Float32", "21"));
        ASSERT_FALSE(read.error) << *read.error;
        EXPECT_EQ(read.requests, c.requests);
        EXPECT_EQ(read.window.first, c.first);
        EXPECT_EQ(read.window.words.size(), c.count);
    }

    // A device that refuses the tag's own register too: the reason, no words.
    ModbusTestServer::Options options;
    options.exceptionAt = {{3, 20}};
    ModbusTestServer server(options);
    server.Start();
    const NeighbourRead read = ReadAround(server, Tag("Float32", "21"));
    EXPECT_EQ(read.error, "exception 2 (illegal data address)");
    EXPECT_TRUE(read.window.words.empty());
    EXPECT_EQ(read.requests, 3u);
}

TEST(NeighbourRead, StaysInsideTheAddressSpaceAndAsksOnceAtItsEdges) {
    ModbusTestServer::Options options;
    options.exceptionAt = {{4, 1}};  // 300002: refused, so the read narrows to register 1 alone
    ModbusTestServer server(options);
    server.Start();
    const NeighbourRead read = ReadAround(server, Tag("UInt16", "1", "300000"));
    ASSERT_FALSE(read.error) << *read.error;
    // 1..5 refused, 1..2 refused (no address 0 to widen to), then 1 alone.
    EXPECT_EQ(read.requests, 3u);
    EXPECT_EQ(read.window.kind, RegisterKind::InputRegister);
    EXPECT_EQ(read.window.first, 1u);
    EXPECT_EQ(read.window.words.size(), 1u);

    ModbusTestServer top;
    top.Start();
    const NeighbourRead last = ReadAround(top, Tag("UInt16", "65536"));
    ASSERT_FALSE(last.error) << *last.error;
    EXPECT_EQ(last.window.first, 65534u);
    EXPECT_EQ(last.window.words.size(), 3u);
}

TEST(NeighbourRead, SaysWhyATagOrDeviceCannotBeRead) {
    ModbusTestServer server;
    server.Start();
    EXPECT_EQ(ReadAround(server, Tag("Float32", "n/a")).error, "the tag names no register");
    ScadaDevice device = Device(server);
    device.slaveId = "300";
    const NeighbourRead read =
        ReadAroundTag(device, Tag("Float32", "21"), server.Address(), ModbusTcpReaders(std::chrono::milliseconds(500)));
    EXPECT_EQ(read.error, "slaveid \"300\" is not a unit id from 0 to 255");
    EXPECT_EQ(server.Requests(), 0u);
    // A type the SCADA does not know still has its register searched.
    EXPECT_EQ(SearchSpan(Tag("Float 32", "21")), (RegisterSpan{RegisterKind::HoldingRegister, 21, 1}));
}

}  // namespace
}  // namespace zorvan
