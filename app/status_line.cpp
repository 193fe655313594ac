// A status line of a few lines, cut at its width, the whole text kept.
#include "status_line.h"

#include <algorithm>

#include <QPainter>
#include <QResizeEvent>
#include <QStyle>

namespace zorvan {

StatusLine::StatusLine(QWidget* parent) : QLabel(parent) {
    // No wrapping and an Ignored horizontal policy keep a long text from widening the layout; the
    // height is fixed by sizeHint.
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void StatusLine::Say(const QString& text) {
    setText(text);
    setAccessibleDescription(text);
    UpdateToolTip();
    // updateGeometry is needed because the number of lines, and with it the height, may change
    // with the text.
    updateGeometry();
    update();
}

void StatusLine::SetMaxLines(int lines) {
    // Out-of-range counts are pulled in: 0 gives 1 and 12 gives 9.
    maxLines_ = std::clamp(lines, 1, 9);
    updateGeometry();
}

QStringList StatusLine::Shown(int width) const {
    const QStringList lines = text().split(QLatin1Char('\n'));
    const QFontMetrics metrics = fontMetrics();
    QStringList shown;
    const int count = static_cast<int>(lines.size());
    const int kept = std::min(count, maxLines_);
    for (int i = 0; i < kept; ++i) {
        QString line = lines[i];
        // With five lines and two kept, the second shown line gets " (3 more lines)" before it is
        // elided, so the note itself can be cut at a narrow width.
        if (i == kept - 1 && count > kept) {
            line += QStringLiteral(" (%1 more lines)").arg(count - kept);
        }
        shown << metrics.elidedText(line, Qt::ElideRight, width);
    }
    return shown;
}

bool StatusLine::IsCut() const {
    const QStringList lines = text().split(QLatin1Char('\n'));
    if (lines.size() > maxLines_) return true;
    // The width is the same area paintEvent draws in: the contents rectangle less the margin on
    // both sides.
    const int width = contentsRect().width() - 2 * margin();
    const QFontMetrics metrics = fontMetrics();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const QString& line) { return metrics.horizontalAdvance(line) > width; });
}

void StatusLine::UpdateToolTip() { setToolTip(IsCut() ? text() : QString()); }

QSize StatusLine::sizeHint() const {
    // An empty text still takes one line's height; the width hint follows the first line only.
    const int lines = text().isEmpty() ? 1 : std::min(static_cast<int>(text().count(QLatin1Char('\n'))) + 1, maxLines_);
    const QMargins margins = contentsMargins();
    return {fontMetrics().horizontalAdvance(text().section(QLatin1Char('\n'), 0, 0)) + 2 * margin() + margins.left() +
                margins.right(),
            lines * fontMetrics().lineSpacing() + 2 * margin() + margins.top() + margins.bottom()};
}

// A zero minimum width lets the line shrink to any width, cutting its text.
QSize StatusLine::minimumSizeHint() const { return {0, sizeHint().height()}; }

void StatusLine::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QStringList shown = Shown(area.width());
    const int spacing = fontMetrics().lineSpacing();
    for (int i = 0; i < shown.size(); ++i) {
        const QRect line(area.left(), area.top() + i * spacing, area.width(), spacing);
        style()->drawItemText(&painter, line, static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter), palette(),
                              isEnabled(), shown[i], foregroundRole());
    }
}

void StatusLine::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    // A new width changes what is cut, so whether the tooltip holds the whole text is decided
    // again.
    UpdateToolTip();
}

}  // namespace zorvan
