// The recorder: processor time per second of recording (the loop that keeps
// the labels current, the wave device and the writer together), and how much
// the program's memory grows over a long recording. A generated input stands
// in for the sound card.

#include "app/kit/globals.h"
#include "recording/audioio.h"
#include "recording/frmrecord.h"
#include "generatedaudio.h"
#include "recording/modrecord.h"
#include "recording/wavedevice.h"
#include "settings/modregistry.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <functional>

namespace {

double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Resident memory in KiB, from /proc.
qint64 ResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

struct Take
{
    double wallSeconds = 0;
    double cpuSeconds = 0;
    qint64 statusPasses = 0;
    qint64 fileBytes = 0;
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
    WaveDevice::instance().setCommandObserver([&](const QString &c) {
        if (c == kCmdStatus)
            ++take.statusPasses;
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
        QTimer::singleShot(ms - 100, [&] { late = ResidentKiB(); });
        t = RecordThroughWindow(w, dir.filePath(QStringLiteral("long.wav")), ms, 2000,
                                [&] { early = ResidentKiB(); });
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
