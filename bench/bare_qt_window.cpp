// The yardstick of the start-up benchmark: a bare Qt window of the piano's
// size, in a process that loads nothing but Qt. It reports, as the piano's
// start-up child does, when its first frame was shown and its peak memory.

#include <QApplication>
#include <QFile>
#include <QWidget>
#include <QWindow>

#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace {

long long MonotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

long PeakMemoryKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const long long entered = MonotonicNs();
    QApplication app(argc, argv);
    QWidget w;
    w.setFixedSize(499, 202);
    w.show();
    while (!w.windowHandle() || !w.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    std::printf("main=%lld shown=%lld peak_kb=%ld\n", entered, MonotonicNs(), PeakMemoryKb());
    std::fflush(stdout);
    std::_Exit(0);
}
