// The "Findings" page: what checking the export found, with a summary line.
#pragma once

#include <cstddef>
#include <string>

#include <QIcon>
#include <QString>
#include <QWidget>

#include "background_check.h"
#include "conversion/separators.h"
#include "findings_model.h"

class QLabel;
class QListView;

namespace zorvan {

/// The "Findings" page: what checking the export found, checked off the
/// window's thread, with a line that names the file checked and the counts.
/// Its controls come from the window's stored layout (Attach).
class FindingsPage final : public QWidget {
    Q_OBJECT
public:
    explicit FindingsPage(QWidget* parent = nullptr);

    /// Takes the page's controls: the summary line and the list of findings.
    void Attach(QLabel& summary, QListView& list);

    /// Checks the export at `exportPath`, abandoning a check in progress;
    /// an empty path clears the list.
    void Check(const std::string& exportPath, const Separators& separators);

    /// Lists `findings`, found by a check elsewhere (a row of the Plant
    /// page), abandoning a check in progress.
    void Show(const ExportFindings& findings);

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
    QLabel* summary_ = nullptr;
    QListView* list_ = nullptr;
};

}  // namespace zorvan
