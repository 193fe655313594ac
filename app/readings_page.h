// The "Readings" page: reading every tag of a file or a plant from its devices, with a progress line.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include "conversion/separators.h"
#include "device_read.h"
#include "device_strip_model.h"
#include "probe/read_engine.h"
#include "probe_source_load.h"
#include "readings_filter.h"
#include "readings_model.h"
#include "tag_writing.h"
#include "window_dialogs.h"

namespace Ui {
class ReadingsPage;
}

namespace zorvan {

/// The "Readings" page: every tag of the file read from its device, with
/// the line above the table that says how the read goes. It loads the file
/// and reads it off the window's thread. Its controls come from its own
/// stored layout, readings_page.ui.
class ReadingsPage final : public QWidget {
    Q_OBJECT
public:
    explicit ReadingsPage(QWidget* parent = nullptr);
    ~ReadingsPage() override;

    /// Asks the questions and runs the write dialog of the writes to the
    /// devices read (TagWriting) through `dialogs`; no write before.
    void AllowWritesThrough(WindowDialogs& dialogs);

    /// The writes to the devices read.
    TagWriting& Writing() { return writing_; }

    /// Loads the file at `path` (an import file as it stands, or an export
    /// converted in memory with `address` and `deviceName`) and reads every
    /// tag of it: an export's at `address`, an import file's at each
    /// device's own; pass after pass with `repeatEvery`, until Stop.
    void Read(const std::string& path, const QString& address, const std::string& deviceName,
              const Separators& separators, std::optional<std::chrono::milliseconds> repeatEvery);

    /// Loads the exports of a plant's `rows` and reads every device, each at
    /// its row's address and unit id, side by side as the command line's
    /// `--devices LIST --probe` reads them; `listName` names the plant.
    void ReadPlant(std::vector<DeviceRow> rows, const std::string& listName, const Separators& separators,
                   std::optional<std::chrono::milliseconds> repeatEvery);

    /// Abandons a load, or ends the read, the request in flight included.
    void Stop();

    /// Says why a read cannot begin, and forgets the readings shown, so
    /// that no old row looks current.
    void Refuse(const QString& why);

    /// The export or the address the window names is no longer the one read.
    void MarkStale();

    /// Whether the file is being loaded or read.
    bool IsBusy() const { return load_.IsBusy() || read_.IsRunning(); }

    /// The tags and what they read.
    const ReadingsModel& Readings() const { return readings_; }

    /// The devices read, with each one's state and counts.
    const DeviceStripModel& Devices() const { return devices_; }

    /// Takes the keyboard focus to the table.
    void FocusTable();

    /// Where "Save record…" offers to save: beside the file read, named after it.
    QString RecordPath() const;

    /// Writes the record of the rows shown as the two files of RecordFilesOf(`chosen`):
    /// the CSV (RecordCsv) and the printable page (RecordHtml), each atomically
    /// (WriteRecordFile). Writes neither when one would replace a file the read
    /// took in, or one of `otherInputs` (the window's export and earlier
    /// import). The status line says which file was written and which not, and why.
    void SaveRecord(const QString& chosen, const std::vector<RecordInput>& otherInputs = {});

    /// Merges the ticks, times and remarks of the record saved at `csvPath`
    /// into this read's (ReadingsModel::TakeRecord); the status line names the
    /// tags this read has not, and the ticks where the later one won.
    void OpenRecord(const QString& csvPath);

    /// The export whose tags are read, when the read is of one export (not
    /// of an import file or a plant): where its corrections file lives.
    const std::optional<std::string>& ExportRead() const { return exportRead_; }

    /// Records the setting picked on the bench on a tag (ReadingsModel::SetCorrection).
    void SetCorrection(std::size_t device, std::size_t tag, const QString& correction) {
        readings_.SetCorrection(device, tag, correction);
    }

    /// The readers and unit id of the read under way or last made, for one
    /// more request beside it (the registers around a tag).
    ReaderFactory Readers() const;
    std::optional<std::uint8_t> UnitIdRead() const { return unitIdRead_; }

