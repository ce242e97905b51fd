// The piano window: a key press from the window's handler into the synthesizer,
// start-up until the window is shown, and the region of a picture.

#include "app/artwork.h"
#include "app/frmutama.h"
#include "app/kit/globals.h"
#include "app/kit/modtransparan.h"
#include "midi/modmidi.h"
#include "midi/synthoutput.h"
#include "settings/modregistry.h"

#include <QApplication>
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
#include <vector>

namespace {

std::int64_t MonotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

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
    state.counters["median_us"] = Percentile(us, 0.5);
    state.counters["p99_us"] = Percentile(us, 0.99);
    state.counters["max_us"] = Percentile(us, 1.0);
}
BENCHMARK(BM_PressToNoteOn)->UseManualTime()->Iterations(20000);

// From starting the program's process to its window shown: a child process of
// this benchmark runs the start-up (the SoundFont load included) and reports
// the moment its window is exposed.
const char *kChildFlag = "--startup-child";

int RunStartupChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    frmUtama::setExitFunction([] {});
    // As the program starts: the synthesizer opens behind the window.
    SetSynthOpensInBackground(true);
    frmUtama *w = frmUtama::instance();
    w->Form_Load();
    while (!w->windowHandle() || !w->windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const std::int64_t shown = MonotonicNs();
    // The program's first key press also brings the Note View into being.
    w->imgTuts_MouseDown(9, 1, 0, 0, 0);
    const std::int64_t firstPress = MonotonicNs() - shown;
    std::printf("%lld %lld\n", static_cast<long long>(shown), static_cast<long long>(firstPress));
    std::fflush(stdout);
    std::_Exit(0);
}

void BM_StartupToWindowShown(benchmark::State &state)
{
    QTemporaryDir home;
    std::vector<double> ms;
    std::vector<double> firstPressMs;
    for (auto _ : state) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        if (env.value(QStringLiteral("DISPLAY")).isEmpty() && env.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty())
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        const std::int64_t start = MonotonicNs();
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildFlag)});
        child.waitForFinished(30000);
        const QList<QByteArray> out = child.readAllStandardOutput().trimmed().split(' ');
        const std::int64_t shown = out.value(0).toLongLong();
        firstPressMs.push_back(out.value(1).toLongLong() / 1e6);
        if (shown <= start) {
            state.SkipWithError("the child did not report its window");
            return;
        }
        const double s = static_cast<double>(shown - start) / 1e9;
        state.SetIterationTime(s);
        ms.push_back(s * 1e3);
    }
    state.counters["median_ms"] = Percentile(ms, 0.5);
    state.counters["first_press_median_ms"] = Percentile(firstPressMs, 0.5);
}
BENCHMARK(BM_StartupToWindowShown)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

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
