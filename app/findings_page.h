// The "Findings" page: what checking the export found, with a summary line.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <QIcon>
#include <QString>
#include <QWidget>

#include "background_check.h"
#include "conversion/separators.h"
#include "findings_model.h"

namespace Ui {
class FindingsPage;
}

namespace zorvan {

/// The "Findings" page: what checking the export found, checked off the
/// window's thread, with a line that names the file checked and the counts.
/// Its controls come from its own stored layout, findings_page.ui.
class FindingsPage final : public QWidget {
    Q_OBJECT
public:
    explicit FindingsPage(QWidget* parent = nullptr);
    ~FindingsPage() override;

    /// Checks the export at `exportPath`, abandoning a check in progress;
    /// an empty path clears the list.
    void Check(const std::string& exportPath, const Separators& separators);

    /// Lists `findings`, found by a check elsewhere (a row of the Plant
    /// page), abandoning a check in progress.
    void Show(const ExportFindings& findings);

    /// Lines the last Convert of `exportPath` has to say about it (the
    /// corrected tags), listed as warnings after its check's findings,
    /// until a Convert says otherwise.
    void SetConvertNotes(const std::string& exportPath, std::vector<std::string> lines);

    /// The findings listed.
    const FindingsModel& Findings() const { return findings_; }

    /// Whether a check asked for has not listed its findings yet.
    bool IsChecking() const { return check_.IsBusy(); }

    /// The export whose findings are listed, or being checked.
    const std::string& CheckedExport() const { return checkedExport_; }

signals:
    /// The caption of the page's tab, "&Findings (N)", and its icon (the
    /// worst severity's; none without findings).
    void CaptionChanged(const QString& caption, const QIcon& icon);
    /// The findings of `exportPath` are listed.
    void Listed(const std::string& exportPath, const zorvan::CheckReport& report);
    /// A finding was activated (Enter, a double click): the place among the
    /// import file's tags of the tag its variable makes.
    void TagActivated(std::size_t tag);

private:
    void ShowFindings(ExportFindings& findings);
    void ShowState();

    FindingsModel findings_;
    BackgroundCheck check_;
    std::string checkedExport_;
    std::string notesExport_;         ///< the export the notes are of
    std::vector<std::string> notes_;  ///< SetConvertNotes
    std::unique_ptr<Ui::FindingsPage> ui_;
};

}  // namespace zorvan
