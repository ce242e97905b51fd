#pragma once

// The built-in synthesizer behind "MIDI Mapper": FluidSynth with the system's
// General MIDI SoundFont, rendered in an RtAudio output callback so that the
// buffer between a key press and the speaker stays a few milliseconds long.

#include "midi/midisink.h"

#include <QString>

#include <cstdint>
#include <memory>

class SynthOutput final : public MidiSink
{
public:
    struct Options
    {
        bool audio = true;         // open an audio stream; off: render() on demand only
        QString soundFont;         // empty: FindSoundFont()
        bool dynamicSamples = true; // load a preset's samples when it is selected
        unsigned int sampleRate = 48000; // without audio; a stream takes its device's rate
        bool tap = true;           // hand what is rendered to the synthesizer tap (off: an offline render)
    };

    // On failure rc is kMidiErrNoDevice (no SoundFont), kMidiErrNoMem (no
    // synthesizer) or kMidiErrNoDriver (no audio output), and null comes back.
    static std::unique_ptr<SynthOutput> open(const Options &options, std::int32_t &rc);
    ~SynthOutput() override;

    void send(std::uint32_t message) override;

    // Renders frames of stereo audio into left and right. The audio stream's
    // callback calls this; with no stream a caller may render directly.
    void render(float *left, float *right, int frames);

    bool hasAudioStream() const;
    QString audioApi() const;        // "pulse", "alsa", "jack"; empty without a stream
    unsigned int sampleRate() const;
    unsigned int bufferFrames() const;  // frames per callback
    unsigned int bufferCount() const;   // periods the output was asked to hold
    double outputLatencyMs() const;     // audio buffered after render(), 0 without a stream
    long underruns() const;             // gaps seen in the output (reported, or audio behind the clock)
    QString soundFontPath() const;

private:
    SynthOutput();
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The first of the General MIDI SoundFonts looked for that exists, or an
// empty string.
QString FindSoundFont();
