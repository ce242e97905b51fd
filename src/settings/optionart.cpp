/*
 * Supplies the look of the Option dialog: a style sheet for its labels, group box, radio buttons
 * and push buttons, and a paint step that draws the background picture with a filled, rounded blue
 * panel over it.
 */
#include "settings/optionart.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

namespace OptionArt {

// Rules pick out widgets by object name (Label1, Frame1), so renaming those widgets drops their
// styling. The group box and its title use the same blue, rgb(0, 0, 192), as the panel painted by
// PaintBackground, so the frame blends into the panel.
QString StyleSheet()
{
    return QString::fromLatin1(R"(
QLabel#Label1 { color: white; background: transparent; }
QGroupBox#Frame1 {
    background: rgb(0, 0, 192); color: white;
    border: 1px solid rgb(112, 128, 232); border-radius: 3px;
    margin-top: 6px;
}
QGroupBox#Frame1::title {
    subcontrol-origin: margin; subcontrol-position: top left;
    left: 7px; padding: 0 3px; color: white; background: rgb(0, 0, 192);
}
QRadioButton { color: white; background: transparent; spacing: 5px; }
QRadioButton::indicator {
    width: 9px; height: 9px; border-radius: 5px;
    border: 1px solid rgb(216, 224, 255); background: rgb(0, 0, 128);
}
QRadioButton::indicator:checked {
    background: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5,
        stop: 0 white, stop: 0.5 white, stop: 0.62 rgb(0, 0, 128), stop: 1 rgb(0, 0, 128));
}
QRadioButton::indicator:hover { border-color: white; }
QPushButton {
    color: rgb(16, 20, 48); padding: 0;
    border: 1px solid rgb(20, 24, 64); border-radius: 3px;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(246, 248, 252), stop:1 rgb(196, 204, 224));
}
QPushButton:default { border-color: rgb(255, 200, 64); }
QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(250, 251, 254), stop:1 rgb(214, 222, 240)); }
QPushButton:pressed { background: rgb(176, 186, 212); }
)");
}

// QPainter on a widget only works inside its paint event, so this belongs there. The picture is
// drawn unscaled at the top-left corner, and the panel goes over it afterwards with 13-pixel
// antialiased corners.
void PaintBackground(QWidget *window, const QImage &picture, const QRect &panel)
{
    QPainter p(window);
    p.drawImage(0, 0, picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 192));
    p.drawRoundedRect(QRectF(panel), 13, 13);
}

} // namespace OptionArt
