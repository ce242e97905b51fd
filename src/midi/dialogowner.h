#pragma once

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

// The piano window, which owns the modal dialogs, or nullptr before it exists
// (in tests of the dialogs alone). Found by class name so that the dialogs do
// not link the main window, and through it every other window of the program.
inline QWidget *PianoWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->inherits("frmUtama"))
            return w;
    }
    return nullptr;
}

// Centres a dialog over its owner, kept on the owner's screen. Qt's own
// placement allows for a title bar and frame, which these dialogs do not
// have, and so sits them 40 pixels too high.
inline void CentreOverOwner(QWidget *dialog)
{
    const QWidget *owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    if (!owner)
        return;
    QRect r(QPoint(), dialog->size());
    r.moveCenter(owner->geometry().center());
    if (const QScreen *screen = owner->screen()) {
        const QRect avail = screen->availableGeometry();
        r.moveLeft(std::clamp(r.left(), avail.left(), std::max(avail.left(), avail.right() - r.width() + 1)));
        r.moveTop(std::clamp(r.top(), avail.top(), std::max(avail.top(), avail.bottom() - r.height() + 1)));
    }
    dialog->move(r.topLeft());
}
