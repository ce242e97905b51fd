// Where a recording's sound comes from: the built-in synthesizer's own output
// (rendered here without a sound card, as its stream would render it), the
// desktop's sound through the private PulseAudio of the test run, and which
// of them a recording takes when the user has chosen none.

#include "privatepulse.h"
#include "recordingtest.h"

#include "app/kit/globals.h"
#include "midi/modmidi.h"
#include "midi/synthoutput.h"
#include "recording/capturesources.h"
#include "recording/recordformat.h"
#include "recording/wavedevice.h"
#include "recording/waveplayer.h"
#include "settings/modregistry.h"

#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <chrono>
#include <functional>
#include <random>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The synthesizer rendered from a thread of its own, as its audio stream
// renders it: 10 ms periods by the clock, now and then late by up to
// `jitterMs` (and then several at once), and not at all from `pauseFrom` to
// `pauseTo` seconds after it starts, as a stream corked while the synthesizer
// is idle. Keeps what it rendered.
class SynthStream
{
public:
    struct Pattern
    {
        int jitterMs = 0;
        double pauseFrom = -1;
        double pauseTo = -1;
    };

    SynthStream(SynthOutput &synth, Pattern pattern)
        : m_synth(synth)
        , m_pattern(pattern)
    {
        m_thread = std::thread([this] { run(); });
    }
    ~SynthStream()
    {
        m_stop = true;
        m_thread.join();
    }

    std::vector<float> left()
    {
        QMutexLocker lock(&m_mutex);
        return m_left;
    }

private:
    void run()
    {
        const int period = int(m_synth.sampleRate()) / 100;
        std::vector<float> l(std::size_t(period), 0.0f);
        std::vector<float> r(std::size_t(period), 0.0f);
        std::mt19937 random(7);
        const Clock::time_point start = Clock::now();
        Clock::time_point base = start;
        std::int64_t rendered = 0;
        while (!m_stop) {
            const double t = SecondsSince(start);
            if (t >= m_pattern.pauseFrom && t < m_pattern.pauseTo) {
                // Corked: nothing is rendered, and it resumes from now.
                base = Clock::now();
                rendered = 0;
                Sleep(5);
                continue;
            }
            const auto due = std::int64_t(SecondsSince(base) * 100);
            for (; rendered < due; ++rendered) {
                m_synth.render(l.data(), r.data(), period);
                QMutexLocker lock(&m_mutex);
                m_left.insert(m_left.end(), l.begin(), l.end());
            }
            const int late = m_pattern.jitterMs > 0 ? int(random() % unsigned(m_pattern.jitterMs)) : 0;
            Sleep(10 + late);
        }
    }

