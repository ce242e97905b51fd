// The built-in synthesizer: what a key press costs the engine, what the
// SoundFont costs at start-up, how much audio the output buffers, how soon a
// press reaches the output (also from a resting output), and what the piano
// costs the machine while nothing is played.

#include "app/kit/globals.h"
#include "midi/modmidi.h"
#include "audio/desktopaudio.h"
#include "audio/synthtap.h"
#include "midi/synthoutput.h"
#include "latencystats.h"
#include "privatepulse.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <fcntl.h>
#include <cstring>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

// Drops the SoundFont from the page cache, so that a load reads the disk as
// on the first start after boot.
void evictSoundFont(const QString &path)
{
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// StartNote on the open built-in synthesizer, with each note released and
// the synthesizer rendered between presses (untimed), as while playing.
void BM_StartNote(benchmark::State &state)
{
    SetSynthAudioOutput(false);
    MidiDeviceId = MIDI_MAPPER;
    OpenCurrentMidiDevice();
    SynthOutput *synth = OpenSynth();
    if (MidiResult != 0 || !synth) {
        state.SkipWithError("the built-in synthesizer did not open");
        return;
    }
    SelectInstrument(0, 0);
    std::vector<float> left(64), right(64);
    std::int16_t key = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        StartNote(key);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        StopNote(key);
        synth->render(left.data(), right.data(), 64);
        key = static_cast<std::int16_t>((key + 7) % 41);
    }
    CloseMidiDevice();
}
BENCHMARK(BM_StartNote)->UseManualTime();

// Opening the synthesizer and loading the SoundFont. Arguments: dynamic
// sample loading (0/1), cold page cache (0/1).
void BM_SoundFontLoad(benchmark::State &state)
{
    SynthOutput::Options options;
    options.audio = false;
    options.dynamicSamples = state.range(0) != 0;
    const bool cold = state.range(1) != 0;
    const QString path = FindSoundFont();
    if (path.isEmpty()) {
        state.SkipWithError("no General MIDI SoundFont installed");
        return;
    }
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            evictSoundFont(path);
            state.ResumeTiming();
        }
        std::int32_t rc = 0;
        auto synth = SynthOutput::open(options, rc);
        benchmark::DoNotOptimize(synth.get());
        state.PauseTiming();
        synth.reset();
        state.ResumeTiming();
    }
    state.SetLabel(path.toStdString());
}
BENCHMARK(BM_SoundFontLoad)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"dynamic", "cold"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The first selection of an instrument whose samples are not loaded yet
// (with dynamic sample loading they are read at this moment).
void BM_FirstProgramChange(benchmark::State &state)
{
    SynthOutput::Options options;
    options.audio = false;
    options.dynamicSamples = true;
    const bool cold = state.range(0) != 0;
    std::int32_t rc = 0;
    auto synth = SynthOutput::open(options, rc);
    if (!synth) {
        state.SkipWithError("the built-in synthesizer did not open");
        return;
    }
    std::uint32_t program = 24;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            evictSoundFont(synth->soundFontPath());
            state.ResumeTiming();
        }
        synth->send(0xC0 + program * 256);
        state.PauseTiming();
        // Back to the piano, which unloads this program's samples again.
        synth->send(0xC0);
        program = program == 24 ? 40 : 24;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstProgramChange)->Arg(0)->Arg(1)->ArgName("cold")->Unit(benchmark::kMillisecond)->Iterations(20);

// The real audio output: how much audio it buffers after a render
// (latency_ms), and the gaps in it (gaps) while a player plays a chord every
// quarter second for ten seconds (seconds), once the stream has settled.
void BM_OutputLatency(benchmark::State &state)
{
    if (FindSoundFont().isEmpty()) {
        state.SkipWithError("no General MIDI SoundFont installed");
        return;
    }
    std::int32_t rc = 0;
    SynthOutput::Options options;
    options.audio = true;
    auto synth = SynthOutput::open(options, rc);
    if (!synth) {
        const std::string why = "no audio output could be opened (rc = " + std::to_string(rc)
            + "); a sound server or card is needed";
        state.SkipWithError(why.c_str());
        return;
    }
    char label[128];
    std::snprintf(label, sizeof label, "%s, %u Hz, %u frames x %u buffers",
                  synth->audioApi().toLocal8Bit().constData(), synth->sampleRate(), synth->bufferFrames(),
                  synth->bufferCount());
    state.SetLabel(label);
    std::this_thread::sleep_for(std::chrono::seconds(3));

    long gaps = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const long before = synth->underruns();
        const auto start = std::chrono::steady_clock::now();
        for (int beat = 0; beat < 40; ++beat) {
            for (int note : {60, 64, 67})
                synth->send(0x90u + (static_cast<std::uint32_t>(note + beat % 5) << 8) + (100u << 16));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            for (int note : {60, 64, 67})
                synth->send(0x80u + (static_cast<std::uint32_t>(note + beat % 5) << 8));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        gaps = synth->underruns() - before;
    }
    state.counters["latency_ms"] = synth->outputLatencyMs();
    state.counters["gaps"] = static_cast<double>(gaps);
    state.counters["seconds"] = seconds;
}
BENCHMARK(BM_OutputLatency)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

