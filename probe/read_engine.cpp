#include "read_engine.h"

#include <algorithm>
#include <thread>

#include "json/json_text.h"

namespace zorvan {
namespace {

constexpr std::string_view kModbusTcp = "ModbusTCP";
constexpr auto kStopPoll = std::chrono::milliseconds(50);

/// Hears one device's probe and hands each reading on with its device.
class DeviceListener final : public ProbeListener {
public:
    DeviceListener(ReadObserver& observer, std::size_t device) : observer_(observer), device_(device) {}
    void TagDone(std::size_t index, const TagReading& reading) override { observer_.TagRead(device_, index, reading); }
    bool ShouldStop() override { return observer_.ShouldStop(); }

private:
    ReadObserver& observer_;
    std::size_t device_;
};

}  // namespace

void ReadCounts::Add(const TagReading& reading) {
    switch (reading.status) {
        case ReadingStatus::Read: ++read; break;
        case ReadingStatus::Failed: ++failed; break;
        case ReadingStatus::Stopped: ++stopped; break;
        case ReadingStatus::NotTried: break;
    }
}

ReadCounts& ReadCounts::operator+=(const ReadCounts& other) {
    read += other.read;
    failed += other.failed;
    stopped += other.stopped;
    return *this;
}

std::string ReadCountsLine(const ReadCounts& counts) {
    std::string line = std::to_string(counts.read) + " tags read, " + std::to_string(counts.failed) + " failed";
    if (counts.stopped > 0) line += ", " + std::to_string(counts.stopped) + " stopped";
    return line;
}

ReadTargets ModbusTcpTargets(std::vector<ScadaDevice> devices, bool addressGiven) {
    ReadTargets targets;
    for (auto& device : devices) {
        if (device.type != kModbusTcp) {
            targets.notes.push_back("device " + JsonString(device.name.value_or("")) + " is of type " +
                                    JsonString(device.type.value_or("")) + ", not ModbusTCP: not probed");
            continue;
        }
        if (const auto warning = IgnoredPortWarning(device); warning && !addressGiven)
            targets.notes.push_back(*warning);
        targets.devices.push_back(std::move(device));
    }
    return targets;
}

bool ReadObserver::WaitUntil(std::chrono::steady_clock::time_point until) {
    while (std::chrono::steady_clock::now() < until) {
        if (ShouldStop()) return false;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(until - std::chrono::steady_clock::now(), kStopPoll));
    }
    return !ShouldStop();
}

ReadCounts RunRead(const std::vector<ScadaDevice>& devices, const ReadSettings& settings, ReadObserver& observer) {
    ReadCounts total;
    for (int pass = 1;; ++pass) {
        const auto started = std::chrono::steady_clock::now();
        observer.PassStarted(pass);
        ReadCounts counts;
        for (std::size_t d = 0; d < devices.size(); ++d) {
            const ScadaDevice& device = devices[d];
            DeviceListener listener(observer, d);
            const std::vector<TagReading> readings =
                ProbeDevice(device, settings.address.value_or(device.address.value_or("")), settings.readers(device),
                            settings.unitId, &listener);
            for (const auto& reading : readings) counts.Add(reading);
            observer.DeviceDone(d, readings);
        }
        total += counts;
        observer.PassFinished(pass, counts);
        if (!settings.repeatEvery || observer.ShouldStop() || !observer.WaitUntil(started + *settings.repeatEvery))
            break;
    }
    return total;
}

}  // namespace zorvan
