/*
 * Painting helpers for the Record Control: a shaded window background, filled frames with an
 * etched edge and a gap for the caption, labels whose font shrinks to fit, a drawn close tile, and
 * a text button with a drop arrow. Each Paint function opens a QPainter on the widget it is given,
 * so it belongs in that widget's paintEvent. The frames and the disabled source button both take
 * their colour from kFillColour.
 */
#include "recording/recordart.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace {

const QColor kBackColour(0xC0, 0xC0, 0xFF); // &H00FFC0C0&
const QColor kFillColour(0xC0, 0x00, 0x00); // &H000000C0&

} // namespace

namespace RecordArt {

QColor ShapeColour()
{
    return kFillColour;
}

QColor CaptionColour()
{
    return Qt::black;
}

void PaintBackground(QWidget *window)
{
    QPainter p(window);
    // The gradient runs top to bottom over the window's height. The edge rectangle is drawn one
    // pixel in, so its right and bottom lines stay inside the window.
    QLinearGradient shade(0, 0, 0, window->height());
    shade.setColorAt(0, kBackColour.lighter(108));
    shade.setColorAt(1, kBackColour.darker(112));
    p.fillRect(window->rect(), shade);
    p.setPen(kBackColour.darker(160));
    p.drawRect(window->rect().adjusted(0, 0, -1, -1));
}

void PaintFrame(QGroupBox *frame)
{
    QPainter p(frame);
    p.fillRect(frame->rect(), kFillColour);
    const QFontMetrics fm(frame->font());
    const QString text = frame->title();
    const bool captioned = !text.isEmpty();
    // With a caption, the edge starts half a line down, so the top line runs through the middle of
    // the caption.
    const int top = captioned ? fm.height() / 2 : 0;
    const QRect box = frame->rect().adjusted(0, top, -1, -1);
    // A dark rectangle and a light one offset by a pixel give the etched edge.
    p.setPen(kFillColour.darker(190));
    p.drawRect(box.adjusted(0, 0, -1, -1));
    p.setPen(kFillColour.lighter(160));
    p.drawRect(box.adjusted(1, 1, 0, 0));
    if (captioned) {
        // '&' marks the mnemonic and is not drawn, so it is left out of the width. Six pixels pad
        // the caption, and filling its rectangle cuts the gap in the top edge.
        const int width = fm.horizontalAdvance(QString(text).remove(QLatin1Char('&'))) + 6;
        const QRect caption(6, 0, width, fm.height());
        p.fillRect(caption, kFillColour);
        p.setPen(frame->palette().color(QPalette::WindowText));
        frame->style()->drawItemText(&p, caption, Qt::AlignCenter | Qt::TextShowMnemonic, frame->palette(),
                                     frame->isEnabled(), text, QPalette::WindowText);
    }
}

void PaintFittedText(QLabel *label)
{
    QPainter p(label);
    QFont f = label->font();
    const QRect room = label->contentsRect();
    const int wide = QFontMetrics(f).horizontalAdvance(label->text());
    // Only text wider than the room shrinks: the size scales by room over width, 0.25 point lower
    // to stay under, never below 4 points. Text 200 pixels wide in 150 at 10 points becomes 7.25
    // points.
    if (wide > room.width() && wide > 0)
        f.setPointSizeF(std::max(4.0, f.pointSizeF() * room.width() / wide - 0.25));
    p.setFont(f);
    p.setPen(label->palette().color(QPalette::WindowText));
    p.drawText(room, Qt::AlignLeft | Qt::AlignVCenter, label->text());
}

QPixmap ClosePicture(int width, int height)
{
    QPixmap picture(width, height);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // Half-pixel insets put the one-pixel outline on pixel centres.
    const QRectF tile(0.5, 0.5, width - 1.0, height - 1.0);
    QLinearGradient shade(tile.topLeft(), tile.bottomLeft());
    shade.setColorAt(0, QColor(0xFF, 0xE8, 0xE8));
    shade.setColorAt(1, QColor(0xE8, 0xB0, 0xB0));
    p.setPen(QColor(0x60, 0x00, 0x00));
    p.setBrush(shade);
    p.drawRoundedRect(tile, 2.5, 2.5);
    QPen cross(QColor(0x80, 0x00, 0x00), 1.8, Qt::SolidLine, Qt::RoundCap);
    p.setPen(cross);
    const qreal cx = width / 2.0;
    const qreal cy = height / 2.0;
    // The cross's half-length leaves 3.5 pixels to the tile's nearer edge: a 16 by 14 tile gets r
    // = 3.5, a cross 7 pixels across.
    const qreal r = std::min(width, height) / 2.0 - 3.5;
    p.drawLine(QPointF(cx - r, cy - r), QPointF(cx + r, cy + r));
    p.drawLine(QPointF(cx - r, cy + r), QPointF(cx + r, cy - r));
    return picture;
}

void PaintPictureButton(QAbstractButton *button, const QPixmap &picture)
{
    QPainter p(button);
    if (!button->isEnabled()) {
        QStyleOption option;
        option.initFrom(button);
        // While disabled, the style's greyed version replaces the picture and no focus ring is
        // drawn.
        p.drawPixmap(0, 0, button->style()->generatedIconPixmap(QIcon::Disabled, picture, &option));
        return;
    }
    p.drawPixmap(0, 0, picture);
    // Reached with Tab, it shows that Space now acts on it.
    if (button->hasFocus()) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0xF0, 0xB8, 0x60), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(button->rect()).adjusted(0.75, 0.75, -0.75, -0.75), 2, 2);
    }
}

namespace {

// The arrow's room after the text.
constexpr int kArrowRoom = 10;

} // namespace

QSize SourceButtonSize(const QAbstractButton *button)
{
    const QFontMetrics fm(button->font());
    // Room for the text, the arrow and 6 pixels of margin, one line tall with 2 pixels spare.
    return {fm.horizontalAdvance(button->text()) + kArrowRoom + 6, fm.height() + 2};
}

void PaintSourceButton(QAbstractButton *button)
{
    QPainter p(button);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = button->palette();
    QColor ink = pal.color(QPalette::ButtonText);
    if (!button->isEnabled())
        ink = kFillColour.darker(150);
    const QRect room = button->rect().adjusted(1, 0, -kArrowRoom - 1, 0);
    const QFontMetrics fm(button->font());
    // A name too long for the room is cut with an ellipsis, which keeps the arrow visible.
    const QString text = fm.elidedText(button->text(), Qt::ElideRight, room.width());
    p.setPen(ink);
    p.drawText(room, Qt::AlignLeft | Qt::AlignVCenter, text);
    const int textRight = room.left() + fm.horizontalAdvance(text);

    // A small filled triangle pointing down, where the choice opens.
    const qreal cx = textRight + kArrowRoom / 2.0 + 1;
    // The arrow sits just after the text's actual end, not at the button's right edge, so it
    // follows short names.
    const qreal cy = button->height() / 2.0 + 0.5;
    const QPointF arrow[3] = {{cx - 3, cy - 1.5}, {cx + 3, cy - 1.5}, {cx, cy + 2}};
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPolygon(arrow, 3);

    // The dotted underline runs only under the text, up to its end, and only while the pointer is
    // over the button or it has focus.
    if (button->isEnabled() && (button->underMouse() || button->hasFocus())) {
        p.setPen(QPen(ink, 1, Qt::DotLine));
        const int base = room.center().y() + fm.ascent() / 2 + 2;
        p.drawLine(room.left(), base, textRight, base);
    }
}

} // namespace RecordArt
