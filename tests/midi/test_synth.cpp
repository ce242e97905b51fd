#include "app/kit/globals.h"
#include "audio/synthtap.h"
#include "common/testsupport.h"
#include "midi/fluidapi.h"
#include "midi/modmidi.h"
#include "midi/synthoutput.h"
#include "privatepulse.h"
#include "fourier.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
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

// The fundamental by harmonic product spectrum: the frequency whose first
// three harmonics together are strongest. A louder overtone (some piano
// samples put more energy at 440 than at 220 Hz) does not fool it.
double fundamental(const std::vector<float> &signal, double rate)
{
    const Spectrum x(signal.data(), signal.size(), static_cast<int>(rate));
    double best = 0.0, bestScore = -1.0;
    for (double f = 60.0; f <= 700.0; f += 1.0) {
        const double score = x.magnitude(f) * x.magnitude(2 * f) * x.magnitude(3 * f);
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

namespace {

double peakDbfs(const Stereo &s)
{
    float peak = 0.0f;
    for (std::size_t i = 0; i < s.left.size(); ++i)
        peak = std::max({peak, std::fabs(s.left[i]), std::fabs(s.right[i])});
    return 20.0 * std::log10(std::max(peak, 1e-9f));
}

// Holds `keys` for a second and lets them ring out, at the current velocity.
Stereo playAndRelease(SynthOutput &synth, const std::vector<std::int16_t> &keys)
{
    for (std::int16_t k : keys)
        StartNote(k);
    Stereo held = render(synth, 1.0);
    for (std::int16_t k : keys)
        StopNote(k);
    const Stereo tail = render(synth, 1.5);
    held.left.insert(held.left.end(), tail.left.begin(), tail.left.end());
    held.right.insert(held.right.end(), tail.right.begin(), tail.right.end());
    return held;
}

// One key at the default settings sounds as loud as the rest of the desktop,
// and ten keys at full velocity never reach full scale, whatever the
// instrument, yet stay loud.
TEST_F(BuiltInSynth, OneKeyIsLoudEnoughAndAChordNeverClips)
{
    SynthOutput &synth = *OpenSynth();
    ASSERT_EQ(NoteVelocity, 127);
    SelectInstrument(0, 0);
    const double one = peakDbfs(playAndRelease(synth, {9}));
    EXPECT_GE(one, -12.0);
    EXPECT_LE(one, -6.0);

    const std::vector<std::int16_t> chord = {0, 4, 7, 9, 12, 16, 19, 21, 24, 28};
    const std::vector<std::int16_t> cluster = {12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
    for (int program : {0, 19, 48, 61, 81}) {
        SCOPED_TRACE(program);
        SelectInstrument(0, static_cast<std::int16_t>(program));
        for (const auto &keys : {chord, cluster}) {
            const double peak = peakDbfs(playAndRelease(synth, keys));
            EXPECT_LT(peak, -0.5);
            EXPECT_GT(peak, -6.0);
        }
    }
}

// The synthesizer holds only the presets its channels play, for the notes
// the keys reach, yet sounds sample for sample as with the whole SoundFont:
// on the piano, an organ and strings, the drum kit of channel 10, a channel
// first played without an instrument, after instruments changed back and
// forth, and for a note beyond the keys.
TEST(SynthPresets, OnlyThePresetsAndNotesPlayedSoundAsTheWholeSoundFontDoes)
{
    if (FindSoundFont().isEmpty())
        GTEST_SKIP() << "no General MIDI SoundFont installed (fluid-soundfont-gm)";
    SynthOutput::Options options;
    options.audio = false;
    options.lowestNote = 48;
    options.highestNote = 99;
    std::int32_t rc = -1;
    auto part = SynthOutput::open(options, rc);
    ASSERT_NE(part, nullptr) << rc;
    options.wholeSoundFont = true;
    auto whole = SynthOutput::open(options, rc);
    ASSERT_NE(whole, nullptr) << rc;

    const auto both = [&](std::uint32_t message) {
        part->send(message);
        whole->send(message);
    };
    const auto select = [&](std::uint32_t channel, std::uint32_t program) {
        both(0xB0u | channel);
        both(0xB0u | channel | (32u << 8));
        both(0xC0u | channel | (program << 8));
    };
    const auto chord = [&](std::uint32_t channel, std::vector<std::uint32_t> notes = {48, 57, 60, 64, 99}) {
        for (std::uint32_t note : notes)
            both(0x90u | channel | (note << 8) | (110u << 16));
        const Stereo a = render(*part, 0.3), b = render(*whole, 0.3);
        for (std::uint32_t note : notes)
            both(0x80u | channel | (note << 8));
        const Stereo ra = render(*part, 0.3), rb = render(*whole, 0.3);
        EXPECT_GT(rms(mono(a)), 0.001) << "silent on channel " << channel;
        return a.left == b.left && a.right == b.right && ra.left == rb.left && ra.right == rb.right;
    };
    EXPECT_TRUE(chord(3)) << "a channel never given an instrument";
    select(0, 0);
    EXPECT_TRUE(chord(0)) << "piano";
    select(0, 19);
    EXPECT_TRUE(chord(0)) << "organ";
    select(1, 48);
    EXPECT_TRUE(chord(1)) << "strings";
    EXPECT_TRUE(chord(9)) << "the drum kit";
    select(9, 25);
    EXPECT_TRUE(chord(9)) << "another drum kit";
    select(0, 0);
    EXPECT_TRUE(chord(0)) << "the piano again";
    EXPECT_TRUE(chord(1)) << "the strings still";
    EXPECT_TRUE(chord(0, {24, 60})) << "a note beyond the keys";
    EXPECT_TRUE(chord(1, {24, 30})) << "notes beyond the keys on another channel";
}

// A synthesizer with a real audio stream, to a private sound server each test
// starts (and may stop and start again).
class SynthWithSound : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (FindSoundFont().isEmpty())
            GTEST_SKIP() << "no General MIDI SoundFont installed (fluid-soundfont-gm)";
        if (const QString why = PrivatePulse::missing(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ASSERT_EQ(pulse.start().toStdString(), "");
    }

    // Counts the blocks the synthesizer renders, and the loud ones.
    struct Counter final : SynthTap
    {
        std::atomic<long> blocks{0};
        std::atomic<long> loud{0};
        void rendered(const float *left, const float *, std::size_t frames, unsigned int) override
        {
            blocks.fetch_add(1);
            for (std::size_t i = 0; i < frames; ++i) {
                if (std::fabs(left[i]) > 0.01f) {
                    loud.fetch_add(1);
                    return;
                }
            }
        }
    };

    PrivatePulse pulse;
    ErrorBoxCatcher boxes;
};

// After a few quiet moments the output rests; a note-on brings it back at
// once and the note is rendered. (A tap would keep it awake, so it listens
// only once the note is under way.)
TEST_F(SynthWithSound, TheOutputRestsInSilenceAndANoteWakesIt)
{
    SynthOutput::Options options;
    options.restAfterSeconds = 0.3;
    std::int32_t rc = -1;
    auto synth = SynthOutput::open(options, rc);
    ASSERT_NE(synth, nullptr) << rc;
    EXPECT_EQ(synth->audioApi(), QStringLiteral("pulse"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return synth->outputResting(); }, 3000));
    QTest::qWait(300);
    EXPECT_TRUE(synth->outputResting());

    synth->send(0x90u | (57u << 8) | (127u << 16));
    EXPECT_FALSE(synth->outputResting());
    Counter counter;
    SetSynthTap(&counter);
    const bool heard = QTest::qWaitFor([&] { return counter.loud.load() > 0; }, 200);
    synth->send(0x80u | (57u << 8));
    SetSynthTap(nullptr);
    EXPECT_TRUE(heard);
}

// A tap (a recording of the piano) wants every block in real time, silence
// included: installing one wakes a resting output, which then stays awake
// until the tap goes.
TEST_F(SynthWithSound, AListeningTapKeepsTheOutputAwake)
{
    SynthOutput::Options options;
    options.restAfterSeconds = 0.3;
    std::int32_t rc = -1;
    auto synth = SynthOutput::open(options, rc);
    ASSERT_NE(synth, nullptr) << rc;
    ASSERT_TRUE(QTest::qWaitFor([&] { return synth->outputResting(); }, 3000));

    Counter counter;
    SetSynthTap(&counter);
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.blocks.load() > 0; }, 500)) << "the tap hears nothing";
    QTest::qWait(1000);
    EXPECT_FALSE(synth->outputResting());
    // About a second of blocks of 64 frames at 44.1 or 48 kHz.
    EXPECT_GT(counter.blocks.load(), 500);
    SetSynthTap(nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return synth->outputResting(); }, 3000));
}

