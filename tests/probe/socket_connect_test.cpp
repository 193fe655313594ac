// Naming a failed connect or request from the system's own code, on Linux
// and on Windows, and a refused port that ends at once on both.
#include <gtest/gtest.h>

#include <chrono>

#include "probe/device_probe.h"
#include "probe/socket_connect.h"
#include "tests/probe/modbus_test_server.h"
#include "tests/probe/test_sockets.h"

namespace zorvan {
namespace {

using std::chrono::milliseconds;
using Status = ReadOutcome::Status;

TEST(NameConnectFailure, ReadsTheSystemsCodeAndTheTimeTaken) {
    const milliseconds timeout(1000);
    const struct {
        const char* name;
        ConnectAttempt attempt;
        Status status;
    } kCases[] = {
        {"refused", {-1, testing::kRefusedCode, false, milliseconds(3)}, Status::ConnectionRefused},
        {"timed out", {-1, testing::kTimedOutCode, false, milliseconds(1000)}, Status::Timeout},
        {"unreachable", {-1, testing::kUnreachableCode, false, milliseconds(40)}, Status::HostUnreachable},
        {"no such host", {-1, 0, true, milliseconds(5)}, Status::HostNotFound},
        // Windows names no code for a connect that never completes: the time tells.
        {"silent past the timeout", {-1, 0, false, milliseconds(1001)}, Status::Timeout},
        {"silent before the timeout", {-1, 0, false, milliseconds(10)}, Status::ConnectionRefused},
        {"another code", {-1, testing::kOtherCode, false, milliseconds(10)}, Status::ConnectionRefused},
    };
    for (const auto& c : kCases) EXPECT_EQ(NameConnectFailure(c.attempt, timeout), c.status) << c.name;
    EXPECT_EQ(NameRequestFailure(testing::kTimedOutCode), Status::Timeout);
    EXPECT_EQ(NameRequestFailure(ETIMEDOUT), Status::Timeout);  // libmodbus's own timeout
    EXPECT_EQ(NameRequestFailure(testing::kRefusedCode), Status::ConnectionLost);
    EXPECT_EQ(NameRequestFailure(0), Status::ConnectionLost);
}

TEST(ConnectTcp, ARefusedPortEndsAtOnceAndSaysSo) {
    std::uint16_t closedPort = 0;
    {
        testing::ModbusTestServer server;  // its port is free again once it is gone
        closedPort = server.Port();
    }
    const milliseconds timeout(4000);
    const ConnectAttempt attempt = ConnectTcp("127.0.0.1", closedPort, timeout);
    EXPECT_EQ(attempt.socket, -1);
    EXPECT_LT(attempt.elapsed, timeout / 2);
    EXPECT_EQ(NameConnectFailure(attempt, timeout), Status::ConnectionRefused);

    ScadaDevice device;
    device.slaveId = "1";
    device.tags = {{"t_1", {"a", "1", "400000"}, "UInt16", {}}};
    const auto readings = ProbeDevice(device, "127.0.0.1:" + std::to_string(closedPort), ModbusTcpReaders(timeout));
    EXPECT_EQ(readings[0].error, "connection refused");
}

TEST(ConnectTcp, FindsLocalhostByName) {
    testing::ModbusTestServer server;
    server.SetRegister(3, 0, 77);
    server.Start();
    ScadaDevice device;
    device.slaveId = "1";
    device.tags = {{"t_1", {"a", "1", "400000"}, "UInt16", {}}};
    const auto readings =
        ProbeDevice(device, "localhost:" + std::to_string(server.Port()), ModbusTcpReaders(milliseconds(2000)));
    EXPECT_EQ(readings[0].value, "77");
}

}  // namespace
}  // namespace zorvan
