#pragma once

// The caption languages. Applying one rewrites the captions of the
// windows that carry language-dependent text, creating (hidden, with their
// loads) those that do not exist yet. The windows are reached through the
// caption hook of the window kit, where each registers itself.

#include <QString>

// "Indonesia" or "English", compared without regard to case, applies that
// language and sets LanguageApplied; any other name (the empty one too)
// clears LanguageApplied and changes no caption. The name is read before any
// window is created, so passing RegValue is safe.
void ApplyLanguage(const QString &name);

// Makes ApplyLanguage the language step that windows call through the
// window kit (their loads, the Option dialog). The program installs it as
// it starts; without it a window keeps its built-in captions.
void InstallLanguage();

// Start-up: applies the stored language, if there is one, and then takes
// LanguageName from the Option dialog's list (creating the dialog hidden).
void LoadLanguageSetting();
