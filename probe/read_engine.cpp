// The one read engine that --probe and the window drive: every device's tags, side by side, pass after pass.
#include "read_engine.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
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

/// Lends a reader that the read keeps for a device across its passes, so
/// that a pass goes on the connection of the pass before.
class LentReader final : public RegisterReader {
public:
    explicit LentReader(std::shared_ptr<RegisterReader> kept) : kept_(std::move(kept)) {}
    ReadOutcome Read(RegisterKind kind, std::uint16_t start, std::uint16_t count, const StopCheck& stop) override {
        return kept_->Read(kind, start, count, stop);
    }

private:
    std::shared_ptr<RegisterReader> kept_;
};

/// A factory, called once per pass, that lends the reader it made for an
/// earlier pass while that reader still holds a connection, and makes a new
/// one with `readers` when not: a pass keeps the connection of the pass
/// before, and one without it starts afresh (the host looked up again).
ReaderFactory KeptReader(ReaderFactory readers) {
    auto kept = std::make_shared<std::shared_ptr<RegisterReader>>();
    return [readers = std::move(readers), kept](const DeviceAddress& address,
                                                std::uint8_t unitId) -> std::unique_ptr<RegisterReader> {
        if (!*kept || !(*kept)->Connected()) *kept = readers(address, unitId);
        return std::make_unique<LentReader>(*kept);
    };
}

/// Hears one device's probe, keeping what it has told, and hands each
/// reading on.
class KeepingListener final : public ProbeListener {
public:
    KeepingListener(ProbeListener& next, std::size_t tags) : next_(next), told_(tags) {}
    void TagDone(std::size_t index, const TagReading& reading) override {
        told_[index] = reading;
        next_.TagDone(index, reading);
    }
    bool ShouldStop() override { return next_.ShouldStop(); }
    std::vector<TagReading>& Told() { return told_; }

private:
    ProbeListener& next_;
    std::vector<TagReading> told_;
};

/// ProbeDevice of `device`, as the read asks it, with the readers the read
/// keeps for it. A failure inside the probe (an exception) is the device's
/// read's: the tags it had not told yet fail with its reason, and the
/// read goes on.
std::vector<TagReading> ProbeAsked(const ScadaDevice& device, const ReadSettings& settings,
                                   const ReaderFactory& readers, ProbeListener& listener) {
    KeepingListener keeping(listener, device.tags.size());
    std::string reason;
    try {
        return ProbeDevice(device, AddressAsked(device, settings), readers, settings.unitId, &keeping);
    } catch (const std::exception& failure) {
        reason = std::string("failed inside the read: ") + failure.what();
    } catch (...) {
        reason = "failed inside the read";
    }
    std::vector<TagReading>& readings = keeping.Told();
    for (std::size_t t = 0; t < readings.size(); ++t) {
        if (readings[t].status != ReadingStatus::NotTried) continue;
        readings[t].error = reason;
        readings[t].status = ReadingStatus::Failed;
        listener.TagDone(t, readings[t]);
    }
    return readings;
}

/// Reads the devices of `devices` as ProbeDevice reads one and returns the
/// pass's counts.
ReadCounts ReadOneAfterTheOther(const std::vector<ScadaDevice>& devices, const ReadSettings& settings,
                                const std::vector<ReaderFactory>& readers, ReadObserver& observer) {
    ReadCounts counts;
    for (std::size_t d = 0; d < devices.size(); ++d) {
        DeviceListener listener(observer, d);
        const std::vector<TagReading> readings = ProbeAsked(devices[d], settings, readers[d], listener);
        for (const auto& reading : readings) counts.Add(reading);
        observer.DeviceDone(d, readings);
    }
    return counts;
}

/// One pass over several devices: workers read up to kDevicesReadAtOnce
/// of them at once and queue what they read; the caller's thread tells the
/// observer, in the order it arrived, and asks it whether to stop, so that
/// the observer is only ever called from that thread.
class SideBySidePass {
public:
    SideBySidePass(const std::vector<ScadaDevice>& devices, const ReadSettings& settings,
                   const std::vector<ReaderFactory>& readers, ReadObserver& observer)
        : devices_(devices), settings_(settings), readers_(readers), observer_(observer) {}

