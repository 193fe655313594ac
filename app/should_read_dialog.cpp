// "It should read…": the dialog beside the window and its table of candidates.
#include "should_read_dialog.h"

#include <QColor>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace zorvan {
namespace {

// Column order of the candidates table; kColumns counts the columns and also bounds the header
// names in headerData, so a new column needs its name added to kNames in the same place.
enum Column { kType, kRegister, kGives, kFollows, kChanges, kColumns };

// Joins a candidate's changes with "; ", so {"swap words", "scale 10"} gives "swap words; scale
// 10"; with no changes it says the export's own setting is kept.
QString Joined(const std::vector<std::string>& parts) {
    QStringList texts;
    for (const auto& part : parts) texts << QString::fromStdString(part);
    return texts.isEmpty() ? QStringLiteral("as the export has it") : texts.join(QStringLiteral("; "));
}

}  // namespace

// Replaces every row inside a model reset, which drops the view's selection; ShowSession puts it
// back by row number afterwards.
void CandidatesModel::Show(const std::vector<TrackedCandidate>& candidates) {
    beginResetModel();
    candidates_ = candidates;
    endResetModel();
}

// A flat table: only the invisible root has rows, and any valid parent has none.
int CandidatesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(candidates_.size());
}

int CandidatesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant CandidatesModel::data(const QModelIndex& index, int role) const {
    // Rows past the end give an empty value instead of indexing past candidates_.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const TrackedCandidate& tracked = candidates_[static_cast<std::size_t>(index.row())];
    const ValueCandidate& candidate = tracked.candidate;
    // The tooltip shows the same text as the cell, so a cut-off cell can still be read in full by
    // hovering.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
            case kType: return QString::fromStdString(candidate.type);
            case kRegister: {
                QString label = QString::fromStdString(RegisterLabel(candidate.kind, candidate.address));
                // A candidate that names a bit gets it appended, as in "... bit 3".
                if (candidate.bit) label += QStringLiteral(" bit %1").arg(*candidate.bit);
                return label;
            }
            case kGives:
                // An empty value means the candidate has no reading yet.
                return tracked.value.empty() ? QStringLiteral("(not read)") : QString::fromStdString(tracked.value);
            case kFollows:
                // A candidate that stopped matching names the pass where it stopped, or pass 0
                // when none was recorded.
                return tracked.matches ? QStringLiteral("yes")
                                       : QStringLiteral("no, since pass %1").arg(tracked.stoppedAtPass.value_or(0));
            case kChanges: return Joined(candidate.changes);
            default: return {};
        }
    }
    // Rows that no longer follow the field are greyed; every other role is left to the view's
    // defaults.
    if (role == Qt::ForegroundRole && !tracked.matches) return QColor(Qt::gray);
    return {};
}

QVariant CandidatesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only the column headers have text, since the vertical header is hidden.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const kNames[] = {"Type", "Register", "Gives", "Follows", "Changes"};
    return section >= 0 && section < kColumns ? QString::fromLatin1(kNames[section]) : QVariant();
}

