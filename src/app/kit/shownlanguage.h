#pragma once

// Texts made while the program runs (a progress window, the buttons of a
// question) in the language whose captions are shown: Indonesian once that
// language is applied, English otherwise. The windows' own captions come
// from the caption tables instead.

#include <QString>

QString InShownLanguage(const char *english, const char *indonesian);

// Whether the Indonesian captions are the ones shown.
bool IndonesianShown();
