// The Note View's export of a 200-token tune: the wave file rendered offline
// by the built-in synthesizer (as a multiple of real time: seconds of tune
// made per second of work, SoundFont loading and writing to the disk
// included), and the Standard MIDI File. Both run on the calling thread, on
// one core. A tune of one token shows what every export costs before its
// first note: the SoundFont and the file's sync.

#include "notesession.h"

#include "midi/synthoutput.h"
#include "notes/noteexport.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kTokens = 200;

void BM_ExportWave(benchmark::State &state)
{
    if (FindSoundFont().isEmpty()) {
        state.SkipWithError("no General MIDI SoundFont is installed");
        return;
    }
    const int tokens = static_cast<int>(state.range(0));
    const int stepMs = static_cast<int>(state.range(1));
    const NotePerformance performance = PerformNoteText(NoteSession(tokens), stepMs, stepMs, {});
    const WaveRenderFormat format{QString(), 44100, 16};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tune.wav"));
    double seconds = 0;
    for (auto _ : state) {
        QString error;
        if (ExportWaveFile(performance, format, path, {}, error) != ExportResult::Done) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        seconds += performance.endMs / 1000.0;
    }
    // Seconds of tune rendered per second of work: the multiple of real time.
    state.counters["x_realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
    state.counters["tune_s"] = performance.endMs / 1000.0;
}
BENCHMARK(BM_ExportWave)
    ->Args({kTokens, 100})
    ->Args({kTokens, 300})
    ->Args({kTokens, 500})
    ->Args({1, 300})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportMidi(benchmark::State &state)
{
    const NotePerformance performance = PerformNoteText(NoteSession(kTokens), 300, 300, {});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tune.mid"));
    for (auto _ : state) {
        QString error;
        if (!ExportMidiFile(performance, path, error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
    }
}
BENCHMARK(BM_ExportMidi)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
