#pragma once

// How the caption tables reach the windows that show them. The tables sit on
// a floor above the windows (they name every window's controls), so each
// window registers here how it is reached, under its class name, and names
// its captioned controls (objectName) as the tables name them. The tables'
// floor installs the language step, so that a window's load can put the
// current language on itself without knowing the tables.

#include "app/kit/shownlanguage.h"

#include <QString>

class QObject;

class CaptionWindow
{
public:
    // The window, created hidden and loaded if it does not exist yet.
    using Instance = QObject *(*)();
    // One static object in the window's own source file registers it.
    CaptionWindow(const char *className, Instance instance);
};

// The window registered under className, created if it does not exist;
// nullptr when no window of that name is in the program.
QObject *CaptionWindowInstance(const char *className);

// A frame takes the text as its title; a button, label or menu item as its
// text. A window without such a control is left as it is.
void SetCaption(QObject *window, const char *control, const QString &text);

// A control whose face says nothing in words (a picture, a "+", a list
// under its label) is named for assistive technology; the name follows the
// language as a caption does, and a tool tip that said the name says the
// new one.
void SetSpokenName(QObject *window, const char *control, const QString &text);

// Applies a language by name to every registered window (the tables' own
// ApplyLanguage, once installed; nothing before).
using LanguageStep = void (*)(const QString &name);
void InstallLanguageStep(LanguageStep apply);
void ApplyLanguageByName(const QString &name);

// Called by the loads of the windows that come back fresh after closing
// (Volume, Instrument, Note View, Record Control): puts LanguageName's
// captions on the new window once a language has been applied.
void ApplyLanguageOnLoad();
