#pragma once

// What a benchmark reads of its own process, read the same way everywhere:
// the start-up benchmark's child and its yardstick, the bare Qt window, must
// be measured alike. Header-only, so that the yardstick links nothing but Qt.

#include <QCoreApplication>
#include <QFile>
#include <QWidget>
#include <QWindow>

#include <time.h>

#include <cstdint>

inline std::int64_t MonotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// A "Vm…" line of /proc/self/status in kB ("VmHWM" the peak resident memory,
// "VmRSS" the resident memory now), or 0.
inline long ProcessStatusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

inline long PeakMemoryKb()
{
    return ProcessStatusKb("VmHWM");
}

// Until the window's first frame is painted and flushed out.
inline void WaitUntilExposed(QWidget *w)
{
    while (!w->windowHandle() || !w->windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
}
