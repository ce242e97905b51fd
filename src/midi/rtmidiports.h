#pragma once

// External MIDI ports through RtMidi: the ALSA sequencer's writable ports,
// then the MIDI inputs of a running JACK server, in RtMidi's order and with
// its port names. A missing sequencer or server just lists nothing: no
// message, no output on stderr, and no JACK server is started.

#include "midi/midisink.h"

// The name the program's MIDI clients go by in the sequencer and in JACK:
// the output's and the input's, so that the input knows the output's.
inline constexpr char kMidiClientName[] = "Ondavel";

class RtMidiPortSource final : public MidiPortSource
{
public:
    QStringList portNames() override;
    std::unique_ptr<MidiSink> open(std::int32_t deviceNumber, std::int32_t &rc) override;
};
