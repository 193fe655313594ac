// The read engine that --probe and the window's Read device both drive:
// the devices it takes, its passes, their counts and the readings' statuses,
// and several devices read side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "probe/read_engine.h"
#include "tests/support/modbus_test_server.h"

namespace zorvan {
namespace {

using Status = ReadingStatus;
using testing::ModbusTestServer;

ScadaDevice Device(std::string name, std::string type, std::string address, int tags, std::string port = "") {
    ScadaDevice device;
    device.id = "d_" + name;
    device.name = std::move(name);
    device.type = std::move(type);
    device.address = std::move(address);
    if (!port.empty()) device.port = std::move(port);
    device.slaveId = "1";
    for (int i = 0; i < tags; ++i) {
        // In groups of 100 of their own: a request each.
        device.tags.push_back(
            {"t_" + std::to_string(i), {"T" + std::to_string(i), std::to_string(i * 100 + 1), "400000"}, "UInt16", {}});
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

/// An answer of `count` words of 7.
ReadOutcome Sevens(std::uint16_t count) {
    ReadOutcome outcome;
    outcome.words.assign(count, 7);
    return outcome;
}

/// What a fake device does with a request.
enum class Answer {
    Words,         ///< answers with words of 7
    Timeout,       ///< times out at once
    UntilStopped,  ///< waits until the read is stopped
    Throws,        ///< fails inside the read: throws
};

/// A fake device: what it answers to its n-th request (from 1, counted over
/// every pass) and how many readers were made for it. Devices read side by
/// side share nothing else.
struct FakeDevice {
    std::function<Answer(std::size_t request)> answer;
    std::atomic<std::size_t> requests{0};
    std::atomic<std::size_t> readers{0};
};

class FakeReader final : public RegisterReader {
public:
    explicit FakeReader(FakeDevice& device) : device_(device) {}
    ReadOutcome Read(RegisterKind /*kind*/, std::uint16_t /*start*/, std::uint16_t count,
                     const StopCheck& stop) override {
        switch (device_.answer(++device_.requests)) {
            case Answer::Words: return Sevens(count);
            case Answer::Timeout: return OutcomeOf(ReadOutcome::Status::Timeout);
            case Answer::Throws: throw std::runtime_error("the reader broke");
            case Answer::UntilStopped: break;
        }
        while (!stop()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return OutcomeOf(ReadOutcome::Status::Stopped);
    }

private:
    FakeDevice& device_;
};

/// Readers of the fake device named like each device.
std::function<ReaderFactory(const ScadaDevice&)> FakeReaders(std::map<std::string, FakeDevice>& fakes) {
    return [&fakes](const ScadaDevice& device) -> ReaderFactory {
        FakeDevice& fake = fakes.at(device.name.value_or(""));
        return [&fake](const DeviceAddress&, std::uint8_t) {
            ++fake.readers;
            return std::make_unique<FakeReader>(fake);
        };
    };
}

/// Records what the engine says, checks that each device's end follows its
/// readings, and stops once `stopAfterTags` readings have come in. With
/// `anyThread` it is told from the threads that read the devices, and locks.
class Recorder final : public ReadObserver {
public:
    explicit Recorder(std::size_t stopAfterTags, bool anyThread = false)
        : stopAfterTags_(stopAfterTags), anyThread_(anyThread) {}
    void PassStarted(int pass) override {
        const std::lock_guard lock(mutex_);
        events.push_back("start " + std::to_string(pass));
        tagsOfPass_.clear();
    }
    void TagRead(std::size_t device, std::size_t tag, TagReading reading) override {
        const std::lock_guard lock(mutex_);
        ++tags;
        arrivals.emplace_back(device, tag);
        statuses[device].push_back(reading.status);
        reasons[device].push_back(reading.error.value_or(""));
        ++tagsOfPass_[device];
    }
    void DeviceDone(std::size_t device, const ReadCounts& counts) override {
        const std::lock_guard lock(mutex_);
        const std::size_t told = counts.read + counts.failed + counts.stopped;
        EXPECT_EQ(tagsOfPass_[device], told) << "device " << device << " ended before its readings";
        events.push_back("device " + std::to_string(device) + " " + std::to_string(told));
        ended.push_back(device);
    }
    void PassFinished(int pass, const ReadCounts& counts) override {
        const std::lock_guard lock(mutex_);
        events.push_back("end " + std::to_string(pass) + ": " + ReadCountsLine(counts));
    }
    bool ShouldStop() override {
        const std::lock_guard lock(mutex_);
        return tags >= stopAfterTags_ || (stopWhen && stopWhen());
    }
    bool WaitUntil(std::chrono::steady_clock::time_point /*until*/) override { return !ShouldStop(); }
    bool TakesAnyThread() const override { return anyThread_; }

    std::vector<std::string> events;
    std::vector<std::pair<std::size_t, std::size_t>> arrivals;  ///< (device, tag) of each reading, in order
    std::vector<std::size_t> ended;                             ///< the devices, as they end
    std::map<std::size_t, std::vector<Status>> statuses;        ///< of each device
    std::map<std::size_t, std::vector<std::string>> reasons;    ///< of each device, "" when read
    std::size_t tags = 0;
    std::function<bool()> stopWhen;  ///< stops too when it says so (asked under the lock)

private:
    std::size_t stopAfterTags_;
    bool anyThread_;
    std::mutex mutex_;
    std::map<std::size_t, std::size_t> tagsOfPass_;
};

/// `events` with the device events of each pass in device order, as
/// devices read side by side end in any order.
std::vector<std::string> InDeviceOrder(std::vector<std::string> events) {
    const auto isDevice = [](const std::string& event) { return event.starts_with("device "); };
    for (auto first = events.begin(); first != events.end();) {
        first = std::find_if(first, events.end(), isDevice);
        const auto last = std::find_if_not(first, events.end(), isDevice);
        std::sort(first, last);
        first = last;
    }
    return events;
}

/// Keeps the last counts the engine told of each device, and checks they only grow.
class CountsRecorder final : public ReadObserver {
public:
    void TagRead(std::size_t /*device*/, std::size_t /*tag*/, TagReading /*reading*/) override {}
    void DeviceCounted(std::size_t device, const DeviceStats& stats) override {
        if (const auto before = last.find(device); before != last.end()) {
            EXPECT_GE(stats.requests + stats.errors, before->second.requests + before->second.errors) << device;
        }
        last[device] = stats;
    }
    bool ShouldStop() override { return false; }
    bool WaitUntil(std::chrono::steady_clock::time_point /*until*/) override { return ++waits < passes; }
    std::map<std::size_t, DeviceStats> last;
    int waits = 0;
    int passes = 1;
};

TEST(RunRead, CountsEachDevicesRequestsOverEveryPassAlsoSideBySide) {
    for (const std::size_t deviceCount : {std::size_t{1}, std::size_t{3}}) {
        SCOPED_TRACE(deviceCount);
        std::vector<ScadaDevice> devices;
        std::map<std::string, FakeDevice> fakes;
        const char* const names[] = {"Good", "Silent", "Late"};
        for (std::size_t d = 0; d < deviceCount; ++d) devices.push_back(Device(names[d], "ModbusTCP", "10.0.0.1", 2));
        fakes["Good"].answer = [](std::size_t) { return Answer::Words; };
        fakes["Silent"].answer = [](std::size_t) { return Answer::Timeout; };
        // Answers the first pass's two requests, then no more.
        fakes["Late"].answer = [](std::size_t request) { return request <= 2 ? Answer::Words : Answer::Timeout; };
        ReadSettings settings;
        settings.readers = FakeReaders(fakes);
        settings.repeatEvery = std::chrono::milliseconds(1);
        CountsRecorder recorder;
        recorder.passes = 2;
        RunRead(devices, settings, recorder);
        ASSERT_EQ(recorder.last.size(), deviceCount);
        const DeviceStats& good = recorder.last.at(0);
        EXPECT_EQ(good.requests, fakes["Good"].requests.load()) << "two passes of two requests";
        EXPECT_EQ(good.requests, 4u);
        EXPECT_EQ(good.answers, 4u);
        EXPECT_EQ(good.timeouts, 0u);
        EXPECT_TRUE(good.lastResponse && good.slowestResponse && *good.slowestResponse >= *good.lastResponse);
        EXPECT_TRUE(good.lastFailure.empty());
        if (deviceCount == 1) continue;
        const DeviceStats& silent = recorder.last.at(1);
        EXPECT_EQ(silent.requests, fakes["Silent"].requests.load());
        EXPECT_EQ(silent.timeouts, silent.requests);
        EXPECT_EQ(silent.answers, 0u);
        EXPECT_FALSE(silent.lastAnswerAt.has_value());
        EXPECT_EQ(silent.lastFailure, "timeout");
        const DeviceStats& late = recorder.last.at(2);
        EXPECT_EQ(late.requests, fakes["Late"].requests.load());
        EXPECT_EQ(late.answers, 2u);
        EXPECT_TRUE(late.lastAnswerAt.has_value()) << "it answered once: no answer since then";
        EXPECT_EQ(late.lastFailure, "timeout");
    }
}

TEST(RunRead, ReadsPassAfterPassAndCountsEachStatusApart) {
    // Told on the caller's thread, and from the threads that read the devices.
    for (const bool anyThread : {false, true}) {
        SCOPED_TRACE(anyThread);
        const std::vector<ScadaDevice> devices = {Device("A", "ModbusTCP", "10.0.0.1", 3),
                                                  Device("B", "ModbusTCP", "10.0.0.2", 2)};
        // A answers two passes and the first tag of the third; B never answers.
        // In the third pass both then wait for the stop.
        std::map<std::string, FakeDevice> fakes;
        fakes["A"].answer = [](std::size_t request) { return request <= 7 ? Answer::Words : Answer::UntilStopped; };
        fakes["B"].answer = [](std::size_t request) { return request <= 4 ? Answer::Timeout : Answer::UntilStopped; };
        ReadSettings settings;
        settings.readers = FakeReaders(fakes);
        settings.repeatEvery = std::chrono::milliseconds(1);
        // Two whole passes, then a stop after the first tag of the third.
        Recorder recorder(11, anyThread);
        const ReadCounts total = RunRead(devices, settings, recorder);
        EXPECT_EQ(
            InDeviceOrder(recorder.events),
            (std::vector<std::string>{"start 1", "device 0 3", "device 1 2", "end 1: 3 tags read, 2 failed", "start 2",
                                      "device 0 3", "device 1 2", "end 2: 3 tags read, 2 failed", "start 3",
                                      "device 0 3", "device 1 2", "end 3: 1 tags read, 0 failed, 4 stopped"}));
        EXPECT_EQ(total, (ReadCounts{7, 4, 4}));
        EXPECT_EQ(recorder.statuses[0].front(), Status::Read);
        EXPECT_EQ(recorder.statuses[1].front(), Status::Failed);
        EXPECT_EQ(recorder.statuses[0].back(), Status::Stopped);
        EXPECT_EQ(recorder.statuses[1].back(), Status::Stopped);
        EXPECT_EQ(ReadCountsLine(total), "7 tags read, 4 failed, 4 stopped");
        // A reader holding no connection is made afresh for each pass: each looks its host up again.
        EXPECT_EQ(fakes["A"].readers.load(), 3u);
        EXPECT_EQ(fakes["B"].readers.load(), 3u);
    }
}

TEST(RunRead, AGivenAddressAndUnitStandForTheDevicesOwn) {
    const std::vector<ScadaDevice> devices = {Device("A", "ModbusTCP", "not an address", 1)};
    std::vector<std::string> asked;
    FakeDevice fake;
    fake.answer = [](std::size_t) { return Answer::Words; };
    ReadSettings settings;
    settings.address = "10.0.0.9:1502";
    settings.unitId = 7;
    settings.readers = [&asked, &fake](const ScadaDevice&) -> ReaderFactory {
        return [&asked, &fake](const DeviceAddress& address, std::uint8_t unit) {
            asked.push_back(address.host + ":" + std::to_string(address.port) + " unit " + std::to_string(unit));
            return std::make_unique<FakeReader>(fake);
        };
    };
    Recorder recorder(1000);
    EXPECT_EQ(RunRead(devices, settings, recorder), (ReadCounts{1, 0, 0}));
    EXPECT_EQ(asked, (std::vector<std::string>{"10.0.0.9:1502 unit 7"}));
}

/// Counts the readers made and alive, and the reads going on at once; each
/// read waits to answer until as many as may be go on together (or
/// `patience` has passed), and a little longer, so that any beyond that
/// number would go on too.
struct Crowd {
    std::atomic<std::size_t> alive{0};
    std::atomic<std::size_t> reading{0};
    std::atomic<std::size_t> most{0};
    std::atomic<std::size_t> made{0};
};

class CrowdReader final : public RegisterReader {
public:
    explicit CrowdReader(Crowd& crowd) : crowd_(crowd) {
        ++crowd_.made;
        ++crowd_.alive;
    }
    ~CrowdReader() override { --crowd_.alive; }
    CrowdReader(const CrowdReader&) = delete;
    CrowdReader& operator=(const CrowdReader&) = delete;

    ReadOutcome Read(RegisterKind /*kind*/, std::uint16_t /*start*/, std::uint16_t count,
                     const StopCheck& /*stop*/) override {
        const std::size_t reading = ++crowd_.reading;
        for (std::size_t most = crowd_.most; reading > most && !crowd_.most.compare_exchange_weak(most, reading);) {
        }
        const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (crowd_.most < kDevicesReadAtOnce && std::chrono::steady_clock::now() < patience)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        --crowd_.reading;
        return Sevens(count);
    }

private:
    Crowd& crowd_;
};

TEST(RunRead, ReadsUpToEightDevicesAtOnceEachWithAReaderOfItsOwn) {
    // Told on the caller's thread, and from the threads that read the devices.
    for (const bool anyThread : {false, true}) {
        SCOPED_TRACE(anyThread);
        ASSERT_EQ(kDevicesReadAtOnce, 8u);
        std::vector<ScadaDevice> devices;
        for (int d = 0; d < 10; ++d) devices.push_back(Device("D" + std::to_string(d), "ModbusTCP", "10.0.0.1", 2));
        Crowd crowd;
        ReadSettings settings;
        settings.readers = [&crowd](const ScadaDevice&) -> ReaderFactory {
            return [&crowd](const DeviceAddress&, std::uint8_t) { return std::make_unique<CrowdReader>(crowd); };
        };
        Recorder recorder(1000, anyThread);
        EXPECT_EQ(RunRead(devices, settings, recorder), (ReadCounts{20, 0, 0}));
        EXPECT_EQ(crowd.made.load(), 10u);
        EXPECT_EQ(crowd.most.load(), kDevicesReadAtOnce);
        EXPECT_EQ(crowd.alive.load(), 0u);
        EXPECT_EQ(recorder.ended.size(), 10u);
    }
}

TEST(RunRead, ASilentDeviceHoldsNoneOfTheOthers) {
    // Told on the caller's thread, and from the threads that read the devices.
    for (const bool anyThread : {false, true}) {
        SCOPED_TRACE(anyThread);
        ModbusTestServer::Options silentOptions;
        silentOptions.behaviour = ModbusTestServer::Behaviour::NeverAnswer;
        ModbusTestServer silent(silentOptions);
        silent.Start();
        std::vector<std::unique_ptr<ModbusTestServer>> answering;
        std::vector<ScadaDevice> devices = {Device("Silent", "ModbusTCP", silent.Address(), 3)};
        for (int d = 1; d <= 3; ++d) {
            answering.push_back(std::make_unique<ModbusTestServer>());
            answering.back()->Start();
            devices.push_back(Device("Answering" + std::to_string(d), "ModbusTCP", answering.back()->Address(), 4));
        }
        ReadSettings settings;
        settings.readers = [](const ScadaDevice&) { return ModbusTcpReaders(std::chrono::milliseconds(1500)); };
        Recorder recorder(1000, anyThread);
        EXPECT_EQ(RunRead(devices, settings, recorder), (ReadCounts{12, 3, 0}));
        // Every answering device's readings came while the silent one still
        // waited for its first answer, and it ended last.
        ASSERT_EQ(recorder.arrivals.size(), 15u);
        const auto firstSilent = std::find_if(recorder.arrivals.begin(), recorder.arrivals.end(),
                                              [](const auto& arrival) { return arrival.first == 0; });
        EXPECT_EQ(firstSilent - recorder.arrivals.begin(), 12);
        ASSERT_EQ(recorder.ended.size(), 4u);
        EXPECT_EQ(recorder.ended.back(), 0u);
        EXPECT_EQ(recorder.statuses[0], std::vector<Status>(3, Status::Failed));
    }
}

TEST(RunRead, AStopEndsEveryDeviceReadSideBySideAtOnce) {
    // Told on the caller's thread, and from the threads that read the devices.
    for (const bool anyThread : {false, true}) {
        SCOPED_TRACE(anyThread);
        ModbusTestServer::Options silentOptions;
        silentOptions.behaviour = ModbusTestServer::Behaviour::NeverAnswer;
        ModbusTestServer silent(silentOptions);
        silent.Start();
        ModbusTestServer answering;
        answering.Start();
        const std::vector<ScadaDevice> devices = {Device("Silent1", "ModbusTCP", silent.Address(), 4),
                                                  Device("Silent2", "ModbusTCP", silent.Address(), 4),
                                                  Device("Answering", "ModbusTCP", answering.Address(), 2),
                                                  Device("Silent3", "ModbusTCP", silent.Address(), 4)};
        const auto timeout = std::chrono::seconds(20);
        ReadSettings settings;
        settings.readers = [timeout](const ScadaDevice&) { return ModbusTcpReaders(timeout); };
        settings.repeatEvery = std::chrono::milliseconds(1);
        // Stop, as Stop or Ctrl+C does, once the answering device is done.
        Recorder recorder(1000, anyThread);
        recorder.stopWhen = [&recorder] { return !recorder.ended.empty(); };
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(RunRead(devices, settings, recorder), (ReadCounts{2, 0, 12}));
        EXPECT_LT(std::chrono::steady_clock::now() - started, timeout / 4);  // not a timeout's wait
        EXPECT_EQ(recorder.ended.front(), 2u);
        EXPECT_EQ(recorder.events.back(), "end 1: 2 tags read, 0 failed, 12 stopped");
        for (std::size_t d : {0u, 1u, 3u})
            EXPECT_EQ(recorder.statuses[d], std::vector<Status>(4, Status::Stopped)) << d;
    }
}

TEST(RunRead, AFailureInsideADevicesReadFailsItsTagsWithTheReason) {
    // One device read on the caller's thread, and several side by side.
    for (const bool several : {false, true}) {
        std::vector<ScadaDevice> devices = {Device("Broken", "ModbusTCP", "10.0.0.1", 3)};
        if (several) devices.push_back(Device("Fine", "ModbusTCP", "10.0.0.2", 2));
        std::map<std::string, FakeDevice> fakes;
        // The first tag is read, then the reader throws.
        fakes["Broken"].answer = [](std::size_t request) { return request == 1 ? Answer::Words : Answer::Throws; };
        fakes["Fine"].answer = [](std::size_t) { return Answer::Words; };
        ReadSettings settings;
        settings.readers = FakeReaders(fakes);
        Recorder recorder(1000, several);
        const ReadCounts counts = RunRead(devices, settings, recorder);
        EXPECT_EQ(counts, (ReadCounts{several ? 3u : 1u, 2, 0})) << several;
        EXPECT_EQ(recorder.statuses[0], (std::vector<Status>{Status::Read, Status::Failed, Status::Failed}));
        if (several) {
            EXPECT_EQ(recorder.statuses[1], std::vector<Status>(2, Status::Read));
        }
        ASSERT_EQ(recorder.reasons[0].size(), 3u);
        EXPECT_EQ(recorder.reasons[0][1], "failed inside the read: the reader broke");
        EXPECT_EQ(recorder.ended.size(), devices.size());
    }
}

TEST(RunRead, PassesKeepTheirConnectionAndStartAtLeastAFifthOfASecondApart) {
    ModbusTestServer server;
    server.Start();
    const std::vector<ScadaDevice> devices = {Device("A", "ModbusTCP", server.Address(), 2)};
    ReadSettings settings;
    settings.readers = [](const ScadaDevice&) { return ModbusTcpReaders(std::chrono::milliseconds(2000)); };
    settings.repeatEvery = std::chrono::milliseconds(0);
    // The engine's own wait between passes, stopped in the third.
    struct Passes final : ReadObserver {
        std::vector<std::chrono::steady_clock::time_point> starts;
        void PassStarted(int /*pass*/) override { starts.push_back(std::chrono::steady_clock::now()); }
        void TagRead(std::size_t, std::size_t, TagReading) override {}
        bool ShouldStop() override { return starts.size() >= 3; }
    } passes;
    EXPECT_EQ(RunRead(devices, settings, passes), (ReadCounts{4, 0, 2}));
    ASSERT_EQ(passes.starts.size(), 3u);
    // The engine times a pass from just before it tells the observer, which this clock reads a moment later.
    for (std::size_t i = 1; i < passes.starts.size(); ++i)
        EXPECT_GE(passes.starts[i] - passes.starts[i - 1], kShortestRepeat - std::chrono::milliseconds(1)) << i;
    // Transaction ids count on over the passes: one connection.
    EXPECT_EQ(server.TransactionIds(), (std::vector<int>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace zorvan
