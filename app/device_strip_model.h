// The devices of a read, one row each, with each one's state and counts, as a Modbus master shows its connections.
#pragma once

#include <cstddef>
#include <set>
#include <vector>

#include <QAbstractTableModel>
#include <QDateTime>
#include <QString>

#include "probe/device_stats.h"

namespace zorvan {

/// What a device of a read is doing.
enum class DeviceState {
    Connecting,     ///< its first request has not ended yet
    Answering,      ///< its last request was answered
    NoAnswerSince,  ///< it answered once, and its last request failed
    NeverAnswered,  ///< no request of this read was answered
    Stopped,        ///< the read was stopped
};

/// The device strip of the Readings page: one row per device read, with the
/// columns Device, Address, State, Requests, Answers, Timeouts, Exceptions,
/// Errors (other failures and frames discarded), Last and Slowest (response
/// times). Counts run from the read's start.
class DeviceStripModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        kDevice,
        kAddress,
        kState,
        kRequests,
        kAnswers,
        kTimeouts,
        kExceptions,
        kErrors,
        kLast,
        kSlowest,
        kColumns
    };

    using QAbstractTableModel::QAbstractTableModel;

    /// A read of these devices (names and addresses, in read order) begins:
    /// each is connecting.
    void Begin(std::vector<std::pair<QString, QString>> devices);

    /// Device `device` has ended a request; `stats` are its counts so far.
    void Counted(std::size_t device, const DeviceStats& stats);

    /// Writes are allowed to the devices `allowed` (by their place in the
    /// read) and to no other: their State cell says so after the state.
    void SetWritesAllowed(const std::set<std::size_t>& allowed);

    /// The read was stopped: every device of it is Stopped, its counts kept.
    void Stopped();

    /// The state of `device`.
    DeviceState StateOf(std::size_t device) const;

    /// The State cell of `device`: "answering", "no answer since 14:02:11"
    /// (with the date when it was not today), "never answered: connection
    /// refused", ..., then "; writes allowed" while they are; `now` is the
    /// wall clock's time to compare with.
    QString StateText(std::size_t device, const QDateTime& now = QDateTime::currentDateTime()) const;

    /// The counts of `device`.
    const DeviceStats& StatsOf(std::size_t device) const { return rows_.at(device).stats; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Row {
        QString name;
        QString address;
        DeviceStats stats;
        bool stopped = false;
        bool writesAllowed = false;
    };
    void RowChanged(std::size_t device);
    /// The State cell without what is allowed.
    QString ReadStateText(std::size_t device, const QDateTime& now) const;

    std::vector<Row> rows_;
};

/// "no answer since 14:02:11", or "no answer since 2026-12-16 23:59:58" when
/// `since` is not on the day of `now`.
QString NoAnswerSinceText(const QDateTime& since, const QDateTime& now);

}  // namespace zorvan
