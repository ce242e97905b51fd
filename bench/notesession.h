#pragma once

// A session of `tokens` key presses as the keyboard writes them: " $ 0 a ...".

#include "notes/notesymbols.h"

#include <QString>

inline QString NoteSession(int tokens)
{
    QString text;
    text.reserve(tokens * 2);
    for (int i = 0; i < tokens; ++i) {
        text += u' ';
        text += SymbolOfKey(i % kPianoKeyCount);
    }
    return text;
}
