// The one read engine that --probe and the window drive: every device's tags, side by side, pass after pass.
#include "read_engine.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "json/json_text.h"

namespace zorvan {
namespace {

constexpr std::string_view kModbusTcp = "ModbusTCP";
constexpr auto kStopPoll = std::chrono::milliseconds(50);

/// Where the counting readers of a read tell each device's counts: the
/// observer, or the pass that queues them for it. Set before each pass.
using CountsTold = std::function<void(std::size_t device, const DeviceStats& stats)>;

/// A device's reader that counts each request into the device's counts and
/// tells them after each.
class CountingReader final : public RegisterReader {
public:
    CountingReader(std::unique_ptr<RegisterReader> inner, DeviceStats& stats, std::size_t device,
                   const CountsTold& told)
        : inner_(std::move(inner)), stats_(stats), device_(device), told_(told) {}

    ReadOutcome Read(RegisterKind kind, std::uint16_t start, std::uint16_t count, const StopCheck& stop) override {
        const auto began = std::chrono::steady_clock::now();
        ReadOutcome outcome = inner_->Read(kind, start, count, stop);
        const auto took =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began);
        stats_.Add(outcome, took, std::chrono::system_clock::now());
        if (outcome.status != ReadOutcome::Status::Stopped) told_(device_, stats_);
        return outcome;
    }
    bool Connected() const override { return inner_->Connected(); }

private:
    std::unique_ptr<RegisterReader> inner_;
    DeviceStats& stats_;
    std::size_t device_;
    const CountsTold& told_;
};

/// `readers` with every reader it makes counting into `stats`. Each
/// device's counts are touched only by the thread that reads it.
ReaderFactory Counted(ReaderFactory readers, DeviceStats& stats, std::size_t device, const CountsTold& told) {
    return [readers = std::move(readers), &stats, device, &told](const DeviceAddress& address, std::uint8_t unitId) {
        return std::unique_ptr<RegisterReader>(
            std::make_unique<CountingReader>(readers(address, unitId), stats, device, told));
    };
}

/// Hears one device's probe and tells the observer each reading with its device.
class DeviceListener final : public ProbeListener {
public:
    DeviceListener(ReadObserver& observer, const ReadSettings& settings, const ScadaDevice& device, std::size_t index)
        : observer_(observer), settings_(settings), device_(device), index_(index) {}
    void TagDone(std::size_t tag, const TagReading& reading) override { observer_.TagRead(index_, tag, reading); }
    bool ShouldStop() override { return observer_.ShouldStop(); }
    void DeviceNote(const std::string& line) override { observer_.DeviceNote(index_, line); }
    void Requesting(const RegisterSpan& span, bool scada) override {
        if (settings_.requesting) settings_.requesting(device_, span, scada);
    }

private:
    ReadObserver& observer_;
    const ReadSettings& settings_;
    const ScadaDevice& device_;
    std::size_t index_;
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

/// Hears one device's probe, noting the status each tag was last told
/// with, and hands each reading on.
class TellingListener final : public ProbeListener {
public:
    TellingListener(ProbeListener& next, std::size_t tags) : next_(next), told_(tags, ReadingStatus::NotTried) {}
    void TagDone(std::size_t index, const TagReading& reading) override {
        if (index < told_.size()) told_[index] = reading.status;
        next_.TagDone(index, reading);
    }
    bool ShouldStop() override { return next_.ShouldStop(); }
    void DeviceNote(const std::string& line) override { next_.DeviceNote(line); }
    void Requesting(const RegisterSpan& span, bool scada) override { next_.Requesting(span, scada); }

