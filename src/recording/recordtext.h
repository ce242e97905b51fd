#pragma once

// The texts of the Record Control's time and size labels, and the clock they
// count on.

#include <QString>

#include <cstdint>
#include <functional>

// Seconds with fractions on a monotonic clock: a count across midnight or a
// change of the system time never goes negative.
double RecordClockSeconds();
// Tests put their own clock in; an empty function restores the real one.
void SetRecordClock(std::function<double()> clock);

// Nearest whole number, halves to the even one.
std::int32_t WholeSeconds(double seconds);

// "mm:ss" (at least two digits each; 6000 s give "100:00") for the seconds
// from `startSeconds` to `now`, rounded as WholeSeconds does.
QString ElapsedTimeText(double now, std::int32_t startSeconds);
// The same from the clock and StartSeconds.
QString ElapsedTimeText();

// Kilobytes with two decimals, halves away from zero, no leading zero, the
// locale's decimal separator: 0 -> ".00 KB", 1536 -> "1.50 KB".
QString SizeText(std::int64_t bytes);
