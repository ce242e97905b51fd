#pragma once

// Every stored setting in one table: where it lives (key path and value
// name), its default, and the texts a reader takes. Readers and writers go
// through the accessors at the end, which hand the key path and the text
// through RegKeyPath and RegValue as every settings call does.
//
// One rule for every value: a stored text that is not a valid value (empty,
// no whole number, outside the range, none of the offered texts: a hand edit)
// reads as if nothing were stored, and so as the default. Start-up and the
// dialogs that read the same value therefore agree, and merely opening and
// confirming a dialog changes nothing. A new setting is one row of the table.

#include "settings/modregistry.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <limits>
#include <optional>

// A whole number, stored as plain decimal digits. Only lo..hi is taken, and
// of that only the offered numbers when there are any.
struct WholeSetting
{
    const QString &key;
    QString name;
    int fallback;
    int lo;
    int hi;
    QList<int> offered = {};
};

// "True" or "False", taken without regard to case.
struct FlagSetting
{
    const QString &key;
    QString name;
    bool fallback;
};

// Text; only the offered texts (without regard to case) when there are any.
// The empty default of a value that nothing reads means there is none.
struct TextSetting
{
    const QString &key;
    QString name;
    QString fallback;
    QStringList offered = {};
};

namespace Setting {

// A list position of a list whose length only the running system knows.
constexpr int kAnyPosition = std::numeric_limits<int>::max();

// The Note View keeps its built-in tempo (the default here) unless a valid
// one is stored; "Name" of the device and of the instrument have no default
// (the device's is read only beside its index, the instrument's never).
// clang-format off
//                                          key               value name   default    lowest  highest       offered
inline const WholeSetting MidiDeviceIndex {kKeyMidiDevice,   "Index",     0,         0,      kAnyPosition};
inline const TextSetting  MidiDeviceName  {kKeyMidiDevice,   "Name",      {}};
inline const WholeSetting Channel         {kKeyVolume,       "Channel",   0,         0,      15};
inline const WholeSetting Volume          {kKeyVolume,       "Volume",    127,       0,      127};
inline const FlagSetting  Freq[4] = {
                                          {kKeyRecordOption, "Freq1",     true},
                                          {kKeyRecordOption, "Freq2",     false},
                                          {kKeyRecordOption, "Freq3",     false},
                                          {kKeyRecordOption, "Freq4",     false}};
inline const WholeSetting SBits           {kKeyRecordOption, "SBits",     16,        8,      16,           {16, 8}};
inline const WholeSetting SSample         {kKeyRecordOption, "SSample",   44100,     44100,  48000,        {44100, 48000}};
// Where a recording's sound comes from; with none stored, the output decides.
inline const TextSetting  RecordSource    {kKeyRecordOption, "Source",    {},                               {"Piano", "Desktop", "Microphone"}};
inline const WholeSetting Tempo1          {kKeyTempo,        "Tempo1",    300,       1,      65535};
inline const WholeSetting Tempo2          {kKeyTempo,        "Tempo2",    300,       1,      65535};
inline const WholeSetting InstrumentIndex {kKeyInstrument,   "Index",     0,         0,      127};
inline const TextSetting  InstrumentName  {kKeyInstrument,   "Name",      {}};
inline const WholeSetting BaseKey         {kKeyInstrument,   "Base Key",  0,         0,      11};
inline const WholeSetting LanguageIndex   {kKeyLanguage,     "Index",     1,         0,      1};
inline const TextSetting  LanguageName    {kKeyLanguage,     "Name",      "English",                        {"Indonesia", "English"}};
// clang-format on

// Playing from the computer keyboard and from a MIDI keyboard, as the
// "Keyboard and MIDI Input" dialog chooses it. The key map is a text of
// "keycode=key" pairs (XKB keycodes, keys 0..40) joined by ";"; empty, or any
// text that is no such map, means the map by position. The MIDI input is 0
// none, 1 every input, 2 the one port named by "Port".
inline const QString kKeyKeyboardInput = QStringLiteral("\\Software\\Plunvex\\Ondavel\\Setting\\Keyboard Input");
inline const QString kKeyMidiInput = QStringLiteral("\\Software\\Plunvex\\Ondavel\\MIDI Input");
// clang-format off
//                                             key                value name              default  lowest  highest
inline const TextSetting  KeyMap             {kKeyKeyboardInput, "Key Map",              {}};
inline const WholeSetting OctaveDownKey      {kKeyKeyboardInput, "Octave Down Key",      113,     9,      255};
inline const WholeSetting OctaveUpKey        {kKeyKeyboardInput, "Octave Up Key",        114,     9,      255};
inline const WholeSetting KeyLabels          {kKeyKeyboardInput, "Key Labels",           0,       0,      2};
inline const FlagSetting  VelocityByPosition {kKeyKeyboardInput, "Velocity By Position", false};
inline const WholeSetting MidiInputChoice    {kKeyMidiInput,     "Input",                1,       0,      2};
inline const TextSetting  MidiInputPort      {kKeyMidiInput,     "Port",                 {}};
// clang-format on

} // namespace Setting

// Each read sets RegKeyPath to the value's key and leaves the stored text,
// as it is, in RegValue; it gives the value, or the default when the text is
// not a valid value.
int ReadSetting(const WholeSetting &setting);
bool ReadSetting(const FlagSetting &setting);
QString ReadSetting(const TextSetting &setting);

// The same reads for a reader that keeps what it has when no valid value is
// stored (the Note View's tempo, the language at start-up).
std::optional<int> ReadSavedSetting(const WholeSetting &setting);
std::optional<QString> ReadSavedSetting(const TextSetting &setting);

// Each write sets RegKeyPath to the value's key, as the reads do.
void WriteSetting(const WholeSetting &setting, int value);
void WriteSetting(const FlagSetting &setting, bool value);
void WriteSetting(const TextSetting &setting, const QString &text);