    SynthOutput &m_synth;
    Pattern m_pattern;
    QMutex m_mutex;
    std::vector<float> m_left;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class RecordSources : public RecordingTest
{
protected:
    void SetUp() override
    {
        RecordingTest::SetUp();
        // The sources themselves, not the generated stand-in.
        SetCaptureFactory(nullptr);
    }

    void TearDown() override
    {
        Send(QStringLiteral("close s"));
        if (MidiOutHandle != 0)
            CloseMidiDevice();
        SetSynthAudioOutput(true);
        RecordingTest::TearDown();
    }

    // The built-in synthesizer as the output, without a sound card: it sounds
    // only when rendered.
    SynthOutput *openSynth()
    {
        if (FindSoundFont().isEmpty())
            return nullptr;
        SetSynthAudioOutput(false);
        MidiDeviceId = MIDI_MAPPER;
        OpenCurrentMidiDevice();
        if (OpenSynth())
            SelectInstrument(0, 0);
        return OpenSynth();
    }

    // How long a recording ran: at least from just after "record" returned to
    // just before "save" was sent, at most from just before the one to just
    // after the other. A busy machine widens the span; it never moves the
    // true length out of it.
    struct Span
    {
        double inner = 0;
        double outer = 0;
    };

    // Records from `source` in `format` into `file` for `ms`, running `during`
    // (if given) after `atMs`; `duringAt` (if given) is when `during` ran, in
    // seconds from the start.
    Span record(RecordSource source, const WaveFormat &format, const QString &file, int ms,
                const std::function<void()> &during = {}, int atMs = 0, double *duringAt = nullptr)
    {
        WaveDevice::instance().setIntendedFileName(file);
        WaveDevice::instance().setCaptureSource(source);
        EXPECT_EQ(Send(QStringLiteral("open new type waveaudio alias s")), kWaveOk);
        EXPECT_EQ(Send(QStringLiteral("set s bitspersample %1 channels %2 samplespersec %3")
                           .arg(format.bitsPerSample)
                           .arg(format.channels)
                           .arg(format.samplesPerSec)),
                  kWaveOk);
        const Clock::time_point before = Clock::now();
        const std::int32_t started = Send(QStringLiteral("record s"));
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(started, kWaveOk) << WaveDevice::instance().lastError();
        if (started != kWaveOk)
            return {};
        if (during) {
            Sleep(atMs);
            if (duringAt)
                *duringAt = SecondsSince(start);
            during();
            Sleep(ms - atMs);
        } else {
            Sleep(ms);
        }
        Span span;
        span.inner = SecondsSince(start);
        EXPECT_EQ(Send(QStringLiteral("save s ") + file), kWaveOk) << WaveDevice::instance().lastError();
        span.outer = SecondsSince(before);
        EXPECT_EQ(Send(QStringLiteral("close s")), kWaveOk);
        return span;
    }
};

// A key pressed while the piano is recorded is in the file at its pitch, and
// before it there is nothing at all: no room, no desktop. At the synthesizer's
// own rate the samples are the ones it rendered; at another rate they are
// converted and keep their pitch.
TEST_F(RecordSources, ThePianoRecordsTheKeyAtItsPitchAndNothingElse)
{
    if (!openSynth())
        GTEST_SKIP() << "no General MIDI SoundFont installed (fluid-soundfont-gm)";

    // The desktop plays a tone meanwhile, where a private PulseAudio runs.
    std::unique_ptr<WavePlayer> desktop;
    if (!qEnvironmentVariableIsEmpty("PULSE_SERVER")) {
        SetOutputFactory(nullptr);
        ASSERT_TRUE(WriteTone(path(QStringLiteral("tone.wav")), 880, 48000, 8.0));
        desktop = std::make_unique<WavePlayer>();
        desktop->FileName = path(QStringLiteral("tone.wav"));
        desktop->setCommand(QStringLiteral("Open"));
        desktop->setCommand(QStringLiteral("Play"));
    }

    for (const int rate : {48000, 44100}) {
        SCOPED_TRACE(rate);
        // A fresh synthesizer, still silent.
        SynthOutput *synth = openSynth();
        ASSERT_NE(synth, nullptr);
        ASSERT_EQ(synth->sampleRate(), 48000u);
        const QString file = path(QStringLiteral("piano %1.wav").arg(rate));
        SynthStream stream(*synth, {});
        // Key 21 of the keyboard is A above middle C.
        record(RecordSource::Piano, WaveFormat{16, 2, rate}, file, 1500, [] { StartNote(21); }, 500);
        StopNote(21);
        const std::vector<float> rendered = stream.left();

        const WavFile wav = ReadWav(file);
        ASSERT_TRUE(wav.ok);
        EXPECT_EQ(wav.info.samplerate, rate);
        const auto first = std::find_if(wav.samples.begin(), wav.samples.end(), [](short v) { return v != 0; });
        ASSERT_NE(first, wav.samples.end()) << "the recording is silent";
        const sf_count_t onset = (first - wav.samples.begin()) / 2;
        EXPECT_GT(onset, rate * 4 / 10);
        EXPECT_LT(onset, rate * 8 / 10);
        EXPECT_NEAR(MedianPitch(wav, onset + rate / 10), 440.0, 4.0);
        EXPECT_GT(LeftRms(wav, onset, onset + rate / 2), 300);

        if (rate == 48000) {
            const auto sounding = std::find_if(rendered.begin(), rendered.end(), [](float v) {
                return std::lrint(v * 32767.0f) != 0;
            });
            ASSERT_NE(sounding, rendered.end());
            const std::size_t from = std::size_t(sounding - rendered.begin());
            // The take ends with the clock, with silence after the last
            // period that reached it.
            const std::size_t n = std::min<std::size_t>(std::size_t(wav.frames() - onset - rate / 10),
                                                        rendered.size() - from);
            ASSERT_GT(n, 48000u / 2);
            std::size_t wrong = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const long expected = std::clamp(std::lrint(rendered[from + i] * 32767.0f), -32768L, 32767L);
                wrong += wav.samples[std::size_t(2 * (onset + sf_count_t(i)))] != expected;
            }
            EXPECT_EQ(wrong, 0u) << "of " << n << " samples";
        }
    }
    if (desktop)
        desktop->setCommand(QStringLiteral("Close"));
}

