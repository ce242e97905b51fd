/*
 * Defines the program-wide variables that globals.h declares, with their starting values.
 * ShowErrorBox and AskUser start as empty functions until something installs them.
 */
#include "app/kit/globals.h"

std::int32_t MidiOutHandle = 0;
std::int32_t MidiDeviceId = MIDI_MAPPER;
std::int32_t MidiResult = 0;
std::uint32_t LastMidiMessage = 0;
std::int16_t MidiChannel = 0;
// 127 is the highest MIDI velocity.
std::int16_t NoteVelocity = 127;
std::int16_t BaseKey = 0;
std::int32_t MidiDeviceCount = 0;

bool NotePlaying = false;
QString NoteSymbol;

bool Recording = false;
QString RecordBits = QStringLiteral("16");
QString RecordSampleRate = QStringLiteral("44100");
std::int32_t StartSeconds = 0;
QString RecordedLength;

QString RegKeyPath;
QString RegValue;

QString LanguageName;
bool LanguageApplied = false;

bool Dragging = false;
QPoint DragPoint;
// 15 twips per pixel matches a 96 dpi screen (1440 / 96); RefreshTwipsPerPixel replaces it with
// the screen's own figure.
std::int32_t TwipsPerPixelX = 15;
std::int32_t TwipsPerPixelY = 15;
QRegion WindowRegion;

ErrorBoxFn ShowErrorBox;
AskUserFn AskUser;