// The dialog owns the session. The session's Updated signal redraws the table through ShowSession
// after each search or pass.
ShouldReadDialog::ShouldReadDialog(std::unique_ptr<ShouldReadSession> session, QWidget* parent)
    : QDialog(parent), session_(std::move(session)) {
    setObjectName(QStringLiteral("ShouldReadDialog"));
    const ScadaTag& tag = session_->Tag();
    // A tag or device without a name shows as empty text in the title and the line about it.
    const QString name = QString::fromStdString(tag.identity.name.value_or(""));
    setWindowTitle(QStringLiteral("It should read\u2026 %1").arg(name));
    auto* layout = new QVBoxLayout(this);
    auto* about = new QLabel(
        QStringLiteral("\"%1\" of \"%2\": %3 at %4.")
            .arg(name, QString::fromStdString(session_->Device().name.value_or("")),
                 QString::fromStdString(tag.type.value_or("(no type)")), QString::fromStdString(TagRegisterLabel(tag))),
        this);
    about->setWordWrap(true);
    layout->addWidget(about);

    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("The &field shows:"), this);
    value_ = new QLineEdit(this);
    value_->setObjectName(QStringLiteral("FieldValue"));
    value_->setAccessibleName(QStringLiteral("The field shows"));
    label->setBuddy(value_);
    auto* search = new QPushButton(QStringLiteral("&Search"), this);
    search->setObjectName(QStringLiteral("SearchButton"));
    search->setDefault(true);
    row->addWidget(label);
    row->addWidget(value_, 1);
    row->addWidget(search);
    layout->addLayout(row);

    state_ =
        new QLabel(QStringLiteral("Type the value the field shows, as a number or on/off, and press Search."), this);
    state_->setObjectName(QStringLiteral("SearchState"));
    state_->setWordWrap(true);
    state_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(state_);

    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("Candidates"));
    table_->setAccessibleName(QStringLiteral("Settings that give the value"));
    table_->setModel(&candidates_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->setVisible(false);
    // Tab leaves the table for the next control instead of moving from cell to cell.
    table_->setTabKeyNavigation(false);
    layout->addWidget(table_, 1);

    picked_ = new QLabel(this);
    picked_->setObjectName(QStringLiteral("PickState"));
    picked_->setWordWrap(true);
    layout->addWidget(picked_);

    auto* buttons = new QDialogButtonBox(this);
    use_ = buttons->addButton(QStringLiteral("&Use this setting"), QDialogButtonBox::ActionRole);
    use_->setObjectName(QStringLiteral("UseButton"));
    // Use stays disabled until a row is selected; the selectionChanged handler keeps it in step
    // with the selection.
    use_->setEnabled(false);
    buttons->addButton(QDialogButtonBox::Close);
    layout->addWidget(buttons);
    resize(720, 360);

    connect(search, &QPushButton::clicked, this, &ShouldReadDialog::Search);
    connect(value_, &QLineEdit::returnPressed, this, &ShouldReadDialog::Search);
    connect(use_, &QPushButton::clicked, this, &ShouldReadDialog::UseSelected);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    connect(session_.get(), &ShouldReadSession::Updated, this, &ShouldReadDialog::ShowSession);
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { use_->setEnabled(table_->selectionModel()->hasSelection()); });
}

ShouldReadDialog::~ShouldReadDialog() = default;

void ShouldReadDialog::Search() {
    // Clears the message of an earlier pick. The typed text goes to the session unparsed, and the
    // results arrive later through Updated.
    picked_->clear();
    session_->Expect(value_->text());
}

void ShouldReadDialog::ShowSession() {
    // The selection stays on its setting: rows keep their place pass after pass.
    const QModelIndexList selected = table_->selectionModel()->selectedRows();
    // -1 stands for no row selected.
    const int selectedRow = selected.isEmpty() ? -1 : selected.front().row();
    const CandidateTracker* tracker = session_->Tracker();
    // Before any search there is no tracker, so the table is emptied.
    candidates_.Show(tracker != nullptr ? tracker->Candidates() : std::vector<TrackedCandidate>{});
    // The old row is selected again only if it still exists after the reset.
    if (selectedRow >= 0 && selectedRow < candidates_.rowCount()) table_->selectRow(selectedRow);
    // Short columns fit their texts; the changes wrap in the last, so that none is cut.
    for (int column = 0; column < candidates_.columnCount() - 1; ++column) table_->resizeColumnToContents(column);
    table_->resizeRowsToContents();
    // Set here as well as in the selection handler, because the reset and reselection above may
    // leave the button out of step.
    use_->setEnabled(table_->selectionModel()->hasSelection());
    state_->setText(session_->State());
    state_->setAccessibleDescription(session_->State());
}

void ShouldReadDialog::UseSelected() {
    const QModelIndexList selected = table_->selectionModel()->selectedRows();
    if (selected.isEmpty()) return;
    // Rows are shown in the tracker's order, so the row number is the candidate's index for Pick;
    // the session's reply is shown below the table and also given to screen readers.
    const QString said = session_->Pick(static_cast<std::size_t>(selected.front().row()));
    picked_->setText(said);
    picked_->setAccessibleDescription(said);
}

}  // namespace zorvan
