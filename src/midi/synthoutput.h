#pragma once

// The built-in synthesizer behind "MIDI Mapper": FluidSynth with the system's
// General MIDI SoundFont, rendered in the output stream's callback (audio/
// synthstream.h) so that the buffer between a key press and the speaker stays
// a few milliseconds long. When the sound server goes away the piano says so
// once and opens its output again as soon as a server answers.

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
        double restAfterSeconds = 3.0; // silence before the output rests; 0: never
        bool wholeSoundFont = false; // every preset held, not only those played (comparisons)
        // The notes expected; samples for others are read only once one of
        // them is played.
        int lowestNote = 0;
        int highestNote = 127;
    };

    // On failure rc is kMidiErrNoDevice (no SoundFont), kMidiErrNoMem (no
    // synthesizer, also when FluidSynth is not installed) or kMidiErrNoDriver
    // (no audio output), and null comes back.
    static std::unique_ptr<SynthOutput> open(const Options &options, std::int32_t &rc);
    ~SynthOutput() override;

    void send(std::uint32_t message) override;

    // Renders frames of stereo audio into left and right, at the level the
    // speaker gets. The audio stream's callback calls this; with no stream a
    // caller may render directly.
    void render(float *left, float *right, int frames);

    bool hasAudioStream() const;     // a stream plays now (none while its sound server is gone)
    bool outputResting() const;      // the stream rests, nothing having sounded for a while
    QString audioApi() const;        // "pulse", "alsa", "jack"; empty without a stream
    unsigned int sampleRate() const;
    unsigned int bufferFrames() const;  // frames per callback
    unsigned int bufferCount() const;   // periods the output was asked to hold
    double outputLatencyMs() const;     // audio buffered after render(), 0 without a stream
    long underruns() const;             // gaps seen in the output while it ran
    long reopenings() const;            // streams opened again after their server went away
    QString soundFontPath() const;

    // While the sound server is gone the output is tried again this often:
    // an attempt costs next to nothing (a refused connection), and the piano
    // sounds again well within two seconds of a server answering.
    static constexpr int kRetryMs = 500;

private:
    SynthOutput();
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The notice shown once when the synthesizer's sound server goes away.
QString SoundUnavailableText();

// The first of the General MIDI SoundFonts looked for that exists, or an
// empty string.
QString FindSoundFont();
