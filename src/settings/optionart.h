#pragma once

// How the Option dialog looks: the picture it is cut from with the blue
// rounded panel on it, and the style sheet of its controls.

class QImage;
class QRect;
class QString;
class QWidget;

namespace OptionArt {

QString StyleSheet();
// The panel has no border line.
void PaintBackground(QWidget *window, const QImage &picture, const QRect &panel);

} // namespace OptionArt
