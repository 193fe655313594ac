// The window's logo, shrunk to fit its panel and never enlarged.
#include "logo_view.h"

#include <cmath>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

namespace zorvan {

namespace {

/// Screen readers hear the logo as a picture ("image"), not as a bare panel.
QAccessibleInterface* LogoAccessible(const QString& className, QObject* object) {
    // Qt asks every installed factory about each accessible object; this one answers only for
    // LogoView widgets and returns null for any other class or non-widget object, leaving those to
    // other factories.
    if (className != QLatin1String(LogoView::staticMetaObject.className()) || !object->isWidgetType()) return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
}

}  // namespace

// Example: a 400×200 picture in a 100×100 area is too wide, so it becomes 100×(200·100/400) =
// 100×50; 50 fits the height, so it stays, at ((100−100)/2, (100−50)/2) = (0, 25). When the
// width-fitted height still overflows, it is fitted by height instead.
QRect FitPicture(QSize picture, QSize area) {
    QSize drawn = picture;
    if (picture.width() > area.width() || picture.height() > area.height()) {
        drawn = QSize(area.width(), picture.height() * area.width() / picture.width());
        if (drawn.height() > area.height()) {
            drawn = QSize(picture.width() * area.height() / picture.height(), area.height());
        }
    }
    return QRect(QPoint((area.width() - drawn.width()) / 2, (area.height() - drawn.height()) / 2), drawn);
}

LogoView::LogoView(QWidget* parent) : QWidget(parent), picture_(QStringLiteral(":/assets/logo.png")) {
    // A function-local static, so the factory is installed once per process however many LogoViews
    // are made; the comma operator only yields a value to initialise it with.
    static const bool accessibleAsPicture = (QAccessible::installFactory(&LogoAccessible), true);
    (void)accessibleAsPicture;
}

QSize LogoView::DeviceArea() const {
    // Rounded, not truncated: 150×80 logical pixels at 1.25 give 187.5×100, so 188×100.
    const qreal ratio = devicePixelRatioF();
    return QSize(static_cast<int>(std::lround(width() * ratio)), static_cast<int>(std::lround(height() * ratio)));
}

QRect LogoView::DrawnRect() const {
    // A picture that failed to load gives an empty rect, which makes paintEvent draw nothing.
    if (picture_.isNull()) {
        return {};
    }
    return FitPicture(picture_.size(), DeviceArea());
}

const QPixmap& LogoView::ShrunkPicture(QSize size, qreal ratio) {
    // Rescaling runs only on a new drawn size or screen ratio; repeated paints reuse the cached
    // pixmap.
    if (shrunk_.size() != size || shrunk_.devicePixelRatio() != ratio) {
        // IgnoreAspectRatio because FitPicture already chose the size; at full size the pixels are
        // taken unscaled.
        shrunk_ = QPixmap::fromImage(size == picture_.size()
                                         ? picture_
                                         : picture_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        shrunk_.setDevicePixelRatio(ratio);
    }
    return shrunk_;
}

void LogoView::paintEvent(QPaintEvent* /*event*/) {
    const QRect target = DrawnRect();
    if (target.isEmpty()) {
        return;
    }
    // Drawn one picture pixel to one device pixel, so the shrinking is the smooth one above.
    const qreal ratio = devicePixelRatioF();
    QPainter painter(this);
    // The target is in device pixels, while the painter places in logical ones, hence the division
    // by the ratio.
    painter.drawPixmap(QPointF(target.x() / ratio, target.y() / ratio), ShrunkPicture(target.size(), ratio));
}

}  // namespace zorvan
