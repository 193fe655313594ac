// The main window, Form1: the conversion's boxes and buttons, and the tabs of its pages.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QTimer>
#include <QWidget>

#include "checker/export_check.h"
#include "conversion/separators.h"
#include "conversion/short_id.h"
#include "findings_page.h"
#include "open_dialog.h"
#include "plant/id_reuse.h"
#include "plant_page.h"
#include "readings_page.h"
#include "window_dialogs.h"

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QEvent;
class QModelIndex;
class QResizeEvent;

namespace Ui {
class TForm1;
}

namespace zorvan {

class WindowLayout;

/// The main window, `Form1`: the four edit boxes of a conversion, the
/// "File to Import" and "Convert" buttons, the logo, "Read device" with
/// "Repeat", its interval and "Stop", "Keep ids from" beside Convert, and
/// under them the tabs "Import File" (the memo with the last import file's
/// text), "Findings" (what checking the export found), "Readings" (what each
/// tag reads from the device) and "Plant" (several devices converted into
/// one import file).
/// Its controls come from the stored layout unit1.ui and keep the names
/// given there.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    /// Builds the window from its stored layout; `dialogs` shows its boxes and
    /// must outlive the window.
    explicit TForm1(WindowDialogs& dialogs, QWidget* parent = nullptr);
    ~TForm1() override;

    /// "Convert": converts the export named in Edit1 into the file named in
    /// Edit4 (named first when empty), then checks that export again.
    /// With "Keep ids from" filled, the file gets the ids of that earlier
    /// import as --reuse-ids gives them, and the status line says how; a
    /// file there already is written over only once the user confirms what
    /// the SCADA will see change. An earlier import that cannot be read
    /// writes nothing and says why in the status line.
    /// Throws what the conversion does not catch.
    void Button4Click();

    /// The button beside "Keep ids from": lets the user choose the earlier
    /// import file, starting at the likely one (LikelyPreviousImport).
    void KeepIdsBrowseClick();

    /// "File to Import": lets the user pick the export, then refreshes Edit4.
    void Button5Click();

    /// Puts a picked, dropped or opened export name into Edit1 when a file
    /// exists there, names the output (Edit4) after what Edit1 then holds,
    /// and checks that export.
    void TakeExportName(const QString& name);

    /// The regional number separators the next conversion uses.
    const Separators& NumberSeparators() const { return separators_; }

    /// The open-file dialog of "File to Import".
    OpenDialog OpenDialog1;

    /// The findings of the last export checked, listed under "Findings".
    const FindingsModel& Findings() const;

    /// Whether a check asked for has not listed its findings yet.
    bool IsChecking() const;

    /// "Read device": reads every tag of the export in Edit1, converted in
    /// memory with Edit2 and Edit3 as Convert would convert it (nothing is
    /// written; a variable that does not convert is left out and named in
    /// the line above the table), from the device at Edit2; or of every
    /// device of an import file in Edit1, each at its own address. Reads
    /// only, off the window's thread (the file is loaded there too), pass
    /// after pass while "Repeat" is ticked. What stops it from
    /// starting is said in the line above the Readings table, never in a box.
    void ReadDeviceClick();

    /// "Stop": ends the read after the request in flight.
    void StopClick();

    /// "Save record…": saves the commissioning record of the readings where
    /// the save dialog puts it, with the printable page beside it.
    void SaveRecordClick();

    /// "Open record…": takes the ticks and remarks of a saved record back to
    /// the tags of the current read.
    void OpenRecordClick();

    /// The tags of the last Read device and what they read.
    const ReadingsModel& Readings() const;

    /// Whether a read is going on, or the file to read is being loaded.
    bool IsReading() const;

    /// "Add exports…": adds a row to the Plant page for each export picked.
    void AddExportsClick();

    /// "Open list…": replaces the Plant page's rows with a device list's.
    void OpenListClick();

    /// "Save list…": saves the Plant page's rows as a device list.
    void SaveListClick();

    /// "Convert plant": ConvertPlantKeepingIds to the Plant page's OutputPath.
    void ConvertPlantClick();

    /// "Save as…": ConvertPlantKeepingIds where the save dialog puts the file.
    void SavePlantAsClick();

