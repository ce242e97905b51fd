#pragma once

// The caption languages. Applying one rewrites the captions of the seven
// windows that carry language-dependent text, creating (hidden, with their
// loads) those that do not exist yet.

#include <QString>

// "Indonesia" or "English", compared without regard to case, applies that
// language and sets LanguageApplied; any other name (the empty one too)
// clears LanguageApplied and changes no caption. The name is read before any
// window is created, so passing RegValue is safe.
void ApplyLanguage(const QString &name);

// Called by the loads of the windows that come back fresh after closing
// (Volume, Instrument, Note View, Record Control): puts LanguageName's
// captions on the new window once a language has been applied.
void ApplyLanguageOnLoad();

// Start-up: applies the stored language, if there is one, and then takes
// LanguageName from the Option dialog's list (creating the dialog hidden).
void LoadLanguageSetting();
