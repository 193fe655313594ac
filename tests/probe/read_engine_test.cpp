// The read engine that --probe and the window's Read device both drive:
// the devices it takes, its passes, their counts and the readings' statuses.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "probe/read_engine.h"

namespace zorvan {
namespace {

using Status = ReadingStatus;

ScadaDevice Device(std::string name, std::string type, std::string address, int tags, std::string port = "") {
    ScadaDevice device;
    device.id = "d_" + name;
    device.name = std::move(name);
    device.type = std::move(type);
    device.address = std::move(address);
    if (!port.empty()) device.port = std::move(port);
    device.slaveId = "1";
    for (int i = 0; i < tags; ++i) {
        // 50 registers apart: a request each.
        device.tags.push_back(
            {"t_" + std::to_string(i), {"T" + std::to_string(i), std::to_string(i * 50 + 1), "400000"}, "UInt16", {}});
    }
    return device;
}

TEST(ModbusTcpTargets, KeepsTheModbusTcpDevicesAndSaysWhyOfTheOthers) {
    std::vector<ScadaDevice> devices = {Device("A", "ModbusTCP", "10.0.0.1", 1), Device("Panel", "OPCUA", "", 1),
                                        Device("B", "ModbusTCP", "10.0.0.2", 1, "1502")};
    const ReadTargets targets = ModbusTcpTargets(devices, false);
    ASSERT_EQ(targets.devices.size(), 2u);
    EXPECT_EQ(targets.devices[0].name, "A");
    EXPECT_EQ(targets.devices[1].name, "B");
    ASSERT_EQ(targets.notes.size(), 2u);
    EXPECT_EQ(targets.notes[0], "device \"Panel\" is of type \"OPCUA\", not ModbusTCP: not probed");
    EXPECT_NE(targets.notes[1].find("1502"), std::string::npos) << targets.notes[1];
    // An address given for the device stands for its own, port and all.
    EXPECT_EQ(ModbusTcpTargets(devices, true).notes.size(), 1u);
}

/// Answers every request with words of 7, until `failAt` requests: then every later one times out.
class CountingReader final : public RegisterReader {
public:
    CountingReader(std::size_t& requests, std::size_t failAt) : requests_(requests), failAt_(failAt) {}
    ReadOutcome Read(RegisterKind /*kind*/, std::uint16_t /*start*/, std::uint16_t count,
                     const StopCheck& /*stop*/) override {
        if (++requests_ > failAt_) return {ReadOutcome::Status::Timeout, 0, {}, {}};
        return {ReadOutcome::Status::Read, 0, std::vector<std::uint16_t>(count, 7), {}};
    }

private:
    std::size_t& requests_;
    std::size_t failAt_;
};

/// Records what the engine says, and stops once `stopAfterTags` readings have come in.
class Recorder final : public ReadObserver {
public:
    explicit Recorder(std::size_t stopAfterTags) : stopAfterTags_(stopAfterTags) {}
    void PassStarted(int pass) override { events.push_back("start " + std::to_string(pass)); }
    void TagRead(std::size_t /*device*/, std::size_t /*tag*/, const TagReading& reading) override {
        ++tags;
        statuses.push_back(reading.status);
    }
    void DeviceDone(std::size_t device, const std::vector<TagReading>& readings) override {
        events.push_back("device " + std::to_string(device) + " " + std::to_string(readings.size()));
    }
    void PassFinished(int pass, const ReadCounts& counts) override {
        events.push_back("end " + std::to_string(pass) + ": " + ReadCountsLine(counts));
    }
    bool ShouldStop() override { return tags >= stopAfterTags_; }
    bool WaitUntil(std::chrono::steady_clock::time_point /*until*/) override { return !ShouldStop(); }

    std::vector<std::string> events;
    std::vector<Status> statuses;
    std::size_t tags = 0;

private:
    std::size_t stopAfterTags_;
};

TEST(RunRead, ReadsPassAfterPassAndCountsEachStatusApart) {
    const std::vector<ScadaDevice> devices = {Device("A", "ModbusTCP", "10.0.0.1", 3),
                                              Device("B", "ModbusTCP", "10.0.0.2", 2)};
    std::size_t requests = 0;
    ReadSettings settings;
    // Device B never answers; device A always does.
    settings.readers = [&requests](const ScadaDevice& device) -> ReaderFactory {
        const std::size_t failAt = device.name == "A" ? 1000 : 0;
        return [&requests, failAt](const DeviceAddress&, std::uint8_t) {
            return std::make_unique<CountingReader>(requests, failAt);
        };
    };
    settings.repeatEvery = std::chrono::milliseconds(1);
    // Two whole passes, then a stop after the first tag of the third.
    Recorder recorder(11);
    const ReadCounts total = RunRead(devices, settings, recorder);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{
                                   "start 1", "device 0 3", "device 1 2", "end 1: 3 tags read, 2 failed", "start 2",
                                   "device 0 3", "device 1 2", "end 2: 3 tags read, 2 failed", "start 3", "device 0 3",
                                   "device 1 2", "end 3: 1 tags read, 0 failed, 4 stopped"}));
    EXPECT_EQ(total, (ReadCounts{7, 4, 4}));
    EXPECT_EQ(recorder.statuses[0], Status::Read);
    EXPECT_EQ(recorder.statuses[3], Status::Failed);
    EXPECT_EQ(recorder.statuses.back(), Status::Stopped);
    EXPECT_EQ(ReadCountsLine(total), "7 tags read, 4 failed, 4 stopped");
}

TEST(RunRead, AGivenAddressAndUnitStandForTheDevicesOwn) {
    const std::vector<ScadaDevice> devices = {Device("A", "ModbusTCP", "not an address", 1)};
    std::vector<std::string> asked;
    std::size_t requests = 0;
    ReadSettings settings;
    settings.address = "10.0.0.9:1502";
    settings.unitId = 7;
    settings.readers = [&asked, &requests](const ScadaDevice&) -> ReaderFactory {
        return [&asked, &requests](const DeviceAddress& address, std::uint8_t unit) {
            asked.push_back(address.host + ":" + std::to_string(address.port) + " unit " + std::to_string(unit));
            return std::make_unique<CountingReader>(requests, 1000);
        };
    };
    Recorder recorder(1000);
    EXPECT_EQ(RunRead(devices, settings, recorder), (ReadCounts{1, 0, 0}));
    EXPECT_EQ(asked, (std::vector<std::string>{"10.0.0.9:1502 unit 7"}));
}

}  // namespace
}  // namespace zorvan
