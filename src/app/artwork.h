#pragma once

// The main window's pictures, painted in code at their design sizes (key
// pictures carry extra pixels through their device pixel ratio, as many as
// the screen needs, so that the stretch onto the key stays sharp).

#include <QFont>
#include <QIcon>
#include <QImage>
#include <QRect>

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

// The fixed words on the window, in their faces. A menu caption is drawn
// from the left of its box and centred across its height, as a label draws
// it, and a label's width only clips it; the maker's name is inlaid centred
// on its plate, a dark line under gold.
enum class Lettering { MenuCaption, Nameplate };
QFont MenuCaptionFont();
inline constexpr QRgb kMenuCaptionColour = 0xffffffc0;
void PaintLettering(QPainter &p, Lettering kind, const QRect &box, const QString &word);
// The box a caption's lettering is made in: as high as its label, and wider
// than any caption, so that only the label's own edge cuts it.
inline constexpr int kMenuCaptionHeight = 16;
inline constexpr int kMenuCaptionRoom = 160;
// The front rail's plate under the keys, as wide as the board.
inline constexpr QSize kNameplateSize(497, 12);
inline constexpr char kNameplateWord[] = "ONDAVEL";

// Paints the pictures that the window's first frame needs; safe on a thread
// of its own, so that the work runs beside the building of the window rather
// than before its first frame.
void PrepareFirstFrame();
// Loads the font database and the window's faces, which the first frame does
// without (its words are lettering); on a thread of its own once the frame is
// shown, so that the first menu opens at once. Loading them beside the
// building of the window slowed the window itself.
void LoadFaces();

} // namespace Artwork
