// The "Findings" page: what checking the export found, with a summary line.
#include "findings_page.h"

#include <utility>

#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QStyle>

namespace zorvan {

FindingsPage::FindingsPage(QWidget* parent) : QWidget(parent) {
    connect(&check_, &BackgroundCheck::Finished, this, &FindingsPage::ShowFindings);
}

void FindingsPage::Attach(QLabel& summary, QListView& list) {
    summary_ = &summary;
    list_ = &list;
    list_->setModel(&findings_);
    // Tab moves on from the list as from every other control; the arrows move within it.
    list_->setTabKeyNavigation(false);
    // Enter, and a double click, activate a finding.
    connect(list_, &QListView::activated, this, [this](const QModelIndex& index) {
        if (const auto tag = findings_.TagOfRow(index.row())) emit TagActivated(*tag);
    });
    ShowState();
}

void FindingsPage::Check(const std::string& exportPath, const Separators& separators) {
    findings_.Clear();
    checkedExport_ = exportPath;
    if (exportPath.empty()) {
        check_.Cancel();
    } else {
        check_.Start(checkedExport_, separators);
    }
    ShowState();
}

void FindingsPage::Show(const ExportFindings& findings) {
    check_.Cancel();
    checkedExport_ = findings.exportPath;
    ExportFindings copy = findings;
    ShowFindings(copy);
}

void FindingsPage::ShowFindings(ExportFindings& findings) {
    emit Listed(findings.exportPath, findings.report);
    findings_.SetReport(std::move(findings.report), std::move(findings.tagOfVariable));
    ShowState();
}

void FindingsPage::ShowState() {
    QString caption = QStringLiteral("&Findings");
    QIcon icon;
    QString summary;
    const QString fileName = QFileInfo(QString::fromStdString(checkedExport_)).fileName();
    if (check_.IsBusy()) {
        summary = QStringLiteral("Checking %1\u2026").arg(fileName);
    } else if (findings_.HasReport()) {
        const CheckReport& report = findings_.Report();
        caption += QStringLiteral(" (%1)").arg(report.findings.size());
        // Which file the findings are of: a typed path may name another than the last one picked.
        summary =
            fileName + QStringLiteral(": ") +
            (report.findings.empty() ? QStringLiteral("No findings") : QString::fromStdString(CountsLine(report)));
        if (report.Errors() > 0) {
            icon = style()->standardIcon(QStyle::SP_MessageBoxCritical);
        } else if (report.Warnings() > 0) {
            icon = style()->standardIcon(QStyle::SP_MessageBoxWarning);
        }
    }
    if (summary_ != nullptr) summary_->setText(summary);
    emit CaptionChanged(caption, icon);
}

}  // namespace zorvan
