#pragma once

// A stream on the desktop's default sound input or output, opened through
// the first sound system that takes it: PulseAudio (which PipeWire desktops
// serve as well), then ALSA, then, for output, JACK. The built-in synthesizer
// and the wave device open their streams here; each asks for its own format
// and buffers.

#include <RtAudio.h>

#include <QString>

#include <memory>
#include <string>
#include <vector>

// RtAudio reports the errors of an open stream through a callback that gets
// no user data, so each kind of stream keeps its last error apart: the
// synthesizer's trouble never shows as the recorder's.
enum class AudioStreamUse
{
    Synth,    // the built-in synthesizer's output
    Capture,  // the recorder's input (the only input)
    Playback, // the recorder's output
};

struct DesktopStreamRequest
{
    AudioStreamUse use = AudioStreamUse::Playback;
    unsigned int channels = 2;
    RtAudioFormat format = RTAUDIO_SINT16;
    unsigned int sampleRate = 0;      // 0: the device's preferred rate
    unsigned int bufferFrames = 0;    // frames per callback; 0: the sound system's choice
    unsigned int numberOfBuffers = 0; // 0: the sound system's choice
    RtAudioStreamFlags flags = 0;
    std::string streamName;
    RtAudioCallback callback = nullptr;
    void *user = nullptr;
    // Only these sound systems, in the usual order; empty: all of them.
    std::vector<RtAudio::Api> apis;
};

struct DesktopStream
{
    std::unique_ptr<RtAudio> audio; // open, not started; null if none opened
    RtAudio::Api api = RtAudio::UNSPECIFIED;
    unsigned int sampleRate = 0;
    unsigned int bufferFrames = 0;    // as the sound system settled them
    unsigned int numberOfBuffers = 0; // as the sound system settled them; 0 if it did not say
    QString error;                    // why none opened
};

DesktopStream OpenDesktopStream(const DesktopStreamRequest &request);

// Starts a stream opened by OpenDesktopStream for `use`. Returns an empty
// text once it runs, or why it does not.
QString StartDesktopStream(RtAudio &audio, AudioStreamUse use);

// How a stream ends: its buffered audio dropped at once (an output whose
// notes are over anyway), or what is under way finished first (an input whose
// last samples belong to the recording).
enum class StreamEnd { Drop, Finish };

// Stops and closes a stream and lets it go; best effort, never throws.
void CloseDesktopStream(std::unique_ptr<RtAudio> &audio, StreamEnd end);

// The last error the sound system reported for the stream of `use` since it
// was last opened or started; empty if none.
QString DesktopStreamError(AudioStreamUse use);

// Whether the sound system has ended the running stream of `use` (the sound
// server went away, the device is gone) since it was last opened or started.
// RtAudio only warns when a block cannot be read or written and then calls the
// stream's callback again at once, so a stream's callback asks this first and,
// when it is so, returns 2: RtAudio then stops the stream instead of spinning,
// and DesktopStreamError says what happened.
bool DesktopStreamLost(AudioStreamUse use);