    /// ConvertPlantTo `outputPath`, with the ids of the earlier import that
    /// "Keep ids from" names when it names one, as `--devices LIST
    /// --reuse-ids PREVIOUS` keeps them. An earlier import that cannot be
    /// read writes nothing and says why in the Plant page's status line.
    void ConvertPlantKeepingIds(const std::string& outputPath);

    /// Converts every row of the Plant page into one import file at
    /// `outputPath`, byte for byte what `zorvan-convert --devices` writes for
    /// a list of those rows, identifiers from the window's id source and,
    /// when `keptIds` is not null, the ids of an earlier import (then a file
    /// there already is written over only once the user confirms what the
    /// SCADA will see change). All or nothing: rows that fail are marked in
    /// the table and nothing is written. The file written is shown in the
    /// memo, and the Plant page's status line and the one above the memo say
    /// what was written and how it kept ids; why nothing was, the Plant
    /// page's alone.
    void ConvertPlantTo(const std::string& outputPath, IdReuse* keptIds = nullptr);

    /// The Plant page's rows and what checking them found.
    const PlantModel& Plant() const;

    /// Whether a row of the Plant page is being checked.
    bool IsCheckingPlant() const;

    /// Where Convert plant draws fresh identifiers from (random ones at
    /// start); tests put in scripted ones.
    void UseIdSource(std::unique_ptr<IdSource> ids);

protected:
    /// Re-reads the regional number separators when the system's change.
    bool event(QEvent* event) override;

    /// A file dragged onto the window, also over a box or the memo, is taken
    /// as "File to Import" takes a picked one; anything else dragged with
    /// URLs is refused. Other drags (text) go to the boxes as usual.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    /// The memo and the findings take the room a resize gives or takes.
    void resizeEvent(QResizeEvent* event) override;

private:
    /// Checks the export at `exportPath` off the window's thread; nothing
    /// for an empty path. The list shows the findings once they are in.
    void CheckExportAt(const QString& exportPath);

    /// Adds the warnings of the file Convert just wrote to its status line
    /// once the check of `exportPath`, its export, has found them.
    void ShowConvertWarnings(const std::string& exportPath, const CheckReport& report);

    /// Selects tag `tag` in the memo, when the memo holds the import file of
    /// the export whose findings are listed.
    void ShowTagInMemo(std::size_t tag);

    /// Enables Read device and Stop as a read starts or ends.
    void ShowReadingButtons();

    /// Answers a drag or drop event over the window; drops take the file.
    void AnswerDrag(QDropEvent& event);

    /// Runs a click handler; a failure escaping it goes to the exception report.
    void RunHandler(void (TForm1::*handler)());

    /// Shows the exception report for `message`; Abort ends the program at once.
    void ReportFailure(const QString& message);

    /// Says in the line above the memo what the last Convert wrote, or why
    /// it wrote nothing; hidden while there is nothing to say.
    void ShowConvertStatus(const QString& line);

    /// Fills "Keep ids from" with `path` (empty: Convert draws new ids).
    void KeepIdsFrom(const QString& path);

    /// The status line of a written file: `line`, then the ids it kept.
    QString WithKeptIds(const QString& line) const;

    /// Shows a message box titled with the program's title.
    void ShowMessageBox(const QString& text);

    /// The dialogs' starting folder for the Plant page's files.
    QString PlantFolder() const;

    std::unique_ptr<Ui::TForm1> ui;
    WindowDialogs& dialogs_;
    Separators separators_;
    std::unique_ptr<WindowLayout> layout_;
    std::string memoExport_;  ///< the export whose import file the last Convert put in the memo
    QString convertWrote_;    ///< "Wrote NAME: 1 device, N tags" for that export, until its findings add the warnings
    QString convertKept_;     ///< how that file kept the ids of "Keep ids from", as --reuse-ids says it
    QTimer typedPathTimer_;   ///< checks a typed export path once typing stops
    std::unique_ptr<IdSource> ids_;  ///< where Convert plant draws identifiers from
};

/// The title of every box of the window: the running program file's name
/// without folder and extension.
QString ApplicationTitle();

}  // namespace zorvan
