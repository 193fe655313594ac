// Naming a failed connect or request from the system's own code, on Linux
// and on Windows, and a refused port that ends at once on both.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/background_thread.h"
#include "probe/device_probe.h"
#include "probe/socket_connect.h"
#include "probe/tag_probe.h"
#include "tests/support/modbus_test_server.h"
#include "tests/support/test_sockets.h"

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
        const char* reason;  ///< nullptr: the system's own words, checked below
    } kCases[] = {
        {"refused",
         {-1, testing::kRefusedCode, false, milliseconds(3)},
         Status::ConnectionRefused,
         "connection refused"},
        {"timed out", {-1, testing::kTimedOutCode, false, milliseconds(1000)}, Status::Timeout, "timeout"},
        {"unreachable",
         {-1, testing::kUnreachableCode, false, milliseconds(40)},
         Status::HostUnreachable,
         "host unreachable"},
        {"stopped", {-1, 0, true, milliseconds(5)}, Status::Stopped, "stopped"},
        // Windows names no code for a connect that never completes: the time tells.
        {"silent past the timeout", {-1, 0, false, milliseconds(1001)}, Status::Timeout, "timeout"},
        {"silent before the timeout", {-1, 0, false, milliseconds(10)}, Status::ConnectFailed, "cannot connect"},
        {"another code", {-1, testing::kOtherCode, false, milliseconds(10)}, Status::ConnectFailed, nullptr},
    };
    for (const auto& c : kCases) {
        const ReadOutcome outcome = NameConnectFailure(c.attempt, timeout);
        EXPECT_EQ(outcome.status, c.status) << c.name;
        if (c.reason != nullptr) {
            EXPECT_EQ(FailureReason(outcome), c.reason) << c.name;
        }
    }
    // A code of no name of ours says what the system calls it.
    const std::string other =
        FailureReason(NameConnectFailure({-1, testing::kOtherCode, false, milliseconds(10)}, timeout));
#ifdef _WIN32
    EXPECT_GT(other.size(), std::string("cannot connect: ").size()) << other;
    EXPECT_EQ(other.rfind("cannot connect: ", 0), 0u) << other;
#else
    EXPECT_EQ(other, "cannot connect: Permission denied");
#endif
    EXPECT_EQ(NameRequestFailure(testing::kTimedOutCode), Status::Timeout);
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
    const ConnectAttempt attempt = ConnectTcp(SystemLookup("127.0.0.1", closedPort).addresses, timeout, {});
    EXPECT_EQ(attempt.socket, -1);
    EXPECT_LT(attempt.elapsed, timeout / 2);
    EXPECT_EQ(NameConnectFailure(attempt, timeout).status, Status::ConnectionRefused);

    ScadaDevice device;
    device.slaveId = "1";
    device.tags = {{"t_1", {"a", "1", "400000"}, "UInt16", {}}};
    const auto readings = ProbeDevice(device, "127.0.0.1:" + std::to_string(closedPort), ModbusTcpReaders(timeout));
    EXPECT_EQ(readings[0].error, "connection refused");
}

TEST(ConnectTcp, FindsLocalhostByName) {
    BackgroundThreads threads;  // the name is looked up on a thread of its own, as main holds one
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
