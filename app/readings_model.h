// The "Readings" table: each tag's reading as it comes in, with the user's ticks and remarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QAbstractTableModel>
#include <QModelIndexList>
#include <QString>
#include <QStringList>

#include "probe/commissioning_record.h"
#include "probe/tag_probe.h"
#include "scada/scada_tag.h"

namespace zorvan {

/// The "Readings" table: one row per tag of the devices being read, in file
/// order, with the columns Name, Register, Type, Value, Words, Status, Note (the
/// SCADA's), Checked and Remark (the user's), and Device first when there are
/// several devices. A row shows its tag at once
/// and its reading as soon as it is made; a value that differs from the
/// previous pass's is highlighted. A tag that fails after a good read keeps
/// showing its last good value, greyed, with its reason and the time of that
/// read, until a read succeeds again.
/// The Checked cell of a ticked tag shows the time of the tick. Ticks and
/// remarks belong to a tag (RecordKey), not to a row: they stay
/// through a new pass, a new read of the same tags, a sort and a filter. A
/// tag whose value differs from the one shown when it was ticked is marked.
class ReadingsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ReadingsModel(QObject* parent = nullptr);

    /// Shows the tags of `devices`, none of them read yet; the model keeps
    /// the list, which the read may share, rather than a copy of each tag.
    void ShowTags(std::shared_ptr<const std::vector<ScadaDevice>> devices);
    /// ShowTags of a copy of `devices`.
    void ShowTags(const std::vector<ScadaDevice>& devices);

    /// Forgets every row.
    void Clear();

    /// A new pass begins: the readings shown become the ones the next are compared with.
    void BeginPass();

    /// Tag `tag` of device `device` has `reading` (not null), which the table
    /// shares rather than copies: a read's readings come in by the thousand.
    void SetReading(std::size_t device, std::size_t tag, std::shared_ptr<const TagReading> reading);
    /// SetReading of a reading made on its own, e.g. a write's read back.
    void SetReading(std::size_t device, std::size_t tag, TagReading reading);

    /// For each device whose every reading of this pass failed after an
    /// earlier pass read it: the device's name and when it last answered.
    std::vector<std::pair<QString, QString>> SilentDevices() const;

    /// The name of device `device` as the table shows it; empty for one it does not have.
    QString DeviceName(std::size_t device) const;

    /// Whether `row` read a value in this pass and in the previous one, and
    /// the two differ (false for a row the table does not have).
    bool Changed(int row) const;

    /// Whether the reading of `row` in this pass failed (false for a row the
    /// table does not have, or one not read yet).
    bool Failed(int row) const;

    /// The name of the tag of `row` (empty for a row the table does not have).
    QString TagName(int row) const;

    /// The devices whose tags the table shows; null before ShowTags.
    const std::shared_ptr<const std::vector<ScadaDevice>>& Devices() const { return devices_; }

    /// Records on the tag of device `device` at `tag` the setting picked on the
    /// bench (`correction`): the record's correction column, and the remark,
    /// which the record's note carries.
    void SetCorrection(std::size_t device, std::size_t tag, const QString& correction);
    /// The register of the tag of `row` as the Register column shows it
    /// (empty for a row the table does not have).
    QString RegisterText(int row) const;

    /// Whether the tag of `row` is ticked (false for a row the table does not have).
    bool Checked(int row) const;

    /// Whether `row` is ticked and shows another value than when it was ticked.
    bool ChangedSinceChecked(int row) const;

    /// Ticks the tags of `rows` (or takes their ticks away), noting the time,
    /// the value shown and the initials of CheckedBy; rows the table does not
    /// have are passed over.
    void SetChecked(const std::vector<int>& rows, bool checked);

    /// The initials that the ticks from now on store (trimmed); empty for none.
    void SetCheckedBy(const QString& initials);

    /// "812 of 1,000 tags checked, 3 failed": how many rows are ticked, and
    /// how many failed in this pass (counts with a thousands comma).
    QString CheckedLine() const;

    /// The device and the tag's place among its tags of `row`; nullopt for a row the table does not have.
    std::optional<std::pair<std::size_t, std::size_t>> TagAt(int row) const;

    /// Keeps a write to tag `tag` of device `device` for the record
    /// (RecordWrite); `restore` when it put the value from before back.
    void RecordTagWrite(std::size_t device, std::size_t tag, const TagWriteOutcome& outcome, bool restore);

    /// The commissioning record of the rows, in file order (RecordRowOf);
    /// `unitId` is the unit id asked in place of each device's own, when set.
    std::vector<RecordRow> Record(std::optional<std::uint8_t> unitId) const;

