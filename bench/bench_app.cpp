// The piano window: a key press from the window's handler into the synthesizer,
// start-up until the window is shown (by phase, beside a bare Qt window in a
// process of its own, bench/bare_qt_window.cpp) and
// its peak memory, and the region of a picture.

#include "app/artwork.h"
#include "app/frmutama.h"
#include "app/kit/globals.h"
#include "app/kit/modtransparan.h"
#include "app/pianoinput.h"
#include "midi/modmidi.h"
#include "midi/synthoutput.h"
#include "settings/modlanguage.h"
#include "settings/modregistry.h"

#include "latencystats.h"
#include "processprobe.h"

#include <QApplication>
#include <QFile>
#include <QThread>
#include <QThreadPool>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// A mouse press as the key widget hands it on: picture, note-on into the
// open built-in synthesizer, symbol into the note text. Between presses the
// key is released and the synthesizer renders a buffer, untimed, as it would
// while playing.
void BM_PressToNoteOn(benchmark::State &state)
{
    QTemporaryDir store;
    RegUseFolder(store.path());
    SetSynthAudioOutput(false);
    frmUtama::setExitFunction([] {});
    frmUtama *w = frmUtama::instance();
    if (!w->Form_Load() || !OpenSynth()) {
        state.SkipWithError("the built-in synthesizer did not open");
        return;
    }
    SynthOutput *synth = OpenSynth();
    std::vector<float> left(128), right(128);
    std::vector<double> us;
    us.reserve(1 << 16);
    std::int16_t key = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        w->imgTuts_MouseDown(key, 1, 0, 0, 0);
        const auto t1 = std::chrono::steady_clock::now();
        const double s = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(s);
        us.push_back(s * 1e6);
        w->imgTuts_MouseUp(key, 1, 0, 0, 0);
        synth->render(left.data(), right.data(), 128);
        QCoreApplication::processEvents();
        key = static_cast<std::int16_t>((key + 5) % frmUtama::kKeyCount);
    }
    ReportMicroseconds(state, us);
}
BENCHMARK(BM_PressToNoteOn)->UseManualTime()->Iterations(20000);

// From starting a process to its window shown, the piano's start-up split by
// phase, and its peak memory; beside it, as the yardstick, a bare Qt window of
// the piano's size started the same way. Each child reports "name=value"
// pairs on one line: moments on the monotonic clock in nanoseconds, memory in
// kilobytes.
const char *kChildFlag = "--startup-child";
// The synthesizer opened before the window is shown, as it was before it
// could open behind it.
const char *kSynthFirstFlag = "--synth-first";

