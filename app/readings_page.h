// The "Readings" page: reading every tag of a file or a plant from its devices, with a progress line.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QTimer>
#include <QWidget>

#include "conversion/separators.h"
#include "device_read.h"
#include "probe/read_engine.h"
#include "probe_source_load.h"
#include "readings_filter.h"
#include "readings_model.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableView;

namespace zorvan {

/// The "Readings" page: every tag of the file read from its device, with
/// the line above the table that says how the read goes. It loads the file
/// and reads it off the window's thread. Its controls come from the
/// window's stored layout (Attach).
class ReadingsPage final : public QWidget {
    Q_OBJECT
public:
    explicit ReadingsPage(QWidget* parent = nullptr);

    /// Takes the page's controls: the status line, the table, the unit id
    /// (-1 for each device's own) and timeout of the next read, and which
    /// rows the table shows.
    void Attach(QLabel& status, QTableView& table, QSpinBox& unitId, QSpinBox& timeout, QComboBox& shown,
                QLineEdit& search);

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

    /// The initials of whoever ticks, kept for every tick from now on until
    /// the window closes; each tick stores them.
    void SetCheckedBy(const QString& initials);

protected:
    /// Space in the table ticks the selected rows, or takes their ticks away
    /// when every one is ticked.
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    /// The read has begun: its rows are in the table.
    void ReadStarted();
    /// IsBusy has changed.
    void BusyChanged();

private:
    /// Starts reading what `loaded` holds, or says why not.
    void StartReading(LoadedProbeSource& loaded);
    /// The devices to read of what `loaded` holds; nullopt, with the reason
    /// said, when there is nothing to read.
    std::optional<std::vector<ScadaDevice>> DevicesToRead(LoadedProbeSource& loaded);
    /// Shows the reading's progress, or the last pass's end, above the table.
    void ShowState();
    /// Copies the selected readings as tab-separated text.
    void CopySelected();
    /// Space: ticks the selected rows, or clears them when all are ticked.
    void ToggleSelected();
    /// The unit id asked in place of each device's own, when one is.
    std::optional<std::uint8_t> UnitIdAsked() const;
    /// When this read is of the same export at the same address as the one
    /// before under another device name, moves that device's ticks and
    /// remarks to it and says so.
    void TakeOverRenamedDevice(const LoadedProbeSource& loaded, const std::vector<ScadaDevice>& devices);
    /// At the first tick of a read with no initials given, says once that
    /// ticks are stored with none.
    void AskForInitialsOnce();

    QLabel* status_ = nullptr;
    QTableView* table_ = nullptr;
    ReadingsModel readings_;
    ReadingsFilter shownReadings_{readings_};
    QSpinBox* unitId_ = nullptr;
    QSpinBox* timeout_ = nullptr;
    ProbeSourceLoad load_;
    DeviceRead read_;
    QString address_;  ///< the address of the read asked for
    std::optional<std::chrono::milliseconds> repeatEvery_;
    int pass_ = 0;              ///< the pass under way or last finished
    std::size_t tagsDone_ = 0;  ///< tags of that pass with their reading
    bool passFinished_ = false;
    QString passFinishedAt_;  ///< when the last pass finished, as the clock shows it
    ReadCounts lastPass_;     ///< what the last pass finished came to
    QString notes_;           ///< what is worth saying about the devices read
    QString readFrom_;        ///< "127.0.0.1:1502, rio8-export.json, 14:44": what the readings were read from
    QString sourcePath_;      ///< the plant list or export read
    QString recordSaid_;      ///< what the last save or open of a record came to
    std::vector<RecordInput> readInputs_;     ///< the files the read took in, which its record must not replace
    std::optional<RecordRow> deviceRead_;     ///< the one device of an export's read (name and address)
    QString deviceReadFrom_;                  ///< the export it was read from
    QString checkedBy_;                       ///< SetCheckedBy
    bool askedForInitials_ = false;           ///< this read has said that ticks go without initials
    std::optional<std::uint8_t> unitIdRead_;  ///< the unit id the read asks in place of each device's own
    bool stale_ = false;                      ///< the window names another export or address since
    QTimer statusTimer_;                      ///< brings the progress line up to date
};

}  // namespace zorvan
