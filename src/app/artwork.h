#pragma once

// The main window's pictures, painted in code at their design sizes (key
// pictures carry extra pixels through their device pixel ratio, as many as
// the screen needs, so that the stretch onto the key stays sharp).

#include <QIcon>
#include <QImage>

class QPainter;

namespace Artwork {

// 499 x 202, black exactly where the window is see-through.
const QImage &MainBackground();
// 200 x 200 wood texture, stretched over the board.
const QImage &BoardTexture();
const QImage &WhiteKeyReleased(); // imgPNtek, 15 x 109
const QImage &WhiteKeyPressed();  // imgPTek, 15 x 109
const QImage &BlackKeyReleased(); // imgHNTek, 17 x 63
const QImage &BlackKeyPressed();  // imgHtek, 17 x 63
// The program's icon at the sizes a desktop asks for; the installed icons
// (PNGs and the scalable one) are drawn by the same painting at build time.
QIcon ProgramIcon();
inline constexpr int kIconSizes[] = {16, 32, 48, 64, 128, 256};
// The icon at one size, as ProgramIcon() holds it and the desktop installs it.
QImage IconImage(int size);
void PaintProgramIcon(QPainter &p, qreal size);

// Paints the pictures and loads the faces that the window's first frame
// needs; safe on a thread of its own, so that the work runs beside the
// building of the window rather than before its first frame.
void PrepareFirstFrame();

} // namespace Artwork
