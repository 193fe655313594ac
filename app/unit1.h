#pragma once

#include <memory>
#include <string>

#include <QWidget>

#include "background_check.h"
#include "conversion/separators.h"
#include "findings_model.h"
#include "open_dialog.h"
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
/// "File to Import" and "Convert" buttons, the logo, and under them the
/// tabs "Import File" (the memo with the last import file's text) and
/// "Findings" (what checking the export found). Its controls come from the
/// stored layout unit1.ui and keep the names given there.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    /// Builds the window from its stored layout; `dialogs` shows its boxes and
    /// must outlive the window.
    explicit TForm1(WindowDialogs& dialogs, QWidget* parent = nullptr);
    ~TForm1() override;

    /// "Convert": converts the export named in Edit1 into the file named in
    /// Edit4 (named first when empty), then checks that export again.
    /// Throws what the conversion does not catch.
    void Button4Click();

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
    const FindingsModel& Findings() const { return findings_; }

    /// Whether a check asked for has not listed its findings yet.
    bool IsChecking() const { return check_.IsBusy(); }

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

    /// Lists `findings`, taking them over, and shows their count in the tab's caption.
    void ShowFindings(ExportFindings& findings);

    /// Shows the caption of the findings' tab and the line above the list.
    void ShowFindingsState();

    /// Selects the tag of the variable the finding at `index` names in the
    /// memo, when the memo holds the import file of the export checked.
    void ShowTagOfFinding(const QModelIndex& index);

    /// Answers a drag or drop event over the window; drops take the file.
    void AnswerDrag(QDropEvent& event);

    /// Runs a click handler; a failure escaping it goes to the exception report.
    void RunHandler(void (TForm1::*handler)());

    /// Shows the exception report for `message`; Abort ends the program at once.
    void ReportFailure(const QString& message);

    /// Shows a message box titled with the program's title.
    void ShowMessageBox(const QString& text);

    std::unique_ptr<Ui::TForm1> ui;
    WindowDialogs& dialogs_;
    Separators separators_;
    std::unique_ptr<WindowLayout> layout_;
    FindingsModel findings_;
    BackgroundCheck check_;
    std::string checkedExport_;  ///< the export whose findings are listed
    std::string memoExport_;     ///< the export whose import file the last Convert put in the memo
};

/// The title of every box of the window: the running program file's name
/// without folder and extension.
QString ApplicationTitle();

}  // namespace zorvan
