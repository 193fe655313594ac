// The device strip's rows: each device's state and counts.
#include "device_strip_model.h"

#include <utility>

namespace zorvan {
namespace {

// Short headers, as a Modbus master's connection view has them; the tooltip says each whole.
const char* const kColumnNames[] = {"Device", "Address", "State", "Req.", "Ans.",
                                    "T/O",    "Exc.",    "Err.",  "Last", "Slowest"};
// Each tip lines up with the kColumnNames entry and the Column value at the same index, because
// headerData indexes both arrays by section; a new column must go into both arrays at the same
// place, before kColumns.
const char* const kColumnTips[] = {"Device",
                                   "Address read",
                                   "What the device is doing",
                                   "Requests sent since the read began",
                                   "Answers, exceptions included",
                                   "Requests that timed out",
                                   "Answers that were Modbus exceptions",
                                   "Other errors: no connection, a connection lost, answers that are none, frames "
                                   "discarded",
                                   "Last response time",
                                   "Slowest response time"};

// An unset time, for a device with no response yet, leaves the cell empty rather than showing a
// zero; a set one is worded by ResponseTimeText.
QString TimeText(const std::optional<std::chrono::microseconds>& took) {
    return took ? QString::fromStdString(ResponseTimeText(*took)) : QString();
}

}  // namespace

// Only the calendar dates are compared. A failure at 14:02:11 seen later that day shows just the
// time, while one seen after midnight shows the date as well, so a time alone never passes for
// today's.
QString NoAnswerSinceText(const QDateTime& since, const QDateTime& now) {
    const QString format =
        since.date() == now.date() ? QStringLiteral("HH:mm:ss") : QStringLiteral("yyyy-MM-dd HH:mm:ss");
    return QStringLiteral("no answer since %1").arg(since.toString(format));
}

// The whole model is reset so views drop every old row. Each new row has default stats, is not
// stopped and allows no writes, so StateOf gives Connecting until the first Counted.
void DeviceStripModel::Begin(std::vector<std::pair<QString, QString>> devices) {
    beginResetModel();
    rows_.clear();
    for (auto& [name, address] : devices) rows_.push_back(Row{std::move(name), std::move(address), {}, false, false});
    endResetModel();
}

// An index past the rows is dropped without a word. The stats replace the old ones whole, since
// they are counts since the read began, not increments.
void DeviceStripModel::Counted(std::size_t device, const DeviceStats& stats) {
    if (device >= rows_.size()) return;
    rows_[device].stats = stats;
    RowChanged(device);
}

// Only rows whose flag really changes signal dataChanged. A device missing from `allowed` loses
// its permission, and indices in `allowed` beyond the rows are ignored.
void DeviceStripModel::SetWritesAllowed(const std::set<std::size_t>& allowed) {
    for (std::size_t d = 0; d < rows_.size(); ++d) {
        const bool now = allowed.contains(d);
        if (rows_[d].writesAllowed == now) continue;
        rows_[d].writesAllowed = now;
        RowChanged(d);
    }
}

// The counts are kept, and each row is signalled one by one so its State cell repaints as
// "stopped".
void DeviceStripModel::Stopped() {
    for (std::size_t d = 0; d < rows_.size(); ++d) {
        rows_[d].stopped = true;
        RowChanged(d);
    }
}

// The order decides the state: stopped wins over all, then no requests and no errors is
// Connecting, then an empty lastFailure is Answering. Otherwise lastAnswerAt picks the rest: with
// requests 3, lastFailure "timeout" and no lastAnswerAt, the state is NeverAnswered. at() throws
// for an index past the rows.
DeviceState DeviceStripModel::StateOf(std::size_t device) const {
    const Row& row = rows_.at(device);
    if (row.stopped) return DeviceState::Stopped;
    const DeviceStats& stats = row.stats;
    if (stats.requests == 0 && stats.errors == 0) return DeviceState::Connecting;
    if (stats.lastFailure.empty()) return DeviceState::Answering;
    return stats.lastAnswerAt ? DeviceState::NoAnswerSince : DeviceState::NeverAnswered;
}

// The writes suffix is added in every state, stopped included.
QString DeviceStripModel::StateText(std::size_t device, const QDateTime& now) const {
    const QString state = ReadStateText(device, now);
    return rows_.at(device).writesAllowed ? state + tr("; writes allowed") : state;
}

QString DeviceStripModel::ReadStateText(std::size_t device, const QDateTime& now) const {
    const DeviceStats& stats = rows_.at(device).stats;
    switch (StateOf(device)) {
        case DeviceState::Connecting: return tr("connecting");
        case DeviceState::Answering: return tr("answering");
        case DeviceState::NoAnswerSince: {
            // lastAnswerAt is dereferenced safely here because StateOf gives NoAnswerSince only
            // when it is set.
            const auto since =
                std::chrono::duration_cast<std::chrono::milliseconds>(stats.lastAnswerAt->time_since_epoch());
            return NoAnswerSinceText(QDateTime::fromMSecsSinceEpoch(since.count()), now) + QStringLiteral(": ") +
                   QString::fromStdString(stats.lastFailure);
        }
        case DeviceState::NeverAnswered: return tr("never answered: %1").arg(QString::fromStdString(stats.lastFailure));
        case DeviceState::Stopped: return tr("stopped");
    }
    // This is reached only for a DeviceState value outside its enumerators, and gives an empty
    // cell.
    return {};
}

int DeviceStripModel::rowCount(const QModelIndex& parent) const {
    // As a flat table, no valid parent has rows or columns under it.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int DeviceStripModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant DeviceStripModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto device = static_cast<std::size_t>(index.row());
    const Row& row = rows_[device];
    // Every column from kRequests on is a count or a time and is right-aligned, which relies on
    // the order of the Column enum.
    if (role == Qt::TextAlignmentRole && index.column() >= kRequests) {
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    }
    // Display, accessible text and tooltip all get the same text, so a truncated cell can be read
    // whole by hovering.
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != Qt::ToolTipRole) return {};
    const auto count = [](std::size_t n) { return QString::number(n); };
    switch (index.column()) {
        case kDevice: return row.name;
        case kAddress: return row.address;
        // The default `now` is taken at each call, so a repaint on a new day changes how a failure
        // time is shown.
        case kState: return StateText(device);
        case kRequests: return count(row.stats.requests);
        case kAnswers: return count(row.stats.answers);
        case kTimeouts: return count(row.stats.timeouts);
        case kExceptions: return count(row.stats.exceptions);
        // Frames that answered nothing are errors too.
        case kErrors: return count(row.stats.errors + row.stats.discarded);
        case kLast: return TimeText(row.stats.lastResponse);
        case kSlowest: return TimeText(row.stats.slowestResponse);
        default: return {};
    }
}

QVariant DeviceStripModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The bounds check also keeps the indexing of both name arrays in range.
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
    if (role == Qt::DisplayRole) return tr(kColumnNames[section]);
    if (role == Qt::ToolTipRole || role == Qt::AccessibleDescriptionRole) return tr(kColumnTips[section]);
    return {};
}

void DeviceStripModel::RowChanged(std::size_t device) {
    const int row = static_cast<int>(device);
    // The range spans every column, from 0 to kColumns - 1, because a new count can change the
    // State cell as well as the numbers.
    emit dataChanged(index(row, 0), index(row, kColumns - 1));
}

}  // namespace zorvan
