// Reading devices off the window's thread with the read engine, each reading handed to the window.
#include "device_read.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <iterator>

#include <QScopeGuard>

namespace zorvan {
namespace {

/// At most this many things are told in one queued call: a few milliseconds of the window's time.
constexpr std::size_t kTellsPerCall = 2048;

}  // namespace

/// Hears the read engine on the threads that read the devices and queues
/// what it says for the window's thread.
class DeviceRead::Listener final : public ReadObserver {
public:
    explicit Listener(DeviceRead& read) : read_(read) {}
    void PassStarted(int pass) override { read_.Queue(Pass{pass, std::nullopt}); }
    void TagRead(std::size_t device, std::size_t tag, TagReading reading) override {
        read_.Queue(Reading{device, tag, std::make_shared<const TagReading>(std::move(reading))});
    }
    void DeviceNote(std::size_t device, const std::string& line) override { read_.Queue(Note{device, line}); }
    void PassFinished(int pass, const ReadCounts& counts) override { read_.Queue(Pass{pass, counts}); }
    void DeviceCounted(std::size_t device, const DeviceStats& stats) override { read_.Queue(Counted{device, stats}); }
    bool ShouldStop() override { return read_.stop_; }
    bool WaitUntil(std::chrono::steady_clock::time_point until) override { return read_.WaitUntil(until); }
    bool TakesAnyThread() const override { return true; }

private:
    DeviceRead& read_;
};

DeviceRead::DeviceRead(QObject* parent) : QObject(parent) {}

DeviceRead::~DeviceRead() {
    Stop();
    Join();
}

void DeviceRead::Start(const std::vector<ScadaDevice>& devices, ReaderFactory readers,
                       std::optional<std::chrono::milliseconds> repeatEvery, std::optional<std::uint8_t> unitId) {
    Start(std::make_shared<const std::vector<ScadaDevice>>(devices), std::move(readers), repeatEvery, unitId);
}

void DeviceRead::Start(std::shared_ptr<const std::vector<ScadaDevice>> devices, ReaderFactory readers,
                       std::optional<std::chrono::milliseconds> repeatEvery, std::optional<std::uint8_t> unitId) {
    Stop();
    Join();
    {
        const std::lock_guard lock(mutex_);
        pending_.clear();
    }
    delivering_.clear();
    delivered_ = 0;
    stop_ = false;
    running_ = true;
    worker_ = std::thread([this, devices = std::move(devices), readers = std::move(readers), repeatEvery,
                           unitId]() mutable { Work(std::move(devices), std::move(readers), repeatEvery, unitId); });
}

void DeviceRead::Stop() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
}

void DeviceRead::Join() {
    if (worker_.joinable()) worker_.join();
}

void DeviceRead::Work(std::shared_ptr<const std::vector<ScadaDevice>> devices, ReaderFactory readers,
                      std::optional<std::chrono::milliseconds> repeatEvery, std::optional<std::uint8_t> unitId) {
    ReadSettings settings;
    settings.readers = [readers = std::move(readers)](const ScadaDevice& /*device*/) { return readers; };
    settings.repeatEvery = repeatEvery;
    settings.unitId = unitId;
    Listener listener(*this);
    // A failure of the read itself ends the read, said with its reason, never the program.
    try {
        RunRead(*devices, settings, listener);
    } catch (const std::exception& failure) {
        Queue(Failure{QString::fromUtf8(failure.what())});
    } catch (...) {
        Queue(Failure{QStringLiteral("unknown failure")});
    }
    Queue(End{});
}

bool DeviceRead::WaitUntil(std::chrono::steady_clock::time_point until) {
    std::unique_lock lock(mutex_);
    return !wake_.wait_until(lock, until, [this] { return stop_.load(); });
}

void DeviceRead::Queue(Told told) {
    const std::lock_guard lock(mutex_);
    const bool wasEmpty = pending_.empty();
    pending_.push_back(std::move(told));
    // One queued call carries everything read until the window's thread
    // comes to it, however many tags that is.
    if (wasEmpty)
        QMetaObject::invokeMethod(
            this, [this] { Deliver(); }, Qt::QueuedConnection);
}

void DeviceRead::Deliver() {
    // A receiver that runs an event loop of its own must not hear later news before the rest of this slice.
    if (telling_) {
        QMetaObject::invokeMethod(
            this, [this] { Deliver(); }, Qt::QueuedConnection);
        return;
    }
    if (delivered_ == delivering_.size()) {
        delivering_.clear();
        delivered_ = 0;
        const std::lock_guard lock(mutex_);
        delivering_.swap(pending_);
    }
    // A slice at a time, so that a large read leaves the window answering
    // between slices; the rest follows in a call of its own.
    const std::size_t end = std::min(delivering_.size(), delivered_ + kTellsPerCall);
    std::vector<Told> batch(std::make_move_iterator(delivering_.begin() + static_cast<std::ptrdiff_t>(delivered_)),
                            std::make_move_iterator(delivering_.begin() + static_cast<std::ptrdiff_t>(end)));
    delivered_ = end;
    if (delivered_ < delivering_.size())
        QMetaObject::invokeMethod(
            this, [this] { Deliver(); }, Qt::QueuedConnection);
    telling_ = true;
    const auto done = qScopeGuard([this] { telling_ = false; });
    for (Told& told : batch) {
        if (auto* reading = std::get_if<Reading>(&told)) {
            emit TagRead(reading->device, reading->tag, std::move(reading->reading));
        } else if (const auto* note = std::get_if<Note>(&told)) {
            emit DeviceNote(note->device, note->line);
        } else if (const auto* counted = std::get_if<Counted>(&told)) {
            emit DeviceCounted(counted->device, counted->stats);
        } else if (const auto* pass = std::get_if<Pass>(&told)) {
            if (pass->finished) {
                emit PassFinished(pass->pass, *pass->finished);
            } else {
                emit PassStarted(pass->pass);
            }
        } else if (const auto* failure = std::get_if<Failure>(&told)) {
            emit Failed(failure->reason);
        } else {
            Join();
            running_ = false;
            emit Finished();
        }
    }
}

}  // namespace zorvan
