#pragma once

// The pictures of the piano's keys and the way a label is written into a key
// cap, for every window that draws keys: the piano itself, and windows on
// the floors below it that show a keyboard of their own. The piano installs
// its pictures as it is made.

#include <QStringList>

class QImage;
class QPainter;
class QRectF;

// A key's picture, released or pressed; black keys are those IsBlackKey names.
using KeyPictureSource = const QImage &(*)(int key, bool pressed);
void SetKeyPictureSource(KeyPictureSource source);
// nullptr while no picture source is installed.
const QImage *KeyPictureOf(int key, bool pressed);

// Writes the lines of a label near the front edge of a key cap drawn in
// `key`: ink on ivory, ivory on ebony, each line shrunk together until the
// widest fits the cap, and never below a size that still reads.
void PaintKeyLabel(QPainter &p, const QRectF &key, bool black, const QStringList &lines);