// The piano's start-up in the steps of its load, each timed.
int RunStartupChild(int argc, char **argv)
{
    const std::int64_t entered = MonotonicNs();
    QApplication app(argc, argv);
    // As the program does: the first frame's pictures on the other core.
    QThreadPool::globalInstance()->start(&Artwork::PrepareFirstFrame);
    const std::int64_t appMade = MonotonicNs();
    frmUtama::setExitFunction([] {});
    // As the program starts: the synthesizer opens behind the window.
    SetSynthOpensInBackground(!(argc > 2 && std::strcmp(argv[2], kSynthFirstFlag) == 0));
    frmUtama *w = frmUtama::instance();
    const std::int64_t windowMade = MonotonicNs();
    OpenSavedMidiDevice();
    w->input()->start();
    const std::int64_t midiOpened = MonotonicNs();
    LoadSoundSettings();
    const std::int64_t settingsRead = MonotonicNs();
    LoadLanguageSetting();
    const std::int64_t languageSet = MonotonicNs();
    ShapeWindow(w, Artwork::MainBackground(), qRgb(0, 0, 0));
    RefreshTwipsPerPixel(w);
    const std::int64_t shaped = MonotonicNs();
    // Shown once the first frame is drawn, before what waits for it.
    std::int64_t shown = 0;
    QObject::connect(w, &frmUtama::firstFrameShown, [&shown] { shown = MonotonicNs(); });
    w->show();
    while (shown == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const long peakShown = PeakMemoryKb();

    // The program's first key press also brings the Note View into being.
    w->imgTuts_MouseDown(9, 1, 0, 0, 0);
    const std::int64_t firstPress = MonotonicNs();
    w->imgTuts_MouseUp(9, 1, 0, 0, 0);
    while (!OpenSynth() && MidiOutHandle != 0 && MonotonicNs() - shown < 10'000'000'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const std::int64_t synthReady = MonotonicNs();
    for (std::int16_t key = 0; key < frmUtama::kKeyCount; ++key) {
        w->imgTuts_MouseDown(key, 1, 0, 0, 0);
        QCoreApplication::processEvents();
        w->imgTuts_MouseUp(key, 1, 0, 0, 0);
    }
    if (SynthOutput *synth = OpenSynth(); synth && !synth->hasAudioStream()) {
        std::vector<float> left(64), right(64);
        for (int i = 0; i < 750; ++i)
            synth->render(left.data(), right.data(), 64);
    } else {
        QThread::msleep(500);
    }
    std::printf("main=%lld app=%lld window=%lld midi=%lld settings=%lld language=%lld shape=%lld shown=%lld "
                "first_press=%lld synth_ready=%lld peak_kb=%ld peak_played_kb=%ld\n",
                static_cast<long long>(entered), static_cast<long long>(appMade),
                static_cast<long long>(windowMade), static_cast<long long>(midiOpened),
                static_cast<long long>(settingsRead), static_cast<long long>(languageSet),
                static_cast<long long>(shaped), static_cast<long long>(shown), static_cast<long long>(firstPress),
                static_cast<long long>(synthReady), peakShown, PeakMemoryKb());
    std::fflush(stdout);
    std::_Exit(0);
}

// Runs a child and returns what it reported, with "spawn" the moment it was
// started: this benchmark's own start-up child (`flag`), or with no flag the
// bare window.
std::map<QByteArray, double> RunChild(const char *flag, const QString &home, bool synthFirst = false)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    if (env.value(QStringLiteral("DISPLAY")).isEmpty() && env.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty())
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    std::map<QByteArray, double> report;
    report["spawn"] = static_cast<double>(MonotonicNs());
    QStringList arguments;
    if (flag)
        arguments << QString::fromLatin1(flag);
    if (synthFirst)
        arguments << QString::fromLatin1(kSynthFirstFlag);
    child.start(flag ? QCoreApplication::applicationFilePath() : QStringLiteral(ONDAVEL_BARE_WINDOW), arguments);
    child.waitForFinished(30000);
    for (const QByteArray &pair : child.readAllStandardOutput().trimmed().split(' ')) {
        const qsizetype eq = pair.indexOf('=');
        if (eq > 0)
            report[pair.left(eq)] = pair.mid(eq + 1).toDouble();
    }
    return report;
}

// The piano and the bare Qt window, started in turn (so that a machine whose
// speed drifts moves both alike): each one's median from process start to
// the first frame, the median of their ratios, the piano's phases (median
// milliseconds each) and the peak memory of both, the piano's also after
// every key was played once. Argument: 0 the synthesizer opens behind the
// window, as the program does; 1 it opens before the window is shown.
void BM_StartupToWindowShown(benchmark::State &state)
{
    const bool synthFirst = state.range(0) != 0;
    QTemporaryDir home;
    std::map<std::string, std::vector<double>> series;
    for (auto _ : state) {
        auto bare = RunChild(nullptr, home.path());
        auto piano = RunChild(kChildFlag, home.path(), synthFirst);
        if (piano["shown"] <= piano["spawn"] || bare["shown"] <= bare["spawn"]) {
            state.SkipWithError("a child did not report its window");
            return;
        }
        const double pianoMs = (piano["shown"] - piano["spawn"]) / 1e6;
        const double bareMs = (bare["shown"] - bare["spawn"]) / 1e6;
        state.SetIterationTime(pianoMs / 1e3);
        series["median_ms"].push_back(pianoMs);
        series["bare_window_ms"].push_back(bareMs);
        series["ratio_to_bare"].push_back(pianoMs / bareMs);
        const char *phases[][2] = {{"spawn", "main"},        {"main", "app"},          {"app", "window"},
                                   {"window", "midi"},       {"midi", "settings"},     {"settings", "language"},
                                   {"language", "shape"},    {"shape", "shown"},       {"shown", "first_press"},
                                   {"shown", "synth_ready"}};
        for (const auto &phase : phases)
            series[std::string("ms_") + phase[1]].push_back((piano[phase[1]] - piano[phase[0]]) / 1e6);
        series["peak_mb"].push_back(piano["peak_kb"] / 1024.0);
        series["peak_played_mb"].push_back(piano["peak_played_kb"] / 1024.0);
        series["bare_peak_mb"].push_back(bare["peak_kb"] / 1024.0);
        series["bare_ms_main"].push_back((bare["main"] - bare["spawn"]) / 1e6);
    }
    for (const auto &[name, values] : series)
        state.counters[name] = Percentile(values, 0.5);
}
BENCHMARK(BM_StartupToWindowShown)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("synth_first")
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

QImage StripedPicture(int w, int h)
{
    // Opaque bands with see-through gaps of varying length on every row, the
    // worst case for a region: many runs, no two neighbouring rows alike.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = ((x + y) / 7) % 3 == 0 ? qRgb(0, 0, 0) : qRgb(90, 40, 20);
    }
    return img;
}

// Argument 2: 0 the main window's picture (scaled to the size), 1 the striped
// worst case. The same content at both sizes shows the cost per pixel.
void BM_RegionFromPicture(benchmark::State &state)
{
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    const QImage img = state.range(2) == 0 ? Artwork::MainBackground().scaled(w, h) : StripedPicture(w, h);
    for (auto _ : state)
        benchmark::DoNotOptimize(RegionFromPicture(img, qRgb(0, 0, 0)));
    state.counters["ns_per_pixel"] = benchmark::Counter(static_cast<double>(w) * h,
                                                        benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}
BENCHMARK(BM_RegionFromPicture)
    ->Args({499, 202, 0})
    ->Args({3840, 2160, 0})
    ->Args({499, 202, 1})
    ->Args({3840, 2160, 1})
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], kChildFlag) == 0)
        return RunStartupChild(argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
