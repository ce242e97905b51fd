/*
 * Builds the look of the input window by adding to the Instrument panel's art from MidiArt rather
 * than drawing from scratch. Panel paints a title rule and a recessed keyboard well over MidiArt's
 * pixmap. Style appends this window's rules to MidiArt's instrument style sheet. The three small
 * style getters are set on single widgets by their owner.
 */
#include "input/inputart.h"

#include "midi/midiart.h"

#include <QPainter>

namespace InputArt {

// The drawing uses fixed logical coordinates, so it expects the title above y 34 and the keyboard
// well between y 36.5 and 130.5.
QPixmap Panel(QSize size, qreal dpr)
{
    QPixmap pm = MidiArt::InstrumentPanel(size, dpr);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A gold pinstripe under the title and around the keyboard's well.
    p.setPen(QPen(QColor(196, 160, 92, 200), 1));
    // The .5 offsets put a 1-pixel pen on one row of pixels instead of letting antialiasing smear
    // it over two.
    p.drawLine(QPointF(18, 34.5), QPointF(size.width() - 18, 34.5));
    // The gradient spans the well's own height (36 to 130), so it runs from darkest at the top
    // edge to lightest at the bottom.
    QLinearGradient well(0, 36, 0, 130);
    well.setColorAt(0, QColor(10, 6, 4));
    well.setColorAt(1, QColor(34, 20, 12));
    p.setBrush(well);
    p.setPen(QPen(QColor(120, 92, 48), 1));
    // Starting at 16.5 with width size.width() - 33 leaves the same 16.5 margin on the right; at
    // width 400 the well spans x 16.5 to 383.5.
    p.drawRoundedRect(QRectF(16.5, 36.5, size.width() - 33, 94), 3, 3);
    return pm;
}

// These rules come after MidiArt's, so where both give the same selector, these win by the style
// sheet cascade. The radius of 5 on a 9px indicator makes the radio buttons round, against 2 for
// the square check boxes.
QString Style()
{
    return MidiArt::InstrumentStyle()
        + QStringLiteral(
               "QLabel, QRadioButton, QCheckBox { color: #f4ecd8; background: transparent; }"
               "QGroupBox { color: #e8c880; border: 1px solid #6a5430; border-radius: 3px; margin-top: 7px;"
               "  font-weight: bold; }"
               "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0px 3px; }"
               "QRadioButton::indicator, QCheckBox::indicator { width: 9px; height: 9px; border: 1px solid #c8a860;"
               "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #0c0806, stop:1 #2a1c10); }"
               "QRadioButton::indicator { border-radius: 5px; }"
               "QCheckBox::indicator { border-radius: 2px; }"
               "QRadioButton::indicator:checked, QCheckBox::indicator:checked {"
               "  background: qradialgradient(cx:0.5, cy:0.5, radius:0.5, fx:0.4, fy:0.4,"
               "  stop:0 #fff4c8, stop:0.55 #f0b040, stop:0.6 #2a1c10, stop:1 #2a1c10); }"
               "QCheckBox::indicator:checked { background: qradialgradient(cx:0.5, cy:0.5, radius:0.7, fx:0.4, fy:0.4,"
               "  stop:0 #fff4c8, stop:0.6 #f0b040, stop:1 #b07818); }"
               "QComboBox { color: #1a1408; border: 1px solid #8a6a2a; border-radius: 3px; padding: 0px 4px;"
               "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fffdf4, stop:1 #e4dcc4); }"
               "QComboBox QAbstractItemView { color: #1a1408; background: #fffdf4;"
               "  selection-background-color: #24246e; selection-color: white; }");
}

// Set directly on the title label, on top of whatever Style gives it.
QString TitleStyle()
{
    return QStringLiteral("color: #e8c880; background: transparent; font-weight: bold; font-size: 11pt;"
                          " letter-spacing: 1px;");
}

// For the labels that show live values, brighter than the ordinary captions.
QString ReadoutStyle()
{
    return QStringLiteral("color: #ffd890; background: transparent; font-weight: bold;");
}

// A standalone rule for the ivory Close button.
QString CloseStyle()
{
    return QStringLiteral("QPushButton { color: #1a1408; font-weight: bold; border: 1px solid #8a6a2a;"
                          " border-radius: 3px; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                          " stop:0 #fffdf4, stop:1 #e4dcc4); }");
}

} // namespace InputArt
