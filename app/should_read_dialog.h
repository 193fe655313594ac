// "It should read…": the dialog beside the window and its table of candidates.
#pragma once

#include <memory>
#include <vector>

#include <QAbstractTableModel>
#include <QDialog>

#include "should_read_session.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace zorvan {

/// The candidates of a search, one row each: Type, Register, Gives, Follows
/// ("yes", or "no since pass N" once it stops giving the value) and Changes.
class CandidatesModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    /// Shows `candidates` as they stand.
    void Show(const std::vector<TrackedCandidate>& candidates);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<TrackedCandidate> candidates_;
};

/// "It should read…": the engineer types the value the field shows, the
/// dialog lists the settings that give it, best first, following them pass
/// after pass, and "Use this setting" records the one picked. It never
/// waits for the device: the session reads off the window's thread.
class ShouldReadDialog final : public QDialog {
    Q_OBJECT
public:
    explicit ShouldReadDialog(std::unique_ptr<ShouldReadSession> session, QWidget* parent = nullptr);
    ~ShouldReadDialog() override;

    ShouldReadSession& Session() { return *session_; }

private:
    void Search();
    void ShowSession();
    void UseSelected();

    std::unique_ptr<ShouldReadSession> session_;
    CandidatesModel candidates_;
    QLineEdit* value_ = nullptr;
    QLabel* state_ = nullptr;
    QTableView* table_ = nullptr;
    QPushButton* use_ = nullptr;
    QLabel* picked_ = nullptr;
};

}  // namespace zorvan
