#pragma once

// What the program's windows share: fonts by a list of faces, the set-up of
// the modal dialogs (Volume, Instrument, Option, About) and their painted
// backgrounds.

#include <QFont>

#include <initializer_list>

class QDialog;
class QPixmap;
class QSize;
class QString;
class QWidget;

// The first face of `families` that the system has, at `points`.
QFont FontOf(std::initializer_list<const char *> families, qreal points, bool bold = false);

// The piano window, which owns the modal dialogs, or nullptr while there is
// none (in tests of a dialog alone). The piano window sets itself as it is
// made; the owner is forgotten when it goes.
QWidget *DialogOwner();
void SetDialogOwner(QWidget *owner);

// Centres a window over its owner, kept on the owner's screen; leaves a
// window without an owner where it is.
void CentreOverOwner(QWidget *dialog);

// How a modal dialog goes away: deleted as it closes, or left to its own
// unload (which forgets the instance at once and deletes it later).
enum class DialogEnd { DeleteOnClose, OwnUnload };

// Makes `dialog` one of the program's modal dialogs: owned by the piano
// window, frameless, application-modal (the piano takes no input while it is
// open), named after its class, captioned, of a fixed size given in twips,
// and centred over the piano each time it is shown. Called first thing in
// the dialog's constructor.
void SetUpModalDialog(QDialog *dialog, const QString &caption, int widthTwips, int heightTwips, DialogEnd end);

// Paints a window's background from its paintEvent: the picture that `paint`
// gives for the window's size and device pixel ratio. Each picture is painted
// once and kept while the program runs, so that a dialog created afresh at
// every opening does not paint it again.
using PanelPainter = QPixmap (*)(QSize size, qreal dpr);
void PaintPanel(QWidget *window, PanelPainter paint);
