// The yardstick of the start-up benchmark: a bare Qt window of the piano's
// size, in a process that loads nothing but Qt. It reports, as the piano's
// start-up child does, when its first frame was shown and its peak memory.

#include "processprobe.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    const std::int64_t entered = MonotonicNs();
    QApplication app(argc, argv);
    QWidget w;
    w.setFixedSize(499, 202);
    w.show();
    WaitUntilExposed(&w);
    std::printf("main=%lld shown=%lld peak_kb=%ld\n", static_cast<long long>(entered), static_cast<long long>(MonotonicNs()),
                PeakMemoryKb());
    std::fflush(stdout);
    std::_Exit(0);
}