// The sound server going away: one calm notice, no spinning while it is
// gone, and sound again within two seconds of a server answering, without a
// second notice.
TEST_F(SynthWithSound, TheOutputOpensAgainWhenTheSoundServerComesBack)
{
    std::int32_t rc = -1;
    auto synth = SynthOutput::open(SynthOutput::Options{}, rc);
    ASSERT_NE(synth, nullptr) << rc;
    Counter counter;
    SetSynthTap(&counter);

    pulse.kill();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.texts.isEmpty(); }, 3000));
    const double cpu = ProcessCpuSeconds();
    QElapsedTimer gone;
    gone.start();
    // Keys pressed meanwhile are taken without waiting on the server (one
    // that waited would hang here; the bound only leaves a busy machine room).
    for (int i = 0; i < 20; ++i)
        synth->send(0x90u | (60u << 8) | (100u << 16));
    EXPECT_LT(gone.elapsed(), 1000);
    QTest::qWait(2500);
    EXPECT_LT(ProcessCpuSeconds() - cpu, 0.25 * gone.elapsed() / 1000.0) << "spinning while the server is gone";
    EXPECT_FALSE(synth->hasAudioStream());
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.texts[0], SoundUnavailableText());
    EXPECT_EQ(boxes.returns[0], BoxReturn::AtOnce);

    ASSERT_EQ(pulse.start().toStdString(), "");
    QElapsedTimer back;
    back.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return synth->hasAudioStream(); }, 3000));
    EXPECT_LT(back.elapsed(), 2000);
    EXPECT_EQ(synth->reopenings(), 1);
    counter.loud.store(0);
    synth->send(0x90u | (64u << 8) | (127u << 16));
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.loud.load() > 0; }, 2500)) << "no sound after the server came back";
    synth->send(0x80u | (64u << 8));
    QTest::qWait(300);
    SetSynthTap(nullptr);
    EXPECT_EQ(boxes.texts.size(), 1) << "a second notice";
}

} // namespace

