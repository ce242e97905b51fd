#pragma once

// Where a recording's sound comes from. Besides the desktop's default input
// (rtaudioio.cpp) the recorder has two sources of its own: the built-in
// synthesizer's output, taken from the synthesizer tap before the sound
// server has it, and the desktop's sound, taken from the monitor of the
// default output through PulseAudio.

#include "recording/audioio.h"

#include <QString>

#include <memory>

enum class RecordSource
{
    Piano,        // the built-in synthesizer's own output
    DesktopSound, // everything the desktop plays
    Microphone,   // the desktop's default input
};

// The source of that kind. A capture factory set for tests stands in for
// every kind.
std::unique_ptr<CaptureSource> MakeCaptureSource(RecordSource source);

// The synthesizer's sound, at the recording's rate. The synthesizer hands
// its blocks over irregularly (in bursts, or not at all while it is silent or
// closed); the recording still lasts as long as the wall clock says, the
// gaps filled with silence.
std::unique_ptr<CaptureSource> MakeSynthCapture();

// The monitor of the desktop's default output, through PulseAudio (which
// PipeWire desktops serve as well); the sound module's.
std::unique_ptr<CaptureSource> MakeDesktopSoundCapture();

// The name of the default output's monitor as the sound server gives it, or
// an empty text with what failed in `error`.
QString DefaultOutputMonitor(QString &error);

// The sound module's makers of the two.
inline constexpr char kMakeDesktopSoundCaptureSymbol[] = "ondavel_sound_make_desktop_sound_capture";
inline constexpr char kDefaultOutputMonitorSymbol[] = "ondavel_sound_default_output_monitor";
using DefaultOutputMonitorFunction = QString(QString &);
