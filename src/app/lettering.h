#pragma once

// The window's fixed words drawn from pictures made at build time by their
// own painting (Artwork::PaintLettering), so that the first frame needs no
// font: loading the font database and the faces cost the start more than
// the rest of the window together. A word, box or pixel ratio that was not
// made is painted as it comes, in the same faces.

#include "app/artwork.h"

#include <QImage>

class QPainter;

namespace Artwork {

void DrawLettering(QPainter &p, Lettering kind, const QRect &box, const QString &word, qreal ratio);

// The picture made at build time for a word in a box at a whole pixel
// ratio, its offset (device pixels) from the box's top left, or a null
// image if none was made.
QImage BakedLettering(Lettering kind, QSize box, const QString &word, int ratio);

} // namespace Artwork
