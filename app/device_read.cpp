#include "device_read.h"

#include <functional>

namespace zorvan {

/// Hears one device's probe on the worker and passes each reading on.
class DeviceRead::Listener final : public ProbeListener {
public:
    Listener(DeviceRead& read, std::size_t device) : read_(read), device_(device) {}
    void TagDone(std::size_t index, const TagReading& reading) override { read_.Post({device_, index, reading}); }
    bool ShouldStop() override { return read_.stop_; }

private:
    DeviceRead& read_;
    std::size_t device_;
};

DeviceRead::DeviceRead(QObject* parent) : QObject(parent) {}

DeviceRead::~DeviceRead() {
    Stop();
    Join();
}

void DeviceRead::Start(std::vector<ScadaDevice> devices, ReaderFactory readers,
                       std::optional<std::chrono::milliseconds> repeatEvery) {
    Stop();
    Join();
    {
        const std::lock_guard lock(mutex_);
        pending_.clear();
    }
    stop_ = false;
    running_ = true;
    worker_ = std::thread([this, devices = std::move(devices), readers = std::move(readers), repeatEvery]() mutable {
        Work(std::move(devices), std::move(readers), repeatEvery);
    });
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

void DeviceRead::Work(std::vector<ScadaDevice> devices, ReaderFactory readers,
                      std::optional<std::chrono::milliseconds> repeatEvery) {
    for (int pass = 1;; ++pass) {
        const auto started = std::chrono::steady_clock::now();
        PostPass(true, pass);
        for (std::size_t d = 0; d < devices.size(); ++d) {
            Listener listener(*this, d);
            ProbeDevice(devices[d], devices[d].address.value_or(""), readers, std::nullopt, &listener);
        }
        PostPass(false, pass);
        if (!repeatEvery || stop_ || !WaitUntil(started + *repeatEvery)) break;
    }
    Queue([this] {
        Join();
        running_ = false;
        emit Finished();
    });
}

bool DeviceRead::WaitUntil(std::chrono::steady_clock::time_point until) {
    std::unique_lock lock(mutex_);
    return !wake_.wait_until(lock, until, [this] { return stop_.load(); });
}

void DeviceRead::Queue(std::function<void()> tell) {
    const std::lock_guard lock(mutex_);
    const bool wasEmpty = pending_.empty();
    pending_.push_back(std::move(tell));
    // One queued call carries everything read until the window's thread
    // comes to it, however many tags that is.
    if (wasEmpty) QMetaObject::invokeMethod(this, [this] { Deliver(); }, Qt::QueuedConnection);
}

void DeviceRead::Post(Pending reading) {
    Queue([this, reading = std::move(reading)] { emit TagRead(reading.device, reading.tag, reading.reading); });
}

void DeviceRead::PostPass(bool started, int pass) {
    Queue([this, started, pass] {
        if (started) {
            emit PassStarted(pass);
        } else {
            emit PassFinished(pass);
        }
    });
}

void DeviceRead::Deliver() {
    std::vector<std::function<void()>> batch;
    {
        const std::lock_guard lock(mutex_);
        batch.swap(pending_);
    }
    for (auto& tell : batch) tell();
}

}  // namespace zorvan
