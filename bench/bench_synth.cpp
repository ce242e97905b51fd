// The built-in synthesizer: what a key press costs the engine, what the
// SoundFont costs at start-up, and how much audio the output buffers.

#include "app/kit/globals.h"
#include "midi/modmidi.h"
#include "midi/synthoutput.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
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

} // namespace

BENCHMARK_MAIN();
