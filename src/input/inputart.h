#pragma once

// How the "Keyboard and MIDI Input" window looks: the black lacquer of the
// Instrument dialog with a gold pinstripe, ivory buttons, and gold captions
// on its frames.

#include <QPixmap>
#include <QString>

namespace InputArt {

QPixmap Panel(QSize size, qreal dpr);
QString Style();
QString TitleStyle();
QString ReadoutStyle();
QString CloseStyle();

} // namespace InputArt