// However the synthesizer hands its sound over (not at all, steadily, late
// and in bursts, with a long corked pause), the recording lasts as long as the
// clock says, to 0.5 %, and a key sounds in it when it was pressed, to a
// tenth of a second.
TEST_F(RecordSources, ThePianosRecordingKeepsToTheClock)
{
    struct Case
    {
        const char *name;
        bool synth;
        SynthStream::Pattern pattern;
        int pressMs;
    };
    bool skipped = false;
    for (const Case &c : {Case{"no synthesizer sound at all", false, {}, 300}, Case{"steady", true, {}, 300},
                          Case{"late now and then, corked for 0.8 s", true, {30, 0.6, 1.4}, 1800}}) {
        SCOPED_TRACE(c.name);
        // A fresh synthesizer each time, with no note of the last case left.
        SynthOutput *synth = c.synth ? openSynth() : nullptr;
        if (c.synth && !synth) {
            skipped = true;
            continue;
        }
        std::unique_ptr<SynthStream> stream;
        if (synth)
            stream = std::make_unique<SynthStream>(*synth, c.pattern);
        const QString file = path(QStringLiteral("length.wav"));
        double pressed = 0;
        const Span span = record(RecordSource::Piano, WaveFormat{16, 2, 44100}, file, 3000, [] { StartNote(12); },
                                 c.pressMs, &pressed);
        StopNote(12);
        stream.reset();
        const WavFile wav = ReadWav(file);
        ASSERT_TRUE(wav.ok);
        const double recorded = double(wav.frames()) / 44100;
        EXPECT_GE(recorded, span.inner * 0.995) << recorded << " s recorded in " << span.inner << " s or more";
        EXPECT_LE(recorded, span.outer * 1.005) << recorded << " s recorded in " << span.outer << " s or less";
        if (c.synth) {
            const auto first = std::find_if(wav.samples.begin(), wav.samples.end(), [](short v) { return v != 0; });
            ASSERT_NE(first, wav.samples.end());
            const double onset = double((first - wav.samples.begin()) / 2) / 44100;
            EXPECT_NEAR(onset, pressed, 0.1);
        }
    }
    if (skipped)
        GTEST_SKIP() << "no General MIDI SoundFont installed: only the silent case ran";
}

TEST_F(RecordSources, WithNoneChosenTheSourceFollowsTheOutput)
{
    struct Case
    {
        const char *stored;
        std::int32_t device;
        RecordSource expected;
    };
    for (const Case &c : {Case{"", MIDI_MAPPER, RecordSource::Piano}, Case{"", 0, RecordSource::DesktopSound},
                          Case{"", 3, RecordSource::DesktopSound},
                          Case{"a hand edit", MIDI_MAPPER, RecordSource::Piano},
                          Case{"Microphone", MIDI_MAPPER, RecordSource::Microphone},
                          Case{"desktop", MIDI_MAPPER, RecordSource::DesktopSound},
                          Case{"Piano", 0, RecordSource::Piano}}) {
        RegWriteString(kKeyRecordOption, QStringLiteral("Source"), QString::fromLatin1(c.stored));
        MidiDeviceId = c.device;
        EXPECT_EQ(ReadRecordSource(), c.expected) << "\"" << c.stored << "\" with device " << c.device;
    }
    WriteRecordSource(RecordSource::DesktopSound);
    EXPECT_EQ(Stored(kKeyRecordOption, QStringLiteral("Source")), QStringLiteral("Desktop"));
}

