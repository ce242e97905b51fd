/*
 * Paints the backgrounds of the Instrument and Volume dialogs and supplies the Qt style sheets for
 * their lists, buttons, bars and captions. Each panel function takes a logical size and a device
 * pixel ratio and returns a fresh pixmap; the dialogs hand these functions to PaintPanel from
 * their paint events. PaintVolumePlate instead paints straight onto the plate widget, drawing a
 * dark window at each rectangle the caller passes in the plate's own coordinates. The style
 * functions return fixed strings, and no function keeps state between calls.
 */
#include "midi/midiart.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QWidget>

namespace MidiArt {

// Black piano lacquer with a soft sheen, a gold pinstripe and the maker's
// name inlaid below the lists, as on a grand piano's fallboard.
QPixmap InstrumentPanel(QSize size, qreal dpr)
{
    // The pixmap holds size times dpr device pixels, and setting its ratio lets the painter keep
    // working in logical units: a 200 by 150 size at dpr 2 gives a 400 by 300 pixmap that is still
    // drawn as 200 by 150.
    QPixmap pm(size * dpr);
    pm.setDevicePixelRatio(dpr);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width();
    const qreal h = size.height();

    QLinearGradient base(0, 0, 0, h);
    base.setColorAt(0, QColor(34, 32, 38));
    base.setColorAt(0.35, QColor(16, 15, 19));
    base.setColorAt(1, QColor(6, 6, 8));
    // A new QPixmap's contents are undefined, so this opaque fill must cover the whole area before
    // anything translucent is drawn over it.
    p.fillRect(QRectF(0, 0, w, h), base);

    // The sheen: a broad, faint diagonal reflection across the lacquer.
    QLinearGradient sheen(0, 0, w, h);
    sheen.setColorAt(0.0, QColor(255, 255, 255, 0));
    sheen.setColorAt(0.30, QColor(255, 255, 255, 0));
    // At its brightest the sheen has an alpha of only 20 out of 255; the stops from 0 to 0.30 and
    // from 0.62 to 1 are fully transparent and leave the lacquer untouched.
    sheen.setColorAt(0.42, QColor(255, 255, 255, 20));
    sheen.setColorAt(0.50, QColor(255, 255, 255, 8));
    sheen.setColorAt(0.62, QColor(255, 255, 255, 0));
    sheen.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.fillRect(QRectF(0, 0, w, h), sheen);

    const QColor goldLight(236, 204, 128);
    const QColor gold(198, 156, 72);
    const QColor goldDark(120, 88, 34);

    // Edge: a dark rim, then the pinstripe.
    p.setPen(QPen(QColor(70, 66, 74), 1));
    p.setBrush(Qt::NoBrush);
    // Half-pixel offsets put the one-pixel pen on pixel centres, so the antialiased rim covers one
    // row of pixels instead of blurring across two.
    p.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
    QLinearGradient stripe(0, 0, w, h);
    stripe.setColorAt(0, goldLight);
    stripe.setColorAt(0.5, gold);
    stripe.setColorAt(1, goldDark);
    p.setPen(QPen(QBrush(stripe), 1.2));
    // The 2.5 inset keeps the pinstripe just inside the rim drawn above.
    p.drawRoundedRect(QRectF(2.5, 2.5, w - 5, h - 5), 4, 4);

    // A gold rule between the captions and the lists, fading at its ends.
    QLinearGradient rule(8, 0, w - 8, 0);
    rule.setColorAt(0, QColor(198, 156, 72, 0));
    rule.setColorAt(0.12, QColor(214, 172, 88, 230));
    rule.setColorAt(0.88, QColor(214, 172, 88, 230));
    rule.setColorAt(1, QColor(198, 156, 72, 0));
    p.setPen(QPen(QBrush(rule), 1));
    // The rule's height is fixed in logical pixels rather than scaled with h, and its gradient
    // spans x 8 to w minus 8, so the fades fall exactly at the line's ends.
    p.drawLine(QPointF(8, 28.5), QPointF(w - 8, 28.5));

    // The inlaid name: a dark cut beneath, gold above.
    QFont f;
    f.setFamilies({QStringLiteral("URW Gothic"), QStringLiteral("Routed Gothic Wide"), QStringLiteral("DejaVu Sans")});
    f.setPixelSize(10);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 3.2);
    p.setFont(f);
    // The text box is anchored to the bottom edge: it starts 24 logical pixels above it and is 14
    // tall, leaving a 10-pixel margin at any height.
    const QRectF plate(12, h - 24, 140, 14);
    p.setPen(QColor(0, 0, 0, 220));
    // The near-black copy drawn one pixel lower shows only beneath the gold copy drawn over it,
    // which gives each letter its cut edge.
    p.drawText(plate.translated(0, 1), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("ONDAVEL"));
    QLinearGradient letters(0, plate.top(), 0, plate.bottom());
    letters.setColorAt(0, goldLight);
    letters.setColorAt(1, goldDark);
    p.setPen(QPen(QBrush(letters), 1));
    p.drawText(plate, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("ONDAVEL"));
    return pm;
}