using Clock = std::chrono::steady_clock;

// The moment the synthesizer first renders sound after it was armed.
class OnsetTap final : public SynthTap
{
public:
    // -40 dBFS: a key at full velocity passes it within its first
    // millisecond; what is left of an earlier note does not.
    static constexpr float kOnsetLevel = 0.01f;

    void arm()
    {
        m_onset.store(0);
        m_armed.store(true);
    }
    // Nanoseconds on the steady clock, 0 until the onset.
    std::int64_t onset() const { return m_onset.load(); }

    void rendered(const float *left, const float *right, std::size_t frames, unsigned int) override
    {
        if (!m_armed.load(std::memory_order_relaxed))
            return;
        for (std::size_t i = 0; i < frames; ++i) {
            if (std::fabs(left[i]) > kOnsetLevel || std::fabs(right[i]) > kOnsetLevel) {
                m_onset.store(Clock::now().time_since_epoch().count());
                m_armed.store(false);
                return;
            }
        }
    }

private:
    std::atomic<bool> m_armed{false};
    std::atomic<std::int64_t> m_onset{0};
};

// A PulseAudio of the benchmark's own, so that its processor time can be read
// and no other client's sound counts, for a synthesizer to play into; null
// (the benchmark skipped) when none can be started here or there is no
// SoundFont to play.
std::unique_ptr<PrivatePulse> StartOwnPulse(benchmark::State &state)
{
    if (FindSoundFont().isEmpty()) {
        state.SkipWithError("no General MIDI SoundFont installed");
        return nullptr;
    }
    if (const QString why = PrivatePulse::missing(); !why.isEmpty()) {
        state.SkipWithError(why.toStdString().c_str());
        return nullptr;
    }
    auto pulse = std::make_unique<PrivatePulse>();
    if (const QString why = pulse->start(); !why.isEmpty()) {
        state.SkipWithError(why.toStdString().c_str());
        return nullptr;
    }
    return pulse;
}

// What the sound server plays, heard from the monitor of its output: the
// moment the first loud sample arrives after it was armed. The monitor's own
// short buffer is part of what it measures.
class MonitorEar
{
public:
    bool open()
    {
        DesktopStreamRequest request;
        request.use = AudioStreamUse::Capture;
        request.channels = 2;
        request.format = RTAUDIO_FLOAT32;
        request.sampleRate = 48000;
        request.bufferFrames = 64;
        request.numberOfBuffers = 2;
        request.streamName = "Ondavel benchmark ear";
        request.callback = &MonitorEar::callback;
        request.user = this;
        DesktopStream stream = OpenDesktopStream(request);
        m_audio = std::move(stream.audio);
        return m_audio && StartDesktopStream(*m_audio, AudioStreamUse::Capture).isEmpty();
    }
    ~MonitorEar() { CloseDesktopStream(m_audio, StreamEnd::Drop); }
    void arm()
    {
        m_heard.store(0);
        m_armed.store(true);
    }
    std::int64_t heard() const { return m_heard.load(); }

private:
    static int callback(void *, void *input, unsigned int frames, double, RtAudioStreamStatus, void *user)
    {
        auto *self = static_cast<MonitorEar *>(user);
        if (!input || !self->m_armed.load(std::memory_order_relaxed))
            return 0;
        const auto *x = static_cast<const float *>(input);
        for (unsigned int i = 0; i < 2 * frames; ++i) {
            if (std::fabs(x[i]) > OnsetTap::kOnsetLevel) {
                self->m_heard.store(Clock::now().time_since_epoch().count());
                self->m_armed.store(false);
                break;
            }
        }
        return 0;
    }

    std::unique_ptr<RtAudio> m_audio;
    std::atomic<bool> m_armed{false};
    std::atomic<std::int64_t> m_heard{0};
};

