#pragma once

// External MIDI ports through RtMidi: the ALSA sequencer's writable ports,
// then the MIDI inputs of a running JACK server, in RtMidi's order and with
// its port names. A missing sequencer or server just lists nothing: no
// message, no output on stderr, and no JACK server is started.

#include "midi/midisink.h"

// The name the program's MIDI clients go by in the sequencer and in JACK:
// the output's and the input's, so that the input knows the output's.
inline constexpr char kMidiClientName[] = "Ondavel";

// The ports, listed and opened by the sound module; with no module, none.
std::unique_ptr<MidiPortSource> MakeRtMidiPortSource();
// A source without ports: every device number is out of range.
std::unique_ptr<MidiPortSource> MakeNoMidiPorts();

// The sound module's maker of the port source.
inline constexpr char kMakeMidiPortsSymbol[] = "ondavel_sound_make_midi_ports";
using MakeMidiPortsFunction = std::unique_ptr<MidiPortSource>();
