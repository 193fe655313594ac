// Reading devices off the window's thread with the read engine, each reading handed to the window.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <QObject>

#include "probe/device_probe.h"
#include "probe/read_engine.h"
#include "probe/tag_probe.h"
#include "scada/scada_tag.h"

namespace zorvan {

/// Reads every tag of some devices off the window's thread with the read
/// engine that `zorvan-convert --probe` drives, once or pass after pass, and tells the
/// window what it read through signals on the window's thread: each reading
/// as it is made, in batches that never flood the event loop. The thread
/// that reads a device queues its readings for the window's thread itself,
/// and each reading is made once and shared with whoever keeps it.
class DeviceRead : public QObject {
    Q_OBJECT
public:
    explicit DeviceRead(QObject* parent = nullptr);
    /// Stops a read still going and waits for it.
    ~DeviceRead() override;
    DeviceRead(const DeviceRead&) = delete;
    DeviceRead& operator=(const DeviceRead&) = delete;

    /// Starts reading `devices` (each at its own "address", with its own
    /// "slaveid", or `unitId` in place of every device's) with readers that
    /// `readers` makes, several side by side as RunRead reads them; with
    /// `repeatEvery`, pass after pass, each starting that long after the one
    /// before started, until Stop. A read still going is stopped first.
    void Start(std::shared_ptr<const std::vector<ScadaDevice>> devices, ReaderFactory readers,
               std::optional<std::chrono::milliseconds> repeatEvery = std::nullopt,
               std::optional<std::uint8_t> unitId = std::nullopt);
    /// Start with a copy of `devices`.
    void Start(const std::vector<ScadaDevice>& devices, ReaderFactory readers,
               std::optional<std::chrono::milliseconds> repeatEvery = std::nullopt,
               std::optional<std::uint8_t> unitId = std::nullopt);

    /// Ends the read, the request in flight included; the tags not yet
    /// read are Stopped. Finished follows.
    void Stop();

    /// Whether a read is going on.
    bool IsRunning() const { return running_; }

signals:
    /// Pass `pass` (from 1) begins.
    void PassStarted(int pass);
    /// Tag `tag` of device `device` has its reading, never null; receivers share it.
    void TagRead(std::size_t device, std::size_t tag, std::shared_ptr<const zorvan::TagReading> reading);
    /// A line about device `device` as a whole in this pass (ReadObserver::DeviceNote).
    void DeviceNote(std::size_t device, const std::string& line);
    /// Pass `pass` has read every tag, or was stopped, with what it came to.
    void PassFinished(int pass, const zorvan::ReadCounts& counts);
    /// Device `device` has ended a request: its counts since the read began.
    void DeviceCounted(std::size_t device, const zorvan::DeviceStats& stats);
    /// The read itself failed with `reason` and ends; Finished follows. A
    /// failure inside one device's read is not this: that device's tags say it.
    void Failed(const QString& reason);
    /// The read has ended; IsRunning is false again.
    void Finished();

private:
    /// What the window's thread is to be told, in the order the read said it.
    struct Reading {
        std::size_t device = 0;
        std::size_t tag = 0;
        std::shared_ptr<const TagReading> reading;
    };
    struct Note {
        std::size_t device = 0;
        std::string line;
    };
    struct Counted {
        std::size_t device = 0;
        DeviceStats stats;
    };
    struct Pass {
        int pass = 0;
        std::optional<ReadCounts> finished;  ///< the pass's end when set, else its start
    };
    struct Failure {
        QString reason;
    };
    struct End {};
    using Told = std::variant<Reading, Note, Counted, Pass, Failure, End>;
    class Listener;

    /// The worker: the read engine's passes over the devices.
    void Work(std::shared_ptr<const std::vector<ScadaDevice>> devices, ReaderFactory readers,
              std::optional<std::chrono::milliseconds> repeatEvery, std::optional<std::uint8_t> unitId);
    /// From any of the read's threads: queues `told` for the window's thread, in order.
    void Queue(Told told);
    /// On the window's thread: hands on what the read has said.
    void Deliver();
    /// Waits until `until` or Stop; false when stopped.
    bool WaitUntil(std::chrono::steady_clock::time_point until);
    void Join();

    std::thread worker_;
    std::atomic<bool> stop_{false};
    bool running_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Told> pending_;  ///< what the window's thread is still to be told, in order
    /// On the window's thread: what it took from `pending_` and is telling, from `delivered_` on.
    std::vector<Told> delivering_;
    std::size_t delivered_ = 0;
    bool telling_ = false;  ///< Deliver is telling a slice
};

}  // namespace zorvan