// The desktop's sound is what its default output plays, taken from that
// output's monitor, for as long as the take ran; 8-bit samples come out
// signed as the take expects them.
TEST_F(RecordSources, TheDesktopSoundHoldsWhatTheDefaultOutputPlays)
{
    if (const QString why = PrivatePulse::missing(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    // A server of its own: in the test run's shared one, a tone another test
    // plays at the same time would be recorded too.
    PrivatePulse pulse;
    ASSERT_EQ(pulse.start().toStdString(), "");
    QString error;
    EXPECT_EQ(DefaultOutputMonitor(error), QStringLiteral("ondavel_null.monitor")) << error;

    SetOutputFactory(nullptr);
    ASSERT_TRUE(WriteTone(path(QStringLiteral("tone.wav")), 660, 48000, 10.0));
    WavePlayer player;
    player.FileName = path(QStringLiteral("tone.wav"));
    ASSERT_EQ(player.setCommand(QStringLiteral("Open")), 0) << player.lastError();
    ASSERT_EQ(player.setCommand(QStringLiteral("Play")), 0) << player.lastError();
    // An idle null sink finishes the long block under way before it follows
    // the player.
    Sleep(2500);
    for (const WaveFormat &format : {WaveFormat{16, 2, 44100}, WaveFormat{8, 2, 48000}}) {
        SCOPED_TRACE(format.bitsPerSample);
        const QString file = path(QStringLiteral("desktop.wav"));
        const Span span = record(RecordSource::DesktopSound, format, file, 1500);
        const WavFile wav = ReadWav(file);
        ASSERT_TRUE(wav.ok);
        EXPECT_EQ(wav.info.samplerate, format.samplesPerSec);
        // Its last moments are waited for: the take lasts as long as it ran.
        const double recorded = double(wav.frames()) / format.samplesPerSec;
        EXPECT_GE(recorded, span.inner * 0.995);
        EXPECT_LE(recorded, span.outer * 1.005);
        ASSERT_GT(wav.frames(), format.samplesPerSec);
        const sf_count_t from = format.samplesPerSec / 5;
        EXPECT_GT(LeftRms(wav, from, wav.frames()), 4000) << "the recording is (nearly) silent";
        EXPECT_NEAR(MedianPitch(wav, from), 660.0, 4.0);
    }
    player.setCommand(QStringLiteral("Close"));
}

TEST_F(RecordSources, NoSoundServerIsSaidAtOnceAndWritesNothing)
{
    const EnvironmentValue noServer("PULSE_SERVER", QFile::encodeName(path(QStringLiteral("no-server"))));
    WaveDevice::instance().setIntendedFileName(path(QStringLiteral("d.wav")));
    WaveDevice::instance().setCaptureSource(RecordSource::DesktopSound);
    ASSERT_EQ(Send(QStringLiteral("open new type waveaudio alias s")), kWaveOk);
    EXPECT_EQ(Send(QStringLiteral("record s")), kWaveErrNoInput);
    EXPECT_TRUE(WaveDevice::instance().lastError().contains(QStringLiteral("sound server")))
        << WaveDevice::instance().lastError();
    EXPECT_EQ(Send(QStringLiteral("close s")), kWaveOk);
    EXPECT_TRUE(FilesIn(dir.path()).isEmpty());
    EXPECT_TRUE(FilesIn(CacheFolder()).isEmpty());
}

} // namespace
