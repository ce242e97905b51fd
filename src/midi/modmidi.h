#pragma once

// The MIDI output engine: packs and sends short messages to the one open
// output. List position 0 ("MIDI Mapper", MidiDeviceId -1) is the built-in
// FluidSynth synthesizer; positions 1..N are ALSA sequencer ports, then JACK
// MIDI inputs when a JACK server runs.

#include <QString>
#include <QStringList>

#include <cstdint>

void StartNote(std::int16_t key);
void StopNote(std::int16_t key);
void SelectInstrument(std::int16_t channel, std::int16_t program);
void OpenSavedMidiDevice();
void OpenCurrentMidiDevice();
// Shutdown: ends every note still sounding, closes MidiOutHandle, result into MidiResult.
void CloseMidiDevice();

// Product names of the outputs, in device-number order (position i is device i).
QStringList MidiOutputNames();