    /// What taking a record back came to.
    struct RecordTaken {
        std::vector<RecordRow> missing;  ///< rows whose tag the table does not have
        QStringList fromFile;            ///< tags ticked in both, where the file's later tick won
        QStringList fromTable;           ///< tags ticked in both, where the table's later tick stayed
    };

    /// Merges the ticks (with their times, values and initials) and the
    /// remarks of `record` into the table's: a tag ticked only in the table
    /// keeps its tick, one ticked only in the file takes the file's, and one
    /// ticked in both with other ticks keeps the later. A remark of the file
    /// fills an empty one. Rows whose tag the table does not have are kept,
    /// and back once a read shows their tag.
    RecordTaken TakeRecord(const std::vector<RecordRow>& record);

    /// Moves the ticks and remarks of the tags of `from` (a device's name and
    /// address, RecordDeviceKey) to the same tags of `to`, where `to` has
    /// none of its own: a read of a renamed device takes them over. Gives how
    /// many tags it moved.
    std::size_t TakeOverDevice(const RecordRow& from, const RecordRow& to);

    /// How many tags of the device of `device` (its name and address) are ticked or have a remark.
    std::size_t ConfirmedOf(const RecordRow& device) const;

    /// The role whose data orders a column: a value that is a number as the
    /// number the SCADA holds (TagReading::number, a double), every other
    /// cell as its text.
    static constexpr int kSortRole = Qt::UserRole + 1;

    /// The rows of `indexes` (any column, of this model), in file order, as tab-separated
    /// text with a header row and CR LF line ends, for a spreadsheet.
    QString RowsText(const QModelIndexList& indexes) const;

    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    /// The table's columns; Device is shown only when several devices are read.
    enum class Column { Device, Name, Register, Type, Value, Words, Status, Note, Checked, Remark };

    /// The section that shows `column`, or -1 when it is not shown.
    int SectionOf(Column column) const;

    /// The column shown at `section`.
    Column ColumnAt(int section) const;

signals:
    /// A tick or a remark has changed.
    void ConfirmationsChanged();

private:
    /// What the user confirmed of a tag.
    struct Confirmation {
        bool checked = false;
        QString checkedAt;  ///< local time of the tick, "2026-12-17 14:02:11"
        QString valueAt;    ///< the value shown at the tick
        QString checkedBy;  ///< the initials given at the tick, or empty
        QString remark;
        QString correction;  ///< the setting picked on the bench
    };
    struct Readings {
        std::shared_ptr<const TagReading> reading;
        std::shared_ptr<const TagReading> previous;  ///< the reading of the pass before
        std::shared_ptr<const TagReading> lastGood;  ///< the last reading that read a value, in any pass
        QString lastGoodAt;                          ///< when that was, as the clock showed it
        QString lastGoodOn;                          ///< the same with its date, for the record
    };
    struct Row {
        std::size_t device = 0;
        std::size_t tag = 0;  ///< the tag's place among its device's tags
        /// None until the first reading: a plant's table is shown at once, before anything is read.
        std::unique_ptr<Readings> readings;
        const Readings& Get() const {
            static const Readings kNone;
            return readings ? *readings : kNone;
        }
        Readings& Make() {
            if (!readings) readings = std::make_unique<Readings>();
            return *readings;
        }
    };

    /// Whether `row` shows the last good value in place of a reading that failed.
    static bool ShowsLastGood(const Row& row);
    /// The reading whose value, words and note `row` shows; null before any.
    static const TagReading* Shown(const Row& row);

    QString Text(const Row& row, Column column) const;
    const ScadaTag& TagOf(const Row& row) const { return (*devices_)[row.device].tags[row.tag]; }
    /// The tag `row` belongs to across reads (RecordKey).
    std::string KeyOf(const Row& row) const;
    /// What the user confirmed of `row`'s tag; nullptr when nothing.
    const Confirmation* ConfirmationOf(const Row& row) const;
    /// "changed since it was checked at 14:02 (was 12.5)", for a row ChangedSinceChecked.
    QString ChangedSinceCheckedText(const Row& row) const;
    /// Emits that `row`'s Checked and Remark cells changed.
    void ConfirmationShown(int row);

    /// "14:02 by JS" or "14:02; no initials given", for a ticked row.
    QString CheckedText(const Confirmation& confirmed) const;

    std::map<std::string, Confirmation> confirmations_;  ///< by RecordKey
    std::map<std::string, RecordRow> writes_;            ///< by RecordKey: the write columns of the tags written
    QString checkedBy_;                                  ///< SetCheckedBy
    std::vector<std::string> keys_;                      ///< of each row

    std::shared_ptr<const std::vector<ScadaDevice>> devices_;
    std::vector<QString> deviceNames_;
    std::vector<Row> rows_;
    std::vector<std::size_t> firstRowOfDevice_;
    bool showDevice_ = false;
};

}  // namespace zorvan