    bool WasTold(std::size_t index) const { return told_[index] != ReadingStatus::NotTried; }
    /// What the tags' last readings came to.
    ReadCounts Counts() const {
        ReadCounts counts;
        for (const ReadingStatus status : told_) {
            TagReading reading;
            reading.status = status;
            counts.Add(reading);
        }
        return counts;
    }

private:
    ProbeListener& next_;
    std::vector<ReadingStatus> told_;
};

/// ProbeDevice of `device`, as the read asks it, with the readers the read
/// keeps for it, telling `listener` every tag; returns what the readings
/// came to. A failure inside the probe (an exception) is the device's
/// read's: the tags it had not told yet fail with its reason, and the read
/// goes on.
ReadCounts ProbeAsked(const ScadaDevice& device, const ReadSettings& settings, const ReaderFactory& readers,
                      ProbeListener& listener, ProbeMemory& memory) {
    TellingListener telling(listener, device.tags.size());
    std::string reason;
    try {
        const std::vector<TagReading> readings =
            ProbeDevice(device, AddressAsked(device, settings), readers, settings.unitId, &telling, &memory);
        // The probe tells each tag as it is read; this only makes sure none is left out.
        for (std::size_t t = 0; t < readings.size(); ++t) {
            if (!telling.WasTold(t)) telling.TagDone(t, readings[t]);
        }
        return telling.Counts();
    } catch (const std::exception& failure) {
        reason = std::string("failed inside the read: ") + failure.what();
    } catch (...) {
        reason = "failed inside the read";
    }
    for (std::size_t t = 0; t < device.tags.size(); ++t) {
        if (telling.WasTold(t)) continue;
        TagReading failed;
        failed.error = reason;
        failed.status = ReadingStatus::Failed;
        telling.TagDone(t, failed);
    }
    return telling.Counts();
}

/// Reads the devices of `devices` as ProbeDevice reads one and returns the
/// pass's counts.
ReadCounts ReadOneAfterTheOther(const std::vector<ScadaDevice>& devices, const ReadSettings& settings,
                                const std::vector<ReaderFactory>& readers, ReadObserver& observer,
                                std::vector<ProbeMemory>& memories) {
    ReadCounts counts;
    for (std::size_t d = 0; d < devices.size(); ++d) {
        DeviceListener listener(observer, settings, devices[d], d);
        const ReadCounts device = ProbeAsked(devices[d], settings, readers[d], listener, memories[d]);
        counts += device;
        observer.DeviceDone(d, device);
    }
    return counts;
}

/// One pass over several devices: workers read up to kDevicesReadAtOnce
/// of them at once. With an observer that TakesAnyThread, each worker tells
/// it what it reads, and the caller's thread is one of the workers.
/// Otherwise the workers queue what they read, and the caller's thread
/// tells the observer, in the order it arrived, and asks it whether to
/// stop, so that the observer is only ever called from that thread.
class SideBySidePass {
public:
    SideBySidePass(const std::vector<ScadaDevice>& devices, const ReadSettings& settings,
                   const std::vector<ReaderFactory>& readers, ReadObserver& observer,
                   std::vector<ProbeMemory>& memories)
        : devices_(devices),
          settings_(settings),
          readers_(readers),
          observer_(observer),
          memories_(memories),
          direct_(observer.TakesAnyThread()) {}

    /// From a worker: device `device`'s counts after a request, for the observer.
    void Counted(std::size_t device, const DeviceStats& stats) {
        if (direct_) {
            observer_.DeviceCounted(device, stats);
        } else {
            Queue({device, 0, {}, false, {}, stats, std::nullopt});
        }
    }