namespace {

// Opened in the background (as the program opens it): the open returns at
// once, a key pressed before the synthesizer is there is played as soon as it
// is, and an open that fails there fails as it would at once, box and all.
class SynthInBackground : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (FindSoundFont().isEmpty())
            GTEST_SKIP() << "no General MIDI SoundFont installed (fluid-soundfont-gm)";
        SetSynthAudioOutput(false);
        SetSynthOpensInBackground(true);
        MidiDeviceId = MIDI_MAPPER;
    }
    void TearDown() override
    {
        CloseMidiDevice();
        SetSynthOpensInBackground(false);
        SetSoundFontOverride(QString());
        SetFluidLibraryOverride({});
    }

    TempSettings settings;
    ErrorBoxCatcher errors;
};

TEST_F(SynthInBackground, AKeyPressedBeforeTheSynthIsReadySoundsOnceItIs)
{
    OpenCurrentMidiDevice();
    EXPECT_EQ(MidiResult, 0);
    EXPECT_NE(MidiOutHandle, 0);
    SelectInstrument(0, 0);
    StartNote(9);
    const bool early = OpenSynth() == nullptr;
    // As the piano's first frame does.
    LetBackgroundOpensStart();
    ASSERT_TRUE(QTest::qWaitFor([] { return OpenSynth() != nullptr; }, 10000));
    EXPECT_TRUE(early) << "the synthesizer was there at once; nothing waited";
    render(*OpenSynth(), 0.05);
    const std::vector<float> held = mono(render(*OpenSynth(), 0.5));
    EXPECT_GT(rms(held), 0.005) << "the early key is silent";
    EXPECT_NEAR(fundamental(held, OpenSynth()->sampleRate()), 220.0, 4.0);
    StopNote(9);
    EXPECT_TRUE(errors.texts.isEmpty());
}

TEST_F(SynthInBackground, AnOpenThatFailsThereShowsTheBoxAndLeavesNoOutputNorPedal)
{
    struct Failure
    {
        const char *what;
        const char *soundFont;
        const char *fluidLibrary;
        std::int32_t rc;
    };
    const Failure cases[] = {
        {"no SoundFont", "/nonexistent/ondavel-test.sf2", "", kMidiErrNoDevice},
        {"FluidSynth not installed", "", "libondavel-test-no-fluidsynth.so.3", kMidiErrNoMem},
    };
    for (const Failure &c : cases) {
        SCOPED_TRACE(c.what);
        errors.texts.clear();
        errors.returns.clear();
        SetSoundFontOverride(QString::fromUtf8(c.soundFont));
        SetFluidLibraryOverride(c.fluidLibrary);
        OpenCurrentMidiDevice();
        EXPECT_EQ(MidiResult, 0);
        StartNote(9);
        SetSustain(true);
        LetBackgroundOpensStart();
        // What the failed open leaves is asserted below.
        static_cast<void>(QTest::qWaitFor([] { return MidiOutHandle == 0; }, 5000));
        QTest::qWait(50);
        EXPECT_EQ(MidiResult, c.rc);
        EXPECT_EQ(MidiOutHandle, 0);
        ASSERT_EQ(errors.texts.size(), 1);
        EXPECT_EQ(errors.texts[0], MidiOpenErrorText(c.rc));
        EXPECT_EQ(errors.returns[0], BoxReturn::AfterOk);
        // Nothing held is left over for the next output.
        EXPECT_FALSE(SustainDown());
        StopNote(9);
    }
}

} // namespace