QString InstrumentStyle()
{
    // The add-line and sub-line rules set a height of 0, removing the arrow buttons, so the
    // 9-pixel scroll bar has only its track and handle.
    return QStringLiteral(
        "QListWidget {"
        "  background: rgb(192, 192, 255); color: black;"
        "  border: 1px solid #07070a; outline: 0;"
        "  selection-background-color: #24246e; selection-color: white; }"
        "QListWidget::item { padding: 0px 2px; border: 0px; }"
        "QListWidget::item:selected { background: #24246e; color: white; }"
        "QScrollBar:vertical { width: 9px; margin: 0px; background: #aeaee8; border-left: 1px solid #8c8cd0; }"
        "QScrollBar::handle:vertical { background: #3a3a8a; min-height: 14px; border-radius: 3px; margin: 1px; }"
        "QScrollBar::handle:vertical:hover { background: #4c4cb0; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; border: 0px; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"
        "QPushButton {"
        "  color: #1a1408; border: 1px solid #8a6a2a; border-radius: 3px; padding: 0px;"
        "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fffdf4, stop:1 #e4dcc4); }"
        "QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #efe8d2); }"
        "QPushButton:pressed { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #d8cfb4, stop:1 #f4efe0); }"
        "QPushButton:default, QPushButton:focus { border: 1px solid #ecc880; }");
}

QString InstrumentCaptionStyle()
{
    return QStringLiteral("color: white; background: transparent;");
}

// Brushed aluminium with a bevelled edge, four screws and a speaker grille:
// the face plate of a small desk synthesizer.
QPixmap VolumePanel(QSize size, qreal dpr)
{
    QPixmap pm(size * dpr);
    pm.setDevicePixelRatio(dpr);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Unlike InstrumentPanel these are ints, so the base fill uses an integer rectangle.
    const int w = size.width();
    const int h = size.height();

    QLinearGradient base(0, 0, 0, h);
    base.setColorAt(0, QColor(226, 228, 232));
    base.setColorAt(0.45, QColor(204, 207, 212));
    base.setColorAt(1, QColor(182, 186, 193));
    p.fillRect(QRect(0, 0, w, h), base);

    // The brushing: fine horizontal streaks, lighter and darker, always the same.
    QRandomGenerator rng(0x0d4e);
    // Step is one device pixel in logical units: at dpr 2 it is 0.5, so every row of device pixels
    // gets its own streaks, each centred on its row at y plus step/2.
    const qreal step = 1.0 / dpr;
    for (qreal y = 0; y < h; y += step) {
        // bounded(n) returns 0 to n minus 1, so each row starts 0 to 39 pixels left of the edge,
        // and streaks do not all begin in a column at x 0.
        qreal x = -rng.bounded(40);
        while (x < w) {
            // Each streak is 8 to 67 pixels long with an alpha of 10 to 35, and is followed by a
            // gap of 0 to 11.
            const qreal len = 8 + rng.bounded(60);
            const bool light = rng.bounded(2) == 0;
            const int alpha = 10 + rng.bounded(26);
            p.setPen(QPen(light ? QColor(255, 255, 255, alpha) : QColor(60, 64, 72, alpha), step));
            p.drawLine(QPointF(x, y + step / 2), QPointF(x + len, y + step / 2));
            x += len + rng.bounded(12);
        }
    }

    // Bevel: light from the top left.
    p.setPen(QPen(QColor(255, 255, 255, 200), 1));
    p.drawLine(QPointF(0.5, 0.5), QPointF(w - 1, 0.5));
    p.drawLine(QPointF(0.5, 0.5), QPointF(0.5, h - 1));
    p.setPen(QPen(QColor(90, 94, 102), 1));
    p.drawLine(QPointF(0.5, h - 0.5), QPointF(w - 0.5, h - 0.5));
    p.drawLine(QPointF(w - 0.5, 0.5), QPointF(w - 0.5, h - 0.5));
    p.setPen(QPen(QColor(120, 124, 132, 140), 1));
    p.drawRect(QRectF(2.5, 2.5, w - 5, h - 5));

    // Speaker grille in the free corner beside the title.
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 13; ++col) {
            // Odd rows shift by half the 5-pixel pitch, which staggers the holes; the grid is
            // fixed, spanning x 146 to 208.5 and y 13 to 28, whatever the width.
            const QPointF c(146.0 + col * 5 + (row % 2) * 2.5, 13.0 + row * 5);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, 150));
            // The lighter dot, offset down and to the right and drawn first, shows only as a rim
            // below the dark hole painted over it.
            p.drawEllipse(c + QPointF(0.4, 0.5), 1.5, 1.5);
            p.setBrush(QColor(34, 36, 42));
            p.drawEllipse(c, 1.35, 1.35);
        }
    }

    // Screws, slots turned every which way as a fitter leaves them.
    const QPointF screws[] = {{6, 6}, {w - 6.0, 6}, {6, h - 6.0}, {w - 6.0, h - 6.0}};
    const qreal slotAngle[] = {20, 75, 130, 160};
    for (int i = 0; i < 4; ++i) {
        const QPointF c = screws[i];
        // The highlight is shifted up and left to match the bevel's light from the top left.
        QRadialGradient head(c - QPointF(0.8, 0.8), 3.2);
        head.setColorAt(0, QColor(250, 250, 252));
        head.setColorAt(1, QColor(140, 144, 152));
        p.setPen(QPen(QColor(96, 100, 108), 0.6));
        p.setBrush(head);
        p.drawEllipse(c, 2.6, 2.6);
        // save and restore confine the translation and rotation to this one slot.
        p.save();
        p.translate(c);
        p.rotate(slotAngle[i]);
        p.setPen(QPen(QColor(70, 74, 82), 0.8));
        p.drawLine(QPointF(-1.9, 0), QPointF(1.9, 0));
        p.restore();
    }
    return pm;
}

