/*
 * Builds the time and size label texts, counting on a seconds clock that tests can replace.
 */
#include "recording/recordtext.h"

#include "app/kit/globals.h"

#include <QLocale>

#include <chrono>
#include <cmath>

namespace {

// Empty unless a test has set one; RecordClockSeconds then reads the steady clock.
std::function<double()> s_clock;

QString TwoDigits(std::int64_t n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

double RecordClockSeconds()
{
    if (s_clock)
        return s_clock();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SetRecordClock(std::function<double()> clock)
{
    s_clock = std::move(clock);
}

std::int32_t WholeSeconds(double seconds)
{
    // nearbyint follows the default rounding mode, which rounds halves to even.
    return static_cast<std::int32_t>(std::nearbyint(seconds));
}

QString ElapsedTimeText(double now, std::int32_t startSeconds)
{
    // Start 100, now 165.4: 65 s gives "01:05"; 45 s gives "00:45".
    const std::int32_t s = WholeSeconds(now - startSeconds);
    if (s >= 60)
        return TwoDigits(s / 60) + QLatin1Char(':') + TwoDigits(s % 60);
    return QStringLiteral("00:") + TwoDigits(s);
}

QString ElapsedTimeText()
{
    return ElapsedTimeText(RecordClockSeconds(), StartSeconds);
}

QString SizeText(std::int64_t bytes)
{
    // Hundredths of a kilobyte, halves up; the sizes are never negative.
    const std::int64_t hundredths = (bytes * 100 + 512) / 1024;
    // For 1000 bytes: (100000 + 512) / 1024 = 98 hundredths, whole 0, so ".98 KB" with no leading
    // zero.
    const std::int64_t whole = hundredths / 100;
    return (whole > 0 ? QString::number(whole) : QString()) + QLocale().decimalPoint()
           + TwoDigits(hundredths % 100) + QStringLiteral(" KB");
}