// Press to the first sample rendered with the note in it, through a real
// output on a private PulseAudio. Argument: 0 the output is running (a note
// sounded a moment before), 1 it rests (nothing sounded for longer than it
// waits before resting, as after ten seconds of silence). "to_speaker_ms"
// adds the audio the output holds after a render.
void BM_PressToFirstSample(benchmark::State &state)
{
    const bool resting = state.range(0) != 0;
    const auto pulse = StartOwnPulse(state);
    if (!pulse)
        return;
    SynthOutput::Options options;
    // Resting after one second rather than three keeps the run short; the
    // way back is the same however long the output has rested.
    options.restAfterSeconds = 1.0;
    std::int32_t rc = 0;
    auto synth = SynthOutput::open(options, rc);
    if (!synth) {
        state.SkipWithError("no audio output could be opened on the private PulseAudio");
        return;
    }
    // The tap listens only from the press to the onset: a tap that listens
    // keeps the output awake, and installing one wakes it as the note does.
    OnsetTap tap;
    MonitorEar ear;
    const bool hearing = ear.open();
    synth->send(0xC0); // piano
    std::vector<double> ms, heardMs;
    std::uint32_t note = 57;
    for (auto _ : state) {
        state.PauseTiming();
        if (resting) {
            const auto deadline = Clock::now() + std::chrono::seconds(10);
            while (!synth->outputResting() && Clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } else {
            // Keep the output awake with a note that has died away by now.
            synth->send(0x90u + (20u << 8) + (1u << 16));
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            synth->send(0x80u + (20u << 8));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        tap.arm();
        ear.arm();
        state.ResumeTiming();
        const auto pressed = Clock::now();
        SetSynthTap(&tap);
        synth->send(0x90u + (note << 8) + (127u << 16));
        while (tap.onset() == 0 && Clock::now() - pressed < std::chrono::seconds(2))
            std::this_thread::yield();
        const std::int64_t onset = tap.onset();
        state.PauseTiming();
        SetSynthTap(nullptr);
        synth->send(0x80u + (note << 8));
        if (onset == 0) {
            state.SkipWithError("the note never reached the output");
            break;
        }
        ms.push_back(static_cast<double>(onset - pressed.time_since_epoch().count()) / 1e6);
        while (hearing && ear.heard() == 0 && Clock::now() - pressed < std::chrono::seconds(3))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (hearing && ear.heard() != 0)
            heardMs.push_back(static_cast<double>(ear.heard() - pressed.time_since_epoch().count()) / 1e6);
        note = note == 57 ? 60 : 57;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        state.ResumeTiming();
    }
    state.counters["median_ms"] = Percentile(ms, 0.5);
    state.counters["max_ms"] = ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end());
    state.counters["to_speaker_ms"] = Percentile(ms, 0.5) + synth->outputLatencyMs();
    // Press to the note in the server's output, as its monitor hears it.
    state.counters["heard_median_ms"] = Percentile(heardMs, 0.5);
    state.counters["heard_max_ms"] = heardMs.empty() ? 0.0 : *std::max_element(heardMs.begin(), heardMs.end());
    state.counters["gaps"] = static_cast<double>(synth->underruns());
}
BENCHMARK(BM_PressToFirstSample)->Arg(0)->Arg(1)->ArgName("resting")->Iterations(15)->Unit(benchmark::kMillisecond);

double TicksToSeconds(long long ticks)
{
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Processor time a process has used so far (user and system), from /proc.
double CpuSecondsOf(qint64 pid)
{
    FILE *f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f)
        return 0.0;
    char buffer[1024] = {};
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    // Past the command name, which may hold spaces: fields 14 and 15.
    const char *p = std::strrchr(buffer, ')');
    if (!p || n == 0)
        return 0.0;
    long long utime = 0, stime = 0;
    if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lld %lld", &utime, &stime) != 2)
        return 0.0;
    return TicksToSeconds(utime + stime);
}

// What the piano costs while it sits there: the processor time of this
// process and what it adds to the sound server (a private PulseAudio, child of
// the benchmark), in milliseconds per second. Argument: 1 the output rests
// once nothing has sounded for three seconds (the piano as it is), 0 it never
// rests (the output running for ever, as it did before it could rest).
void BM_IdleCost(benchmark::State &state)
{
    const bool rests = state.range(0) != 0;
    const auto pulse = StartOwnPulse(state);
    if (!pulse)
        return;
    constexpr int kSeconds = 10;
    const auto measure = [&](double &program, double &server) {
        const double p0 = ProcessCpuSeconds();
        const double s0 = CpuSecondsOf(pulse->pid());
        const auto t0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        program = 1000.0 * (ProcessCpuSeconds() - p0) / wall;
        server = 1000.0 * (CpuSecondsOf(pulse->pid()) - s0) / wall;
    };
    double program = 0, server = 0, alone = 0, unused = 0;
    for (auto _ : state) {
        measure(unused, alone);
        SynthOutput::Options options;
        options.restAfterSeconds = rests ? 3.0 : 0.0;
        std::int32_t rc = 0;
        auto synth = SynthOutput::open(options, rc);
        if (!synth) {
            state.SkipWithError("no audio output could be opened on the private PulseAudio");
            return;
        }
        synth->send(0xC0);
        std::this_thread::sleep_for(std::chrono::seconds(5));
        measure(program, server);
        state.counters["resting"] = synth->outputResting() ? 1 : 0;
    }
    state.counters["program_ms_per_s"] = program;
    state.counters["server_ms_per_s"] = server;
    state.counters["server_alone_ms_per_s"] = alone;
    state.counters["added_ms_per_s"] = program + server - alone;
}
BENCHMARK(BM_IdleCost)->Arg(1)->Arg(0)->ArgName("rests")->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    // The private sound server is a child process, started through Qt.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
