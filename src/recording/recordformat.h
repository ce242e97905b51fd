#pragma once

// The recording format the Option dialog chose, as stored, and where the
// recording's sound comes from.

#include "recording/capturesources.h"

// Reads "SBits" and "SSample" into RecordBits and RecordSampleRate. Only the
// formats the Option dialog offers are taken; anything else (empty, or a
// value edited by hand) gives "16" and "44100". Start-up and the Record
// Control's load both read the format through here.
void ReadRecordFormat();

// The source stored under "Source"; when none is (or a hand edit that names
// none), the one that fits the open output: the built-in synthesizer's own
// sound while "MIDI Mapper" is the output, the desktop's sound while an
// external port plays it.
RecordSource ReadRecordSource();
void WriteRecordSource(RecordSource source);