    /// The initials of whoever ticks, kept for every tick from now on until
    /// the window closes; each tick stores them.
    void SetCheckedBy(const QString& initials);

protected:
    /// Space in the table ticks the selected rows, or takes their ticks away
    /// when every one is ticked.
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    /// "It should read…" on the tag of device `device` at `tag` (the selected row).
    void ShouldReadAsked(std::size_t device, std::size_t tag);
    /// Tag `tag` of device `device` has its reading of pass `pass`.
    void TagReadInPass(std::size_t device, std::size_t tag, int pass, const zorvan::TagReading& reading);
    /// The read has begun: its rows are in the table.
    void ReadStarted();
    /// IsBusy has changed.
    void BusyChanged();
    /// "Save record…" was pressed: the window asks where.
    void SaveRecordAsked();
    /// "Open record…" was pressed: the window asks which.
    void OpenRecordAsked();

private:
    /// Starts reading what `loaded` holds, or says why not.
    void StartReading(LoadedProbeSource& loaded);
    /// The devices to read of what `loaded` holds; nullopt, with the reason
    /// said, when there is nothing to read.
    std::optional<std::vector<ScadaDevice>> DevicesToRead(LoadedProbeSource& loaded);
    /// Shows the reading's progress, or the last pass's end, above the table.
    void ShowState();
    /// Opens the Remark editor of the row of `at` (an index of the table),
    /// with `typed` in it when given; false when there is no such row.
    bool EditRemark(const QModelIndex& at, const QString& typed);
    /// Copies the selected readings as tab-separated text.
    void CopySelected();
    /// Space: ticks the selected rows, or clears them when all are ticked.
    void ToggleSelected();
    /// Asks ShouldReadAsked for the current row.
    void AskShouldRead();
    /// Fits the columns to what they hold, Remark giving its room first,
    /// Note next, Status and Value keeping theirs; a column the user sized
    /// keeps that width until the window closes.
    void FitColumns();
    /// Widens Value and Status, unless the user sized them, to what a later
    /// pass shows in them.
    void WidenValueAndStatus();
    /// Sizes the device strip to its rows, up to a few.
    void FitDeviceStrip();
    /// The unit id asked in place of each device's own, when one is.
    std::optional<std::uint8_t> UnitIdAsked() const;
    /// When this read is of the same export at the same address as the one
    /// before under another device name, moves that device's ticks and
    /// remarks to it and says so.
    void TakeOverRenamedDevice(const LoadedProbeSource& loaded, const std::vector<ScadaDevice>& devices);
    /// At the first tick of a read with no initials given, says once that
    /// ticks are stored with none.
    void AskForInitialsOnce();

    std::unique_ptr<Ui::ReadingsPage> ui_;
    ReadingsModel readings_;
    ReadingsFilter shownReadings_{readings_};
    DeviceStripModel devices_;
    bool fittingColumns_ = false;    ///< the page itself is sizing the columns
    std::map<int, int> userWidths_;  ///< each column the user sized (ReadingsModel::Column), and its width
    ProbeSourceLoad load_;
    DeviceRead read_;
    QString address_;  ///< the address of the read asked for
    std::optional<std::chrono::milliseconds> repeatEvery_;
    int pass_ = 0;              ///< the pass under way or last finished
    std::size_t tagsDone_ = 0;  ///< tags of that pass with their reading
    bool passFinished_ = false;
    QString passFinishedAt_;   ///< when the last pass finished, as the clock shows it
    ReadCounts lastPass_;      ///< what the last pass finished came to
    QString notes_;            ///< what is worth saying about the devices read
    QStringList deviceNotes_;  ///< this pass's lines about the devices as a whole
    QString readFrom_;         ///< "127.0.0.1:1502, rio8-export.json, 14:44": what the readings were read from
    QString sourcePath_;       ///< the plant list or export read
    QString recordSaid_;       ///< what the last save or open of a record came to
    std::vector<RecordInput> readInputs_;     ///< the files the read took in, which its record must not replace
    std::optional<RecordRow> deviceRead_;     ///< the one device of an export's read (name and address)
    QString deviceReadFrom_;                  ///< the export it was read from
    QString checkedBy_;                       ///< SetCheckedBy
    bool askedForInitials_ = false;           ///< this read has said that ticks go without initials
    std::optional<std::uint8_t> unitIdRead_;  ///< the unit id the read asks in place of each device's own
    bool stale_ = false;                      ///< the window names another export or address since
    std::optional<std::string> exportRead_;   ///< the export read, when one export is
    QTimer statusTimer_;                      ///< brings the progress line up to date
    TagWriting writing_{readings_, shownReadings_};
};

}  // namespace zorvan
