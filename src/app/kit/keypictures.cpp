/*
 * Holds the installed key picture source and draws a label into a key rectangle. KeyPictureOf
 * returns the address of the image the source gives, so that image must outlive whoever draws it.
 * PaintKeyLabel picks the largest font size at which the widest line fits, then stacks the lines
 * upward from a fixed distance above the key's bottom, drawing each line twice for an engraved
 * look.
 */
#include "app/kit/keypictures.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

namespace {

KeyPictureSource s_source = nullptr;

// Condensed, so that "Sol♯" fits a black key; bold enough to read at small
// sizes on ivory and on ebony.
QFont labelFont(qreal pixelSize)
{
    QFont f(QStringLiteral("DejaVu Sans Condensed"));
    f.setStretch(QFont::SemiCondensed);
    f.setBold(true);
    // The size is rounded and kept at least 1 pixel.
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

} // namespace

void SetKeyPictureSource(KeyPictureSource source)
{
    s_source = source;
}

const QImage *KeyPictureOf(int key, bool pressed)
{
    return s_source ? &s_source(key, pressed) : nullptr;
}

void PaintKeyLabel(QPainter &p, const QRectF &key, bool black, const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    const qreal margin = black ? 0.5 : 1.5;
    const qreal width = key.width() - 2 * margin;
    qreal size = black ? 9.0 : 10.0;
    QFont font;
    // Sizes go down from 10 (white) or 9 (black) to 7. If even 7 is too wide, size drops to 6 and
    // the loop ends, but font keeps the 7-pixel face from the last pass; TextDontClip then lets
    // the text overrun the cap.
    for (; size >= 7.0; size -= 1.0) {
        font = labelFont(size);
        const QFontMetricsF metrics(font);
        qreal widest = 0;
        for (const QString &line : lines)
            widest = qMax(widest, metrics.horizontalAdvance(line));
        if (widest <= width)
            break;
    }
    // save and restore leave the caller's font, pen and hints as they were.
    p.save();
    p.setFont(font);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFontMetricsF metrics(font);
    // One pixel less than the font height packs the lines a little closer.
    const qreal lineHeight = metrics.height() - 1;
    const qreal bottom = key.bottom() - (black ? 4.0 : 7.0);
    qreal y = bottom - lineHeight * lines.size();
    for (const QString &line : lines) {
        const QRectF box(key.left() + margin, y, width, lineHeight);
        // Engraved: a faint light edge below on ivory, a dark one on ebony.
        p.setPen(black ? QColor(0, 0, 0, 160) : QColor(255, 255, 255, 200));
        p.drawText(box.translated(0, 0.6), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextDontClip, line);
        p.setPen(black ? QColor(232, 222, 196) : QColor(72, 50, 34));
        p.drawText(box, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextDontClip, line);
        y += lineHeight;
    }
    p.restore();
}
