#pragma once

// The settings store: string values under registry-style key paths, kept per
// user in an SQLite database. Result codes: 0 success, 1010 empty key path or
// value name, any other non-zero value a failure.

#include <QString>

#include <cstdint>

// The keys of the settings; settingstable.h lays out the values under them.
inline const QString kKeyVolume = QStringLiteral("\\Software\\Plunvex\\Ondavel\\Setting\\Volume");
inline const QString kKeyRecordOption = QStringLiteral("\\Software\\Plunvex\\Ondavel\\Setting\\Record Option");
inline const QString kKeyTempo = QStringLiteral("\\Software\\Plunvex\\Ondavel\\Setting\\Tempo");
inline const QString kKeyInstrument = QStringLiteral("\\Software\\Plunvex\\Ondavel\\Instrument");
inline const QString kKeyMidiDevice = QStringLiteral("\\Software\\Plunvex\\Ondavel\\MIDI Device");
inline const QString kKeyLanguage = QStringLiteral("\\Software\\Plunvex\\Ondavel\\Language");

constexpr std::int32_t kRegInvalidKey = 1010;

std::int32_t RegReadString(const QString &keyPath, const QString &valueName, QString &text);
// A write that is lost (the folder read-only or full) returns its failure as
// every call does; the first of a run (or since RegUseFolder) also tells the
// user once, through ShowErrorBox, where and why.
std::int32_t RegWriteString(const QString &keyPath, const QString &valueName, const QString &text);
std::int32_t RegCreate(const QString &keyPath);
std::int32_t RegDeleteNamedValue(const QString &keyPath, const QString &valueName);
// Deletes one subkey of the key, with its values; a subkey that has subkeys
// of its own is refused (non-zero), as the registry's RegDeleteKey does.
std::int32_t RegDeleteSubkey(const QString &keyPath, const QString &subkeyName);
QString RegErrorText(std::int32_t code);

// Where the store lives: "<folder>/settings.db". An empty folder means the
// per-user default, $XDG_CONFIG_HOME/Plunvex/Ondavel (~/.config when unset).
// Switching closes the open database; the next operation opens the new one,
// and may tell once more that its settings cannot be kept.
void RegUseFolder(const QString &folder);
QString RegStoreFile();
