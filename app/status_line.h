// A status line that keeps its height: a long text is cut, and stays whole in its tooltip and for screen readers.
#pragma once

#include <QLabel>
#include <QString>

namespace zorvan {

/// A label of at most MaxLines() lines, each cut at the label's width with
/// "…"; lines beyond the last shown are summed up in it. text() is always
/// the whole text, and so are the tooltip (while anything is cut) and the
/// accessible description, so that what is cut can still be read whole.
class StatusLine final : public QLabel {
    Q_OBJECT
public:
    explicit StatusLine(QWidget* parent = nullptr);

    /// Shows `text`, its lines split at '\n'.
    void Say(const QString& text);

    /// The most lines shown (1 to 9; 2 unless set).
    int MaxLines() const { return maxLines_; }
    void SetMaxLines(int lines);

    /// Whether the text shown is cut at the current width.
    bool IsCut() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    /// The lines as shown at `width`.
    QStringList Shown(int width) const;
    void UpdateToolTip();

    int maxLines_ = 2;
};

}  // namespace zorvan
