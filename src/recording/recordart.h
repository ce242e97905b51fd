#pragma once

// How the Record Control looks: its background, the filled and etched
// frames, the close picture and how a picture button draws it, and the
// labels whose text shrinks to fit.

#include <QColor>
#include <QPixmap>

class QAbstractButton;
class QGroupBox;
class QLabel;
class QWidget;

namespace RecordArt {

// The shape behind the frames and the frames themselves are filled with it.
QColor ShapeColour();

// Captions on the frames' fill.
QColor CaptionColour();

// The window's colour, a little deeper towards the bottom, with a fine edge.
void PaintBackground(QWidget *window);
// The caption, if any, sits in a gap of the top edge.
void PaintFrame(QGroupBox *frame);
// The text shrinks to the label's width rather than lose its end.
void PaintFittedText(QLabel *label);

// A small raised tile with a cross.
QPixmap ClosePicture(int width, int height);
// The picture as it is, greyed while the button is disabled.
void PaintPictureButton(QAbstractButton *button, const QPixmap &picture);

// The record source's button: the source's name and a small arrow that says
// a choice opens below, underlined while the pointer is on it.
QSize SourceButtonSize(const QAbstractButton *button);
void PaintSourceButton(QAbstractButton *button);

} // namespace RecordArt
