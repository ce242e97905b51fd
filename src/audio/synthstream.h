#pragma once

// The built-in synthesizer's output: stereo float audio on the desktop's
// default output, a few milliseconds of it buffered so that a key sounds at
// once. Through PulseAudio (and PipeWire's PulseAudio service) it is a stream
// of libpulse's own, which rests (is corked, its buffer made longer) after a
// few seconds in which nothing sounded, so that neither the program nor the
// sound server wakes hundreds of times a second for silence, and which runs
// again, its buffer short, the moment a note comes. Through ALSA or JACK (no sound server, or a JACK desktop) it is
// an RtAudio stream that always runs.
//
// A stream the sound system ended (the server went away) stays lost; its
// owner lets it go and opens another once a server answers again.

#include <RtAudio.h>

#include <QString>

#include <memory>
#include <string>

class SynthStream
{
public:
    // Fills `frames` frames of each channel, on the stream's own thread.
    // Returns whether anything sounds: false for silence, which may let the
    // stream rest.
    using Render = bool (*)(float *left, float *right, unsigned int frames, void *user);

    struct Request
    {
        unsigned int periodFrames = 64; // frames rendered at a time
        unsigned int periods = 3;       // periods the output holds
        unsigned int sampleRate = 0;    // 0: the sound system's own
        std::string name;
        Render render = nullptr;
        void *user = nullptr;
        // Only through this sound system (a stream opened again after its
        // server went away); UNSPECIFIED tries them all, PulseAudio first.
        RtAudio::Api onlyApi = RtAudio::UNSPECIFIED;
        // Seconds of silence before the stream rests; 0 never rests.
        double restAfterSeconds = 3.0;
    };

    // Opens and starts a stream (through the sound module, loaded now if it
    // is not yet), or returns null with the reason in `error`.
    static std::unique_ptr<SynthStream> open(const Request &request, QString &error);

    virtual ~SynthStream() = default;

    virtual RtAudio::Api api() const = 0;
    virtual unsigned int sampleRate() const = 0;
    virtual unsigned int periodFrames() const = 0;
    virtual unsigned int periods() const = 0;
    // Audio held between a render and the speaker, in frames.
    virtual unsigned long latencyFrames() const = 0;
    // Gaps seen in the output while it ran (not while it rested).
    virtual long gaps() const = 0;

    // A note is coming: a resting stream runs again. Any thread; never waits
    // on the sound server.
    virtual void wake() = 0;
    virtual bool resting() const = 0;
    // The sound system ended the stream; it renders no more.
    virtual bool lost() const = 0;
    // Why it was lost, for the log.
    virtual QString lostReason() const = 0;
};

// The sound module's maker of streams, which SynthStream::open asks.
inline constexpr char kOpenSynthStreamSymbol[] = "ondavel_sound_open_synth_stream";
using OpenSynthStreamFunction = std::unique_ptr<SynthStream>(const SynthStream::Request &, QString &);

// In the sound module: libpulse's stream, when a PulseAudio server answers;
// null otherwise, with the reason in `error`.
std::unique_ptr<SynthStream> OpenPulseSynthStream(const SynthStream::Request &request, QString &error);
