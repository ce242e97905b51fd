#pragma once

// Program-wide state. Everything the windows and engines share lives here and
// nowhere else; window-level state (LastKey, TokenStart, ...) stays in its window.

#include <QPoint>
#include <QRegion>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// MIDI output (modMIDI)
extern std::int32_t MidiOutHandle;    // handle of the open output, 0 when none is open
extern std::int32_t MidiDeviceId;     // 0..N-1, or MIDI_MAPPER
extern std::int32_t MidiResult;       // result of the last open or close
extern std::uint32_t LastMidiMessage; // the last note message built
extern std::int16_t MidiChannel;      // 0..15
extern std::int16_t NoteVelocity;     // 0..127
extern std::int16_t BaseKey;          // 0..11
extern std::int32_t MidiDeviceCount;  // outputs found when the Instrument dialog last listed them

constexpr std::int32_t MIDI_MAPPER = -1;

// Note view
extern bool NotePlaying;
extern QString NoteSymbol;

// Wave recording
extern bool Recording;
extern QString RecordBits;       // "16" or "8"
extern QString RecordSampleRate; // "44100" or "48000"
extern std::int32_t StartSeconds;
extern QString RecordedLength;

// Settings store
extern QString RegKeyPath;
extern QString RegValue;

// Language
extern QString LanguageName;
extern bool LanguageApplied;

// Borderless windows
extern bool Dragging;
extern QPoint DragPoint;
extern std::int32_t TwipsPerPixelX;
extern std::int32_t TwipsPerPixelY;
extern QRegion WindowRegion;

// Every message the program shows the user (a MIDI device that will not open,
// a note file or a recording that could not be written where asked) goes
// through this hook, so the engines stay free of widgets and tests can watch
// the messages without a modal box.
//
// How the box returns to its caller: once the user has pressed OK, or at
// once, the box staying up while the program goes on (a recording must keep
// capturing, a shutdown must not wait for anyone).
enum class BoxReturn { AfterOk, AtOnce };
using ErrorBoxFn = std::function<void(const QString &text, const QString &title, BoxReturn returns)>;
extern ErrorBoxFn ShowErrorBox;

// The rare question the program must ask (a recording left behind by a crash:
// keep it or delete it) goes through this hook, as the messages do. Returns
// the position of the answer the user chose among `answers`, or -1 when the
// question was closed without one. The first answer is the one that loses
// nothing. Not installed, nothing is asked.
using AskUserFn = std::function<int(const QString &text, const QString &title, const QStringList &answers)>;
extern AskUserFn AskUser;

// The program's title, used as the message box title.
inline const QString kProgramTitle = QStringLiteral("Ondavel");