    ReadCounts Run() {
        const std::size_t workers = std::min(kDevicesReadAtOnce, devices_.size());
        try {
            for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
            const ReadCounts counts = Deliver();
            JoinWorkers();
            return counts;
        } catch (...) {
            stop_ = true;  // the observer or a worker threw: the others end at once
            JoinWorkers();
            throw;
        }
    }

private:
    /// A reading of one tag, or (`done`) every reading of one device.
    struct Arrival {
        std::size_t device = 0;
        std::size_t tag = 0;
        TagReading reading;
        std::vector<TagReading> readings;
        bool done = false;
    };

    /// Hears one device's probe on its worker.
    class Listener final : public ProbeListener {
    public:
        Listener(SideBySidePass& pass, std::size_t device) : pass_(pass), device_(device) {}
        void TagDone(std::size_t index, const TagReading& reading) override {
            pass_.Queue({device_, index, reading, {}, false});
        }
        bool ShouldStop() override { return pass_.stop_; }

    private:
        SideBySidePass& pass_;
        std::size_t device_;
    };

    /// A worker: reads the next device not yet taken until none is left.
    void Work() {
        try {
            for (std::size_t d = next_++; d < devices_.size(); d = next_++) {
                Listener listener(*this, d);
                std::vector<TagReading> readings = ProbeAsked(devices_[d], settings_, readers_[d], listener);
                Queue({d, 0, {}, std::move(readings), true});
            }
        } catch (...) {
            stop_ = true;
            const std::lock_guard lock(mutex_);
            if (!failure_) failure_ = std::current_exception();
            arrived_.notify_one();
        }
    }

    void Queue(Arrival arrival) {
        const std::lock_guard lock(mutex_);
        arrivals_.push_back(std::move(arrival));
        arrived_.notify_one();
    }

    /// On the caller's thread: tells the observer what arrives until every
    /// device is done, asking it whether to stop at least every kStopPoll.
    ReadCounts Deliver() {
        ReadCounts counts;
        std::vector<Arrival> batch;
        for (std::size_t left = devices_.size(); left > 0;) {
            {
                std::unique_lock lock(mutex_);
                arrived_.wait_for(lock, kStopPoll, [this] { return !arrivals_.empty() || failure_; });
                if (failure_) std::rethrow_exception(failure_);
                batch.swap(arrivals_);
            }
            for (const Arrival& arrival : batch) {
                if (!arrival.done) {
                    observer_.TagRead(arrival.device, arrival.tag, arrival.reading);
                    continue;
                }
                for (const auto& reading : arrival.readings) counts.Add(reading);
                observer_.DeviceDone(arrival.device, arrival.readings);
                --left;
            }
            batch.clear();
            if (!stop_ && observer_.ShouldStop()) stop_ = true;
        }
        return counts;
    }

    void JoinWorkers() {
        for (auto& thread : threads_) thread.join();
        threads_.clear();
    }

    const std::vector<ScadaDevice>& devices_;
    const ReadSettings& settings_;
    const std::vector<ReaderFactory>& readers_;
    ReadObserver& observer_;
    std::vector<std::thread> threads_;
    std::atomic<std::size_t> next_{0};  ///< the next device for a worker to take
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Arrival> arrivals_;  ///< read, not yet told
    std::exception_ptr failure_;     ///< what a worker threw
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

std::string AddressAsked(const ScadaDevice& device, const ReadSettings& settings) {
    return settings.address.value_or(device.address.value_or(""));
}

std::chrono::milliseconds RepeatInterval(std::chrono::milliseconds asked) { return std::max(asked, kShortestRepeat); }

ReadCounts RunRead(const std::vector<ScadaDevice>& devices, const ReadSettings& settings, ReadObserver& observer) {
    // Each device's reader outlives its pass: the passes share its connection.
    std::vector<ReaderFactory> readers;
    readers.reserve(devices.size());
    for (const auto& device : devices) readers.push_back(KeptReader(settings.readers(device)));
    ReadCounts total;
    for (int pass = 1;; ++pass) {
        const auto started = std::chrono::steady_clock::now();
        observer.PassStarted(pass);
        const ReadCounts counts = devices.size() > 1 ? SideBySidePass(devices, settings, readers, observer).Run()
                                                     : ReadOneAfterTheOther(devices, settings, readers, observer);
        total += counts;
        observer.PassFinished(pass, counts);
        if (!settings.repeatEvery || observer.ShouldStop() ||
            !observer.WaitUntil(started + RepeatInterval(*settings.repeatEvery)))
            break;
    }
    return total;
}

}  // namespace zorvan
