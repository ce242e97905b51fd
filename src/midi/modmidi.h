#pragma once

// The MIDI output engine: packs and sends short messages to the one open
// output. List position 0 ("MIDI Mapper", MidiDeviceId -1) is the built-in
// FluidSynth synthesizer; positions 1..N are ALSA sequencer ports, then JACK
// MIDI inputs when a JACK server runs.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class MidiPortSource;
class SynthOutput;

// Key 0 sounds this MIDI note above the base key.
constexpr int kLowestKeyNote = 48;

void StartNote(std::int16_t key);
void StopNote(std::int16_t key);

// What a player adds to the keys (a MIDI keyboard, the computer keyboard).
// Every message goes to the open output on the current channel (MidiChannel).
//
// StartNote at a velocity of its own (1..127); owes the same note-off.
void StartNoteAtVelocity(std::int16_t key, std::int16_t velocity);
// A note by its MIDI number (0..127), for notes beyond the piano's keys: it
// sounds, is owed its note-off like a key's note, and panic and a close end
// it too.
void StartMidiNote(int note, int velocity);
void StopMidiNote(int note);
// A controller (0..127) or the pitch bend (0..16383, 8192 centred), passed on
// as it came.
void SendControlChange(int controller, int value);
void SendPitchBend(int value);
// Key pressure (status 0xA0) or channel pressure (0xD0), passed on as well.
void SendPressure(int status, int data1, int data2);
// The sustain pedal (controller 64); its release goes to the channel its
// press went to.
void SetSustain(bool down);
bool SustainDown();
// Panic: sustain off, all notes off (controller 123) and all sound off (120)
// on all 16 channels, and the note-offs owed are forgotten.
void AllNotesOff();
void SelectInstrument(std::int16_t channel, std::int16_t program);
// The outputs as the Instrument dialog lists them, by list position:
// "MIDI Mapper", then each port by name ("MIDI Out <n>" for one without).
QStringList MidiOutputList();
// The list position of the saved output ("Index"), unless the port there has
// another name than the one saved ("Name") and a port of that name exists:
// ALSA and JACK ports come and go, and then come back in another order. The
// ports are looked up only when the saved name asks for it; a caller that
// holds the list already passes it.
int SavedMidiDevicePosition();
int SavedMidiDevicePosition(const QStringList &outputList);
// Opens the output at SavedMidiDevicePosition().
void OpenSavedMidiDevice();
void OpenCurrentMidiDevice();
// Shutdown: ends every note still sounding, closes MidiOutHandle, result into
// MidiResult; MidiOutHandle is 0 afterwards (a close of nothing leaves it so).
void CloseMidiDevice();

// Product names of the outputs, in device-number order (position i is device i).
QStringList MidiOutputNames();

// Result codes of open and close, numbered as the Windows multimedia system
// numbers them, so that a code in the open failure box means the same thing.
constexpr std::int32_t kMidiOk = 0;
constexpr std::int32_t kMidiErrError = 1;         // the port refused to open
constexpr std::int32_t kMidiErrBadDeviceId = 2;   // no such device number
constexpr std::int32_t kMidiErrInvalidHandle = 5; // close of a handle that is not open
constexpr std::int32_t kMidiErrNoDriver = 6;      // no audio output for the synthesizer
constexpr std::int32_t kMidiErrNoMem = 7;         // the synthesizer could not be created
constexpr std::int32_t kMidiErrNoDevice = 68;     // no General MIDI SoundFont could be loaded

// Closes the output behind handle after ending the notes still sounding on
// it. Returns 0, or kMidiErrInvalidHandle for 0 or a handle that is not open.
std::int32_t CloseMidiHandle(std::int32_t handle);

// The text of the box shown when an open fails with rc.
QString MidiOpenErrorText(std::int32_t rc);

// Where external ports come from; nullptr puts back the default (RtMidi:
// ALSA sequencer, then JACK). Takes effect at the next listing or open.
void SetMidiPortSource(std::shared_ptr<MidiPortSource> source);

// Off: the built-in synthesizer opens without any audio stream and sounds
// only when render() is called (headless tests). On by default.
void SetSynthAudioOutput(bool on);

// The SoundFont the synthesizer loads; empty searches the system's General
// MIDI SoundFonts (the default).
void SetSoundFontOverride(const QString &path);

// The built-in synthesizer while it is the open output, otherwise nullptr
// (also while it is still being opened in the background).
SynthOutput *OpenSynth();

// The SoundFont the built-in synthesizer sounds with: the open one's, or the
// one it would load (the override, or the system's); empty when there is none.
QString CurrentSoundFont();

// On: opening the built-in synthesizer returns at once, with MidiResult 0 and
// a handle, and the synthesizer is opened on a thread of its own; messages
// sent meanwhile are played in order once it is there. Should that open fail,
// the window thread's events then close the handle, set MidiResult and show
// the open failure box, as a failed open does at once. Off by default (the
// program turns it on, so that its window shows without waiting). The open
// itself waits for LetBackgroundOpensStart() (at most a second).
void SetSynthOpensInBackground(bool on);

// The window's first frame is on the screen: an open waiting in the
// background goes ahead, and every later one at once.
void LetBackgroundOpensStart();
