// The window's logo, shrunk to fit its panel and never enlarged.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QWidget>

namespace zorvan {

/// Where a picture of `picture` pixels is drawn in an area of `area` pixels:
/// shrunk to fit when larger than the area in either direction, keeping its
/// aspect ratio by integer division, never enlarged, and centred (again by
/// integer division).
QRect FitPicture(QSize picture, QSize area);

/// The logo: a picture decoded once when the widget is created and drawn by
/// `FitPicture` in device pixels, shrunk smoothly (by averaging).
class LogoView : public QWidget {
    Q_OBJECT
public:
    explicit LogoView(QWidget* parent = nullptr);

    /// The decoded picture.
    const QImage& Picture() const { return picture_; }

    /// The widget's area in device pixels.
    QSize DeviceArea() const;

    /// Where the picture is drawn, in device pixels of the widget.
    QRect DrawnRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QPixmap& ShrunkPicture(QSize size, qreal ratio);

    QImage picture_;
    QPixmap shrunk_;  // the picture at its last drawn size and ratio, redone only when they change
};

}  // namespace zorvan