QString VolumeStyle()
{
    return QStringLiteral(
        "QPushButton {"
        "  color: #101018; border: 1px solid #4a4e5a; border-radius: 3px; padding: 0px;"
        "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fbfbfd, stop:1 #c6c9d1); }"
        "QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #d6d9e2); }"
        "QPushButton:pressed { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #b4b8c2, stop:1 #e0e2e8); }"
        "QPushButton:default { border: 1px solid #262a8a; }"
        "QPushButton:focus { border: 1px solid #262a8a; }"
        "QProgressBar {"
        "  border: 1px solid #2a2a58; border-radius: 2px;"
        "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #10101c, stop:1 #2a2a40); }"
        "QProgressBar::chunk {"
        "  border-radius: 1px;"
        "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffd36a, stop:0.5 #ffaa1e, stop:1 #d97800); }");
}

QString VolumeTitleStyle()
{
    return QStringLiteral("color: #16161c; background: transparent;");
}

QString VolumeCaptionStyle()
{
    return QStringLiteral("color: #0c0c20; background: transparent;");
}

QString VolumeReadoutStyle()
{
    return QStringLiteral("color: rgb(255, 48, 40); background: transparent;");
}

// The plate is painted directly onto the widget, so this must be called from the plate's paint
// event; each readout rectangle is in the plate's coordinates.
void PaintVolumePlate(QWidget *plate, const std::vector<QRect> &readouts)
{
    QPainter p(plate);
    p.setRenderHint(QPainter::Antialiasing);
    // Halving the pen width inward keeps the one-pixel outline inside the widget, where it would
    // otherwise be clipped at the right and bottom.
    const QRectF r = QRectF(plate->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient fill(0, 0, 0, plate->height());
    fill.setColorAt(0, QColor(146, 146, 255));
    fill.setColorAt(0.5, QColor(128, 128, 255));
    fill.setColorAt(1, QColor(112, 112, 236));
    p.setPen(QPen(QColor(58, 58, 128), 1));
    p.setBrush(fill);
    p.drawRoundedRect(r, 7, 7);
    p.setPen(QPen(QColor(255, 255, 255, 110), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 6, 6);

    for (const QRect &w : readouts) {
        const QRectF lr = QRectF(w).adjusted(0.5, 0.5, -0.5, -0.5);
        QLinearGradient glass(0, lr.top(), 0, lr.bottom());
        glass.setColorAt(0, QColor(14, 6, 8));
        glass.setColorAt(1, QColor(38, 16, 18));
        p.setPen(QPen(QColor(40, 40, 96), 1));
        p.setBrush(glass);
        p.drawRoundedRect(lr, 2.5, 2.5);
        p.setPen(QPen(QColor(255, 255, 255, 120), 1));
        // The faint line one pixel below each window's bottom edge catches the light, so the
        // window looks set into the plate.
        p.drawLine(QPointF(lr.left() + 2, lr.bottom() + 1), QPointF(lr.right() - 2, lr.bottom() + 1));
    }
}

} // namespace MidiArt
