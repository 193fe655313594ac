// The "Plant" page: the devices converted into one import file, and their device lists.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>
#include <QWidget>

#include "background_check.h"
#include "conversion/output_path.h"
#include "conversion/separators.h"
#include "conversion/short_id.h"
#include "plant/device_list.h"
#include "plant/device_set.h"
#include "plant_model.h"

namespace Ui {
class PlantPage;
}

namespace zorvan {

/// The "Plant" page: the devices of a plant, one row each, that Convert
/// plant writes into one import file, as `zorvan-convert --devices` does
/// with a device list of the same rows. It checks each row's export off the
/// window's thread, reads and writes device lists and converts the plant.
/// Its controls come from its own stored layout, plant_page.ui; its buttons
/// ask the window for the dialogs they need.
class PlantPage final : public QWidget {
    Q_OBJECT
public:
    explicit PlantPage(QWidget* parent = nullptr);
    ~PlantPage() override;

    /// What Convert plant wrote: the file's bytes and the line that says so.
    struct Written {
        std::string bytes;
        QString said;
    };

    /// Converts every row into one import file at `outputPath`, byte for
    /// byte what `zorvan-convert --devices` writes for a list of those rows,
    /// identifiers from the page's id source and, when `keepIdsFrom` names
    /// an earlier import, its ids as `--reuse-ids` keeps them. All or
    /// nothing: rows that fail are marked and nothing is written. A file
    /// there already is written over only once `confirmReplace` agrees to
    /// the question it is given, unless it is the file this page wrote last
    /// for the same exports or `replaceAsked` says the user agreed already;
    /// kept ids over an earlier import are always asked about. Says in the
    /// status line what was written, or why nothing was; gives what was
    /// written.
    std::optional<Written> Convert(const std::string& outputPath, const QString& keepIdsFrom,
                                   const Separators& separators,
                                   const std::function<bool(const QString& question)>& confirmReplace,
                                   bool replaceAsked = false);

    /// Presses Convert plant, as a click does.
    void PressConvert();

    /// Where Convert draws fresh identifiers from (random ones at start);
    /// tests put in scripted ones.
    void UseIdSource(std::unique_ptr<IdSource> ids);

    /// Adds a row for each of `exportPaths`, with no IP address and the
    /// file's name without its extension as the device name, and checks
    /// each export with `separators`.
    void AddExports(const QStringList& exportPaths, const Separators& separators);

    /// Replaces the rows with those of the device list at `listPath` and
    /// checks their exports. A list that cannot be read or does not parse
    /// changes nothing, and the status line names its line. Returns whether
    /// the list was taken.
    bool OpenList(const std::string& listPath, const Separators& separators);

    /// Saves the rows as a device list at `listPath`, atomically; says in
    /// the status line what was saved, or why nothing was. Returns whether
    /// the list was saved.
    bool SaveList(const std::string& listPath);

    /// Removes the selected rows; their checks are abandoned.
    void RemoveSelected();

    /// The rows as the rows of a device list (PlantModel::Devices).
    std::vector<DeviceRow> Devices() const { return plant_.Devices(); }

    /// The device list last opened or saved; empty when there is none.
    const std::string& ListPath() const { return listPath_; }

    /// The folder that Convert plant writes in and the dialogs start in, as
    /// a path in it: the list last opened or saved, else the first row's
    /// export; empty when there is neither.
    std::string PlacePath() const;

    /// Where Convert plant writes when not told: DefaultOutputPath of
    /// PlacePath at `clock`'s minute; empty without rows.
    std::string OutputPath(const Clock& clock) const;

    /// Marks the rows of `failures` with their reasons, clearing other marks.
    void MarkFailures(const std::vector<RowFailure>& failures) { plant_.MarkFailures(failures); }

    /// Says `line` in the status line above the table.
    void Say(const QString& line);

    /// Without rows, says "`nothingDone`: the plant has no devices; add
    /// exports first." and returns true; else returns false.
    bool RefuseEmpty(const QString& nothingDone);

    /// The rows.
    const PlantModel& Plant() const { return plant_; }

    /// Whether a row's export is being checked.
    bool IsChecking() const;

signals:
    /// The buttons: the window shows the dialog each needs and calls back.
    void AddExportsAsked();
    void OpenListAsked();
    void SaveListAsked();
    void ConvertAsked();
    void SaveAsAsked();
    /// A row became the current one, or its check ended while it is: its
    /// export and its findings (null while it is being checked).
    void RowSelected(const std::string& exportPath, const zorvan::ExportFindings* findings);

private:
    /// " Warning: rows 1 and 3 name their devices …" for each name rows share; empty when none.
    QString NameWarningsSaid() const;
    /// " Rows 2, 3 have no IP address: …" for the rows that LacksIpAddress; empty when none.
    QString AddressesSaid() const;
    /// Checks the exports of the rows from `first` on.
    void CheckRowsFrom(int first, const Separators& separators);
    void TakeFindings(BackgroundChecks::Key key, ExportFindings& findings);
    /// Emits RowSelected for the current row, if any.
    void ShowCurrentRow();

    PlantModel plant_;
    BackgroundChecks checks_;
    std::string listPath_;
    std::unique_ptr<IdSource> ids_;  ///< where Convert draws identifiers from
    std::string lastWritten_;        ///< the file Convert wrote last, of `lastExports_`
    std::vector<std::string> lastExports_;
    std::unique_ptr<Ui::PlantPage> ui_;
};

}  // namespace zorvan