    ReadCounts Run() {
        const std::size_t workers = std::min(kDevicesReadAtOnce, devices_.size());
        try {
            for (std::size_t i = direct_ ? 1 : 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
            ReadCounts counts;
            if (direct_) {
                Work();
                JoinWorkers();
                if (failure_) std::rethrow_exception(failure_);
                counts = counts_;
            } else {
                counts = Deliver();
                JoinWorkers();
            }
            return counts;
        } catch (...) {
            stop_ = true;  // the observer or a worker threw: the others end at once
            JoinWorkers();
            throw;
        }
    }

private:
    /// A reading of one tag, a device's counts after a request, a line about
    /// the device (`note`), or (`done`) the end of one device's readings.
    struct Arrival {
        std::size_t device = 0;
        std::size_t tag = 0;
        TagReading reading;
        bool done = false;
        ReadCounts deviceCounts;
        std::optional<DeviceStats> counted;
        std::optional<std::string> note;
    };

    /// Hears one device's probe on its worker.
    class Listener final : public ProbeListener {
    public:
        Listener(SideBySidePass& pass, std::size_t device) : pass_(pass), device_(device) {}
        void TagDone(std::size_t index, const TagReading& reading) override {
            if (pass_.direct_) {
                pass_.observer_.TagRead(device_, index, reading);
            } else {
                pass_.Queue({device_, index, reading, false, {}, std::nullopt, std::nullopt});
            }
        }
        bool ShouldStop() override { return pass_.stop_ || (pass_.direct_ && pass_.observer_.ShouldStop()); }
        void DeviceNote(const std::string& line) override {
            if (pass_.direct_) {
                pass_.observer_.DeviceNote(device_, line);
            } else {
                pass_.Queue({device_, 0, {}, false, {}, std::nullopt, line});
            }
        }
        void Requesting(const RegisterSpan& span, bool scada) override {
            if (pass_.settings_.requesting) pass_.settings_.requesting(pass_.devices_[device_], span, scada);
        }

    private:
        SideBySidePass& pass_;
        std::size_t device_;
    };

    /// A worker: reads the next device not yet taken until none is left.
    void Work() {
        try {
            for (std::size_t d = next_++; d < devices_.size(); d = next_++) {
                Listener listener(*this, d);
                const ReadCounts counts = ProbeAsked(devices_[d], settings_, readers_[d], listener, memories_[d]);
                if (direct_) {
                    observer_.DeviceDone(d, counts);
                    const std::lock_guard lock(mutex_);
                    counts_ += counts;
                } else {
                    Queue({d, 0, {}, true, counts, std::nullopt, std::nullopt});
                }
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
            for (Arrival& arrival : batch) {
                if (arrival.counted) {
                    observer_.DeviceCounted(arrival.device, *arrival.counted);
                    continue;
                }
                if (arrival.note) {
                    observer_.DeviceNote(arrival.device, *arrival.note);
                    continue;
                }
                if (!arrival.done) {
                    observer_.TagRead(arrival.device, arrival.tag, std::move(arrival.reading));
                    continue;
                }
                counts += arrival.deviceCounts;
                observer_.DeviceDone(arrival.device, arrival.deviceCounts);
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
    std::vector<ProbeMemory>& memories_;  ///< one per device, each used by one worker at a time
    const bool direct_;                   ///< the workers tell the observer themselves
    std::vector<std::thread> threads_;
    std::atomic<std::size_t> next_{0};  ///< the next device for a worker to take
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Arrival> arrivals_;  ///< read, not yet told
    ReadCounts counts_;              ///< what the devices came to, when the workers tell the observer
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
    // Each device's counts run from the read's start over every pass.
    std::vector<DeviceStats> stats(devices.size());
    CountsTold told;
    std::vector<ReaderFactory> readers;
    readers.reserve(devices.size());
    for (std::size_t d = 0; d < devices.size(); ++d)
        readers.push_back(Counted(KeptReader(settings.readers(devices[d])), stats[d], d, told));
    ReadCounts total;
    std::vector<ProbeMemory> memories(devices.size());
    for (int pass = 1;; ++pass) {
        const auto started = std::chrono::steady_clock::now();
        observer.PassStarted(pass);
        ReadCounts counts;
        if (devices.size() > 1) {
            SideBySidePass side(devices, settings, readers, observer, memories);
            told = [&side](std::size_t device, const DeviceStats& counted) { side.Counted(device, counted); };
            counts = side.Run();
        } else {
            told = [&observer](std::size_t device, const DeviceStats& counted) {
                observer.DeviceCounted(device, counted);
            };
            counts = ReadOneAfterTheOther(devices, settings, readers, observer, memories);
        }
        told = nullptr;
        total += counts;
        observer.PassFinished(pass, counts);
        if (!settings.repeatEvery || observer.ShouldStop() ||
            !observer.WaitUntil(started + RepeatInterval(*settings.repeatEvery)))
            break;
    }
    return total;
}

}  // namespace zorvan
