// Writes from the Readings page: the device's allowance, Write value… and Restore.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include <QList>
#include <QObject>
#include <QString>

#include "probe/modbus_tcp_reader.h"
#include "probe/tag_write.h"
#include "readings_filter.h"
#include "readings_model.h"
#include "window_dialogs.h"

class QAction;
class QTableView;

namespace zorvan {

/// Writes on the Readings page: the switch that allows writes to the
/// device of the current row ("Allow writes to PLC-1 (127.0.0.1:1502)"),
/// asked once with a warning; "Write value…" on a reading, through the
/// write dialog; and "Restore" of the value from before the tag's first
/// write. Each in the table's context menu, Write value… also on
/// Ctrl+Shift+W. Each write and its read back go out off the window's
/// thread on a connection of the device's own, one at a time.
class TagWriting final : public QObject {
    Q_OBJECT
public:
    TagWriting(ReadingsModel& readings, ReadingsFilter& shown, QObject* parent = nullptr);
    /// Ends a write under way (its request is given up) and waits for it.
    ~TagWriting() override;
    TagWriting(const TagWriting&) = delete;
    TagWriting& operator=(const TagWriting&) = delete;

    /// Puts the actions on `table`'s context menu, after `before` (the table's
    /// own, a separator between), the boxes on `dialogs`.
    void Attach(QTableView& table, WindowDialogs& dialogs, const QList<QAction*>& before = {});

    /// A read begins or stops: no device is allowed any more, and the values
    /// from before the writes are forgotten. The next writes go with
    /// `unitId` in place of each device's own, when set, and `timeout`.
    void Reset(std::optional<std::uint8_t> unitId, std::chrono::milliseconds timeout);

    /// "Writes allowed to PLC-1 (127.0.0.1:1502)." for each device allowed,
    /// then what the last write came to; empty when there is neither.
    QString StatusText() const;

    /// The devices writes are allowed to now, by their place in the read.
    const std::set<std::size_t>& Allowed() const { return allowed_; }

    /// Whether a write is under way.
    bool IsWriting() const { return writing_; }

    QAction& AllowAction() { return *allow_; }
    QAction& WriteAction() { return *write_; }
    QAction& RestoreAction() { return *restore_; }

signals:
    /// StatusText has changed.
    void Changed();

private:
    /// The device's connection and its writes.
    struct Link {
        std::unique_ptr<ModbusTcpReader> reader;
        std::unique_ptr<TagWrites> writes;
    };
    /// The device and tag of the current row.
    std::optional<std::pair<std::size_t, std::size_t>> Current() const;
    /// "PLC-1 (127.0.0.1:1502)"; the address as the read asks it.
    QString DeviceLabel(std::size_t device) const;
    /// Brings the actions' texts and states up to the current row.
    void UpdateActions();
    void AllowToggled(bool on);
    void WriteValue();
    void RestoreValue();
    /// The device's link, made on first use; null, with the reason said, when the device cannot be asked.
    Link* LinkOf(std::size_t device);
    /// Runs `job` off the window's thread and shows what it came to.
    void Run(std::size_t device, std::size_t tag, bool restore, std::function<TagWriteOutcome()> job);
    void Finished(std::size_t device, std::size_t tag, bool restore, const TagWriteOutcome& outcome);

    ReadingsModel& readings_;
    ReadingsFilter& shown_;
    QTableView* table_ = nullptr;
    WindowDialogs* dialogs_ = nullptr;
    QAction* allow_ = nullptr;
    QAction* write_ = nullptr;
    QAction* restore_ = nullptr;
    std::shared_ptr<const std::vector<ScadaDevice>> devices_;  ///< the read's, while it is allowed
    std::set<std::size_t> allowed_;
    std::map<std::size_t, Link> links_;
    std::optional<std::uint8_t> unitId_;
    std::chrono::milliseconds timeout_{1000};
    QString said_;  ///< what the last write came to
    std::atomic<bool> writing_{false};
    std::atomic<bool> stop_{false};
    std::thread worker_;
};

}  // namespace zorvan
