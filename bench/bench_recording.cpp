// The recorder: processor time per second of recording (the loop that keeps
// the labels current, the wave device and the writer together), and how much
// the program's memory grows over a long recording. A generated input stands
// in for the sound card. Then the record sources against each other: the
// piano's own sound (the synthesizer rendered as its stream would render it,
// with and without a change of rate) and the desktop's default input through
// a real sound server, where one runs (PULSE_SERVER).

#include "app/kit/globals.h"
#include "midi/modmidi.h"
#include "midi/synthoutput.h"
#include "recording/audioio.h"
#include "recording/frmrecord.h"
#include "generatedaudio.h"
#include "privatepulse.h"
#include "processprobe.h"
#include "recording/modrecord.h"
#include "recording/sndfileptr.h"
#include "recording/wavedevice.h"
#include "recording/waveplayer.h"
#include "settings/modregistry.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>

namespace {

struct Take
{
    double wallSeconds = 0;
    double cpuSeconds = 0;
    qint64 statusPasses = 0;
    qint64 fileBytes = 0;
    double recordToSave = 0; // from the first status pass of the take to the save command
};

// A Record Control fresh from the settings, recording in that format.
frmRecord *FreshWindow(const char *bits, const char *rate)
{
    RegWriteString(kKeyRecordOption, QStringLiteral("SBits"), QString::fromLatin1(bits));
    RegWriteString(kKeyRecordOption, QStringLiteral("SSample"), QString::fromLatin1(rate));
    if (frmRecord::exists())
        delete frmRecord::instance();
    return frmRecord::instance();
}

// One recording through the window, stopped after `ms`; `at` (if given) runs
// once `atMs` into the recording.
Take RecordThroughWindow(frmRecord *w, const QString &file, int ms, int atMs = -1,
                         const std::function<void()> &at = {})
{
    w->txtFileName->setText(file);
    Take take;
    std::chrono::steady_clock::time_point recordSent;
    WaveDevice::instance().setCommandObserver([&](const QString &c) {
        if (c == kCmdStatus)
            ++take.statusPasses;
        // The first status pass comes as soon as the take runs.
        if (c == kCmdStatus && take.statusPasses == 1)
            recordSent = std::chrono::steady_clock::now();
        if (c.startsWith(QStringLiteral("save ")))
            take.recordToSave = std::chrono::duration<double>(std::chrono::steady_clock::now() - recordSent).count();
    });
    if (at)
        QTimer::singleShot(atMs, w, at);
    QTimer::singleShot(ms, w, [w] { w->cmdStop->click(); });
    const double cpu0 = ProcessCpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    w->cmdRecord->click();
    take.cpuSeconds = ProcessCpuSeconds() - cpu0;
    take.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    WaveDevice::instance().setCommandObserver(nullptr);
    take.fileBytes = QFileInfo(file).size();
    return take;
}

// Processor seconds per second of a real-time recording, 16 bits at
// 48000 Hz; the generator's own work (a sine per sample) is included.
void BM_RecordingCpuPerSecond(benchmark::State &state)
{
    QTemporaryDir dir;
    frmRecord *w = FreshWindow("16", "48000");
    SetCaptureFactory([] { return std::make_unique<GeneratedCapture>(GeneratedCapture::Options{}); });
    Take total;
    for (auto _ : state) {
        const Take t = RecordThroughWindow(w, dir.filePath(QStringLiteral("cpu.wav")), 3000);
        total.wallSeconds += t.wallSeconds;
        total.cpuSeconds += t.cpuSeconds;
        total.statusPasses += t.statusPasses;
        state.SetIterationTime(t.wallSeconds);
    }
    SetCaptureFactory(nullptr);
    state.counters["cpu_s_per_s"] = total.cpuSeconds / total.wallSeconds;
    state.counters["passes_per_s"] = double(total.statusPasses) / total.wallSeconds;
}
BENCHMARK(BM_RecordingCpuPerSecond)->UseManualTime()->Iterations(2)->Unit(benchmark::kSecond);

// A long recording: ten minutes of 16-bit, 48000 Hz stereo sound (about
// 110 MB) generated at thirty times real time. Memory is read two seconds
// in and again just before Stop.
void BM_MemoryGrowthLongRecording(benchmark::State &state)
{
    QTemporaryDir dir;
    frmRecord *w = FreshWindow("16", "48000");
    GeneratedCapture::Options fast;
    fast.speed = 30;
    SetCaptureFactory([fast] { return std::make_unique<GeneratedCapture>(fast); });
    qint64 early = 0;
    qint64 late = 0;
    Take t;
    for (auto _ : state) {
        const int ms = 20000;
        QTimer::singleShot(ms - 100, [&] { late = ProcessStatusKb("VmRSS"); });
        t = RecordThroughWindow(w, dir.filePath(QStringLiteral("long.wav")), ms, 2000,
                                [&] { early = ProcessStatusKb("VmRSS"); });
        state.SetIterationTime(t.wallSeconds);
    }
    SetCaptureFactory(nullptr);
    state.counters["recorded_MB"] = double(t.fileBytes) / 1e6;
    state.counters["recorded_min"] = double(t.fileBytes) / (48000.0 * 4) / 60;
    state.counters["rss_2s_KiB"] = double(early);
    state.counters["rss_end_KiB"] = double(late);
    state.counters["growth_KiB"] = double(late - early);
}
BENCHMARK(BM_MemoryGrowthLongRecording)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// A 440 Hz tone of `seconds`, 16 bits at 48000 Hz.
bool WriteTone(const QString &file, int seconds)
{
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    const SndfilePtr f(sf_open(QFile::encodeName(file).constData(), SFM_WRITE, &info));
    if (!f)
        return false;
    std::vector<short> samples(std::size_t(48000) * 2);
    for (std::size_t i = 0; i < 48000; ++i)
        samples[2 * i] = samples[2 * i + 1] = short(std::lround(8000 * std::sin(2 * M_PI * 440 * double(i) / 48000)));
    for (int s = 0; s < seconds; ++s) {
        if (sf_writef_short(f.get(), samples.data(), 48000) != 48000)
            return false;
    }
    return true;
}

// The synthesizer rendered in 10 ms periods by the clock from a thread of its
// own, as its audio stream renders it.
class SynthFeeder
{
public:
    explicit SynthFeeder(SynthOutput &synth)
        : m_synth(synth)
    {
        m_thread = std::thread([this] {
            const int period = int(m_synth.sampleRate()) / 100;
            std::vector<float> l(static_cast<std::size_t>(period));
            std::vector<float> r(static_cast<std::size_t>(period));
            const auto start = std::chrono::steady_clock::now();
            for (std::int64_t done = 0; !m_stop;) {
                const auto due = std::int64_t(
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * 100);
                for (; done < due; ++done)
                    m_synth.render(l.data(), r.data(), period);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    ~SynthFeeder()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    SynthOutput &m_synth;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Processor seconds per second of a five-second recording from `source`,
// 16 bits at `rate`; for the piano, the synthesizer plays a held chord
// meanwhile, and the same five seconds of it without a recording are
// measured too, so that the recording's own share shows. Also how far the
// file's length is from the time between the take's first status pass and
// its save command, which the take's own run spans.
void RecordFromSource(benchmark::State &state, const char *source, bool piano)
{
    const int rate = int(state.range(0));
    QTemporaryDir dir;
    RegWriteString(kKeyRecordOption, QStringLiteral("Source"), QString::fromLatin1(source));
    frmRecord *w = FreshWindow("16", rate == 48000 ? "48000" : "44100");
    SetCaptureFactory(nullptr);
    if (piano) {
        SetSynthAudioOutput(false);
        MidiDeviceId = MIDI_MAPPER;
        OpenCurrentMidiDevice();
        if (!OpenSynth()) {
            state.SkipWithError("no General MIDI SoundFont");
            return;
        }
        for (std::int16_t key : {12, 16, 19, 24})
            StartNote(key);
    } else if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) {
        state.SkipWithError("no private PulseAudio (PULSE_SERVER) to record the default input from");
        return;
    }
    // The desktop plays meanwhile: an idle null sink would hand its sound
    // over in two-second blocks, which no desktop's own output does.
    WavePlayer player;
    if (!piano) {
        player.FileName = dir.filePath(QStringLiteral("tone.wav"));
        if (!WriteTone(player.FileName, 60) || player.setCommand(QStringLiteral("Open")) != 0
            || player.setCommand(QStringLiteral("Play")) != 0) {
            state.SkipWithError("the tone could not be played");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    }
    const int ms = 5000;
    Take total;
    double baselineCpu = 0;
    double baselineWall = 0;
    double lengthError = 0;
    for (auto _ : state) {
        std::unique_ptr<SynthFeeder> feeder;
        if (piano) {
            feeder = std::make_unique<SynthFeeder>(*OpenSynth());
            const double cpu0 = ProcessCpuSeconds();
            const auto wall0 = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            baselineCpu += ProcessCpuSeconds() - cpu0;
            baselineWall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        }
        const QString file = dir.filePath(QStringLiteral("source.wav"));
        const Take t = RecordThroughWindow(w, file, ms);
        total.wallSeconds += t.wallSeconds;
        total.cpuSeconds += t.cpuSeconds;
        const double recorded = double(t.fileBytes - 44) / (rate * 4);
        const double error = (recorded - t.recordToSave) / t.recordToSave;
        if (std::abs(error) > std::abs(lengthError))
            lengthError = error;
        state.SetIterationTime(t.wallSeconds);
    }
    if (piano) {
        for (std::int16_t key : {12, 16, 19, 24})
            StopNote(key);
        CloseMidiDevice();
        SetSynthAudioOutput(true);
        state.counters["synth_alone_cpu_s_per_s"] = baselineCpu / baselineWall;
        state.counters["recording_share_cpu_s_per_s"] =
            total.cpuSeconds / total.wallSeconds - baselineCpu / baselineWall;
    }
    state.counters["cpu_s_per_s"] = total.cpuSeconds / total.wallSeconds;
    // The largest difference of the iterations, with its sign: + longer.
    state.counters["length_vs_wall_pct"] = 100 * lengthError;
    RegWriteString(kKeyRecordOption, QStringLiteral("Source"), QString());
}

void BM_RecordPianoSource(benchmark::State &state)
{
    RecordFromSource(state, "Piano", true);
}
// 44100 Hz is the synthesizer's 48000 converted; 48000 Hz is taken as it is.
BENCHMARK(BM_RecordPianoSource)->Arg(44100)->Arg(48000)->UseManualTime()->Iterations(2)->Unit(benchmark::kSecond);

void BM_RecordMicrophoneSource(benchmark::State &state)
{
    RecordFromSource(state, "Microphone", false);
}
BENCHMARK(BM_RecordMicrophoneSource)->Arg(44100)->Arg(48000)->UseManualTime()->Iterations(2)->Unit(benchmark::kSecond);

void BM_RecordDesktopSource(benchmark::State &state)
{
    RecordFromSource(state, "Desktop", false);
}
BENCHMARK(BM_RecordDesktopSource)->Arg(44100)->Arg(48000)->UseManualTime()->Iterations(2)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settings;
    RegUseFolder(settings.path());
    // None is expected; one would say what went wrong with the run.
    ShowErrorBox = [](const QString &text, const QString &, BoxReturn) { fprintf(stderr, "%s\n", qPrintable(text)); };
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
