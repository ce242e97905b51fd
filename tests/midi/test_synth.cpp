#include "app/kit/globals.h"
#include "audio/synthtap.h"
#include "common/testsupport.h"
#include "midi/modmidi.h"
#include "midi/synthoutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

struct Stereo
{
    std::vector<float> left, right;
};

Stereo render(SynthOutput &synth, double seconds)
{
    const int frames = static_cast<int>(seconds * synth.sampleRate());
    Stereo out{std::vector<float>(frames), std::vector<float>(frames)};
    // In periods, as the audio stream would ask for them.
    for (int done = 0; done < frames; done += 64)
        synth.render(out.left.data() + done, out.right.data() + done, std::min(64, frames - done));
    return out;
}

std::vector<float> mono(const Stereo &s)
{
    std::vector<float> m(s.left.size());
    for (std::size_t i = 0; i < m.size(); ++i)
        m[i] = 0.5f * (s.left[i] + s.right[i]);
    return m;
}

double rms(const std::vector<float> &x)
{
    double sum = 0.0;
    for (float v : x)
        sum += double{v} * v;
    return x.empty() ? 0.0 : std::sqrt(sum / x.size());
}

std::vector<float> hannWindowed(const std::vector<float> &x)
{
    std::vector<float> w(x.size());
    const double n = static_cast<double>(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        w[i] = static_cast<float>(x[i] * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / (n - 1))));
    return w;
}

// Magnitude at one frequency (Goertzel).
double magnitudeAt(const std::vector<float> &x, double frequency, double rate)
{
    const double coeff = 2.0 * std::cos(2.0 * std::numbers::pi * frequency / rate);
    double s1 = 0.0, s2 = 0.0;
    for (float v : x) {
        const double s0 = v + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - coeff * s1 * s2));
}

// The fundamental by harmonic product spectrum: the frequency whose first
// three harmonics together are strongest. A louder overtone (some piano
// samples put more energy at 440 than at 220 Hz) does not fool it.
double fundamental(const std::vector<float> &signal, double rate)
{
    const std::vector<float> x = hannWindowed(signal);
    double best = 0.0, bestScore = -1.0;
    for (double f = 60.0; f <= 700.0; f += 1.0) {
        const double score = magnitudeAt(x, f, rate) * magnitudeAt(x, 2 * f, rate) * magnitudeAt(x, 3 * f, rate);
        if (score > bestScore) {
            bestScore = score;
            best = f;
        }
    }
    return best;
}

class BuiltInSynth : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (FindSoundFont().isEmpty())
            GTEST_SKIP() << "no General MIDI SoundFont installed (fluid-soundfont-gm)";
        SetSynthAudioOutput(false);
        MidiDeviceId = MIDI_MAPPER;
        OpenCurrentMidiDevice();
        ASSERT_EQ(MidiResult, 0);
        ASSERT_NE(OpenSynth(), nullptr);
        EXPECT_FALSE(OpenSynth()->hasAudioStream());
    }
    void TearDown() override { CloseMidiDevice(); }

    TempSettings settings;
    ErrorBoxCatcher errors;
};

TEST_F(BuiltInSynth, KeyNineSoundsA3AndStopsAfterItsRelease)
{
    SynthOutput &synth = *OpenSynth();
    const double rate = synth.sampleRate();
    SelectInstrument(0, 0);
    const double idle = rms(mono(render(synth, 0.1)));

    StartNote(9);
    render(synth, 0.05); // past the attack
    const std::vector<float> held = mono(render(synth, 0.5));
    const double level = rms(held);
    EXPECT_GT(level, 0.005) << "the note is silent";
    const double pitch = fundamental(held, rate);
    EXPECT_NEAR(pitch, 220.0, 4.0);

    StopNote(9);
    render(synth, 2.5); // release and reverb tail
    const double after = rms(mono(render(synth, 0.1)));
    EXPECT_LT(after, std::max(idle, 1e-5) + level / 1000.0) << "still sounding after the release";
}

// How loud key 9 still is after three seconds held, on the channel's
// current program; the note is released and has died away on return.
double levelLateInAHeldNote(SynthOutput &synth)
{
    StartNote(9);
    render(synth, 3.0);
    const double late = rms(mono(render(synth, 0.2)));
    StopNote(9);
    render(synth, 3.0);
    return late;
}

TEST_F(BuiltInSynth, ProgramChangeReachesTheSynth)
{
    // The same key on organ (program 16) sustains where the piano decays.
    SynthOutput &synth = *OpenSynth();
    SelectInstrument(0, 16);
    const double organLate = levelLateInAHeldNote(synth);
    SelectInstrument(0, 0);
    const double pianoLate = levelLateInAHeldNote(synth);
    EXPECT_GT(organLate, 2.0 * pianoLate);
}

TEST_F(BuiltInSynth, ProgramChangeIgnoresThePackedValuesUnusedThirdByte)
{
    // A program change is two bytes; a port never sees the third byte of the
    // packed value, and neither does the synthesizer.
    SynthOutput &synth = *OpenSynth();
    SelectInstrument(0, 0);
    const double pianoLate = levelLateInAHeldNote(synth);
    synth.send(0xC0u | (16u << 8) | (0xFFu << 16));
    const double organLate = levelLateInAHeldNote(synth);
    EXPECT_GT(organLate, 2.0 * pianoLate);
}

// What the synthesizer renders reaches a tap sample for sample, and nothing
// does once the tap is removed.
TEST_F(BuiltInSynth, TheTapHearsExactlyWhatIsRendered)
{
    struct Keeper final : SynthTap
    {
        Stereo kept;
        unsigned int rate = 0;
        void rendered(const float *left, const float *right, std::size_t frames, unsigned int r) override
        {
            kept.left.insert(kept.left.end(), left, left + frames);
            kept.right.insert(kept.right.end(), right, right + frames);
            rate = r;
        }
    } keeper;
    SynthOutput &synth = *OpenSynth();
    SetSynthTap(&keeper);
    StartNote(9);
    const Stereo played = render(synth, 0.2);
    StopNote(9);
    SetSynthTap(nullptr);
    render(synth, 0.1);

    EXPECT_EQ(keeper.rate, synth.sampleRate());
    EXPECT_EQ(keeper.kept.left, played.left);
    EXPECT_EQ(keeper.kept.right, played.right);
    EXPECT_GT(rms(mono(played)), 0.005);
}

} // namespace
