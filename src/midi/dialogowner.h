#pragma once

#include <QApplication>
#include <QWidget>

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
