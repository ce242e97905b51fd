// The Note View window under a long session: a key press written into a note
// text that is empty or holds 100,000 tokens, one tick of the end watcher and
// one playback step at 100,000 tokens, and the regularity of a real playback.
// The layout alone, without a window, is measured in bench_notes.

#include "notesession.h"

#include "app/frmutama.h"
#include "app/kit/globals.h"
#include "midi/midisink.h"
#include "midi/modmidi.h"
#include "notes/frmnote.h"
#include "notes/notetext.h"
#include "notes/notetextview.h"
#include "settings/modregistry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

frmNote *FreshNoteView(int tokens, bool shown)
{
    if (frmNote::exists())
        delete frmNote::instance();
    frmNote *w = frmNote::instance();
    w->note().setText(NoteSession(tokens));
    w->note().setSelStart(w->note().length());
    if (shown) {
        w->show();
        QCoreApplication::processEvents();
    }
    return w;
}

// A hand's key press and release, the key press hook included.
void BM_KeyPress(benchmark::State &state)
{
    const bool shown = state.range(1) != 0;
    frmNote *w = FreshNoteView(static_cast<int>(state.range(0)), shown);
    frmUtama *keys = frmUtama::instance();
    NotePlaying = false;
    std::int16_t key = 0;
    for (auto _ : state) {
        keys->imgTuts_MouseDown(key, 1, 0, 0, 0);
        keys->imgTuts_MouseUp(key, 1, 0, 0, 0);
        if (shown)
            w->RTF->viewport()->repaint(); // the press as the user sees it
        key = static_cast<std::int16_t>((key + 7) % frmUtama::kKeyCount);
    }
    state.counters["tokens_at_end"] = static_cast<double>(w->note().length() / 2);
    w->hide();
}
// A fixed number of presses, so the empty text stays small and the long one long.
BENCHMARK(BM_KeyPress)->ArgsProduct({{0, 100'000}, {0, 1}})->ArgNames({"tokens", "shown"})->Iterations(20'000);

// One tick of the 10 ms end watcher while a playback runs mid-text.
void BM_EndWatcherTick(benchmark::State &state)
{
    frmNote *w = FreshNoteView(static_cast<int>(state.range(0)), false);
    w->note().setSelStart(w->note().length() / 2);
    for (auto _ : state)
        w->Timer3_Timer();
}
BENCHMARK(BM_EndWatcherTick)->Arg(0)->Arg(100'000)->ArgName("tokens");

// One playback step (select the next token, press its key) and its release.
void BM_PlaybackStep(benchmark::State &state)
{
    const bool shown = state.range(1) != 0;
    frmNote *w = FreshNoteView(static_cast<int>(state.range(0)), shown);
    w->cmdPlay_Click();
    for (auto _ : state) {
        w->Timer1_Timer();
        w->Timer2_Timer();
        if (shown)
            w->RTF->viewport()->repaint();
        if (w->note().selStart() + 1 >= w->note().length()) {
            state.PauseTiming();
            w->note().setSelStart(0);
            state.ResumeTiming();
        }
    }
    w->cmdStop_Click();
    w->hide();
}
BENCHMARK(BM_PlaybackStep)->ArgsProduct({{1'000, 100'000}, {0, 1}})->ArgNames({"tokens", "shown"});

// Note-on times of a real 50-token playback at Fast (100 ms step and hold):
// every token should take 200 ms.
class StampedSink : public MidiSink
{
public:
    explicit StampedSink(std::vector<double> *onTimes)
        : m_onTimes(onTimes)
    {
        m_clock.start();
    }
    void send(std::uint32_t message) override
    {
        if ((message & 0xF0) == 0x90)
            m_onTimes->push_back(static_cast<double>(m_clock.nsecsElapsed()) / 1e6);
    }

private:
    std::vector<double> *m_onTimes;
    QElapsedTimer m_clock;
};

class StampedPorts : public MidiPortSource
{
public:
    std::vector<double> onTimes;
    QStringList portNames() override { return {QStringLiteral("Stamps")}; }
    std::unique_ptr<MidiSink> open(std::int32_t, std::int32_t &rc) override
    {
        rc = kMidiOk;
        return std::make_unique<StampedSink>(&onTimes);
    }
};

void BM_PlaybackTiming(benchmark::State &state)
{
    auto ports = std::make_shared<StampedPorts>();
    SetMidiPortSource(ports);
    MidiDeviceId = 0;
    OpenCurrentMidiDevice();
    std::vector<double> intervals;
    for (auto _ : state) {
        frmNote *w = FreshNoteView(50, true);
        w->optTempo[2]->click();
        ports->onTimes.clear();
        QElapsedTimer total;
        total.start();
        w->cmdPlay_Click();
        while (NotePlaying)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.SetIterationTime(static_cast<double>(total.nsecsElapsed()) / 1e9);
        for (std::size_t i = 1; i < ports->onTimes.size(); ++i)
            intervals.push_back(ports->onTimes[i] - ports->onTimes[i - 1]);

        w->hide();
    }
    CloseMidiDevice();
    SetMidiPortSource(nullptr);
    if (intervals.empty())
        return;
    const double mean = std::accumulate(intervals.begin(), intervals.end(), 0.0) / static_cast<double>(intervals.size());
    double squares = 0;
    for (double d : intervals)
        squares += (d - mean) * (d - mean);
    const auto [lo, hi] = std::minmax_element(intervals.begin(), intervals.end());
    state.counters["note_ons"] = static_cast<double>(intervals.size() + 1);
    state.counters["interval_mean_ms"] = mean;
    state.counters["interval_min_ms"] = *lo;
    state.counters["interval_max_ms"] = *hi;
    state.counters["spread_ms"] = *hi - *lo;
    state.counters["stddev_ms"] = std::sqrt(squares / static_cast<double>(intervals.size()));
}
BENCHMARK(BM_PlaybackTiming)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (home.path() + "/run").toUtf8());
    QApplication app(argc, argv);
    RegUseFolder(home.path());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
