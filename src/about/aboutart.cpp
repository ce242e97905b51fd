/*
 * Supplies the About box's look: a black background, Qt style sheets built from rgb() strings for
 * its labels, an orange outline painted inside a widget, and a pointer cursor from a resource
 * picture.
 */
#include "about/aboutart.h"

#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace {

QString Rgb(int r, int g, int b)
{
    return QStringLiteral("rgb(%1, %2, %3)").arg(r).arg(g).arg(b);
}

} // namespace

namespace AboutArt {

QColor BackgroundColour()
{
    return Qt::black;
}

QString RestingOkStyle()
{
    return QStringLiteral("QLabel { color: %1; background: %2; }"
                          "QLabel:disabled { color: rgb(128, 128, 128); }")
        .arg(Rgb(0, 0, 255), Rgb(255, 255, 192));
}

QString PointedOkStyle()
{
    return QStringLiteral("QLabel { color: palette(window-text); background: %1; }").arg(Rgb(0, 0, 255));
}

QString TitleStyle()
{
    return QStringLiteral("QLabel { color: %1; background: %2; }").arg(Rgb(64, 64, 0), Rgb(255, 0, 0));
}

QString RequirementStyle()
{
    return QStringLiteral("QLabel { color: %1; background: %2; }").arg(Rgb(0, 0, 0), Rgb(255, 255, 255));
}

void PaintOutline(QWidget *shape)
{
    QPainter p(shape);
    constexpr int kLine = 5;
    p.setPen(QPen(QColor(255, 128, 0), kLine, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    // The pen straddles the path, so insetting by half the 5-pixel width keeps the stroke inside:
    // a 100-pixel-wide widget gets a rectangle from 2.5 to 97.5, inked from 0 to 100.
    p.drawRect(QRectF(shape->rect()).adjusted(kLine / 2.0, kLine / 2.0, -kLine / 2.0, -kLine / 2.0));
}

QCursor PointingHand()
{
    // The hot spot, where a click lands, is pixel (12, 1) of the picture rather than its centre.
    return QCursor(QPixmap(QStringLiteral(":/about/pointer.png")), 12, 1);
}

} // namespace AboutArt
