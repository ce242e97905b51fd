/*
 * Tests the two texts shown while a take runs: the elapsed time as minutes and seconds, and a byte
 * count as kilobytes with two decimals in the default locale's separator. Table tests feed each
 * case through PrintTo-labelled parameters. One test swaps in a clock through SetRecordClock and
 * sets StartSeconds, so ElapsedTimeText() can be called with no arguments, then restores the real
 * clock.
 */
#include "recordingtest.h"

#include "app/kit/globals.h"
#include "recording/recordtext.h"

#include <QLocale>

#include <ostream>

#include <gtest/gtest.h>

namespace {

struct ElapsedCase
{
    double seconds;
    const char *text;
};

void PrintTo(const ElapsedCase &c, std::ostream *out)
{
    *out << c.seconds << " s gives " << c.text;
}

class ElapsedText : public ::testing::TestWithParam<ElapsedCase>
{
};

// Halves go to the even second: 0.5 gives "00:00" and 1.5 gives "00:02". 59.5 rounds to 60 and
// then reads "01:00". Minutes are not capped at two digits, so 6000 s gives "100:00".
TEST_P(ElapsedText, RoundsHalvesToEvenThenSplitsMinutes)
{
    // A start far from zero, as a real clock gives.
    const std::int32_t start = 86000;
    EXPECT_EQ(ElapsedTimeText(start + GetParam().seconds, start), QString::fromLatin1(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Table, ElapsedText,
                         ::testing::Values(ElapsedCase{0, "00:00"}, ElapsedCase{0.5, "00:00"}, ElapsedCase{1.5, "00:02"},
                                           ElapsedCase{59.4, "00:59"}, ElapsedCase{59.5, "01:00"},
                                           ElapsedCase{65, "01:05"}, ElapsedCase{75, "01:15"},
                                           ElapsedCase{779, "12:59"}, ElapsedCase{6000, "100:00"}));

TEST(ElapsedText, CountsOnTheClockAgainstStartSeconds)
{
    double now = 1000.2;
    // The lambda captures `now` by reference, so later assignments move the clock. It must be
    // reset with nullptr before the test ends, or later tests would read this fixed time.
    SetRecordClock([&] { return now; });
    EXPECT_EQ(WholeSeconds(RecordClockSeconds()), 1000);
    now = 1075.2;
    // StartSeconds is global. The clock reads 1075.2 against 1000, which is 75.2 s and shows as
    // "01:15".
    StartSeconds = 1000;
    EXPECT_EQ(ElapsedTimeText(), QStringLiteral("01:15"));
    SetRecordClock(nullptr);
    // The real clock is monotonic: a second reading is never earlier.
    const double a = RecordClockSeconds();
    EXPECT_GE(RecordClockSeconds(), a);
}

struct SizeCase
{
    std::int64_t bytes;
    const char *text;
};

void PrintTo(const SizeCase &c, std::ostream *out)
{
    *out << c.bytes << " bytes give " << c.text;
}

class SizeTextTable : public ::testing::TestWithParam<SizeCase>
{
};

TEST_P(SizeTextTable, KilobytesWithTwoDecimals)
{
    // The default locale is process-wide, so each case pins it to C to get '.' as the separator.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(SizeText(GetParam().bytes), QString::fromLatin1(GetParam().text));
}

// 500 / 1024 = 0.488… shows as ".49", with no zero before the separator. 675000000 / 1024 =
// 659179.6875 shows as "659179.69".
INSTANTIATE_TEST_SUITE_P(Table, SizeTextTable,
                         ::testing::Values(SizeCase{0, ".00 KB"}, SizeCase{500, ".49 KB"}, SizeCase{1024, "1.00 KB"},
                                           SizeCase{1536, "1.50 KB"},
                                           // 0.125 KB: a true half, rounded away from zero
                                           SizeCase{128, ".13 KB"}, SizeCase{1048576, "1024.00 KB"},
                                           SizeCase{675000000, "659179.69 KB"}));

TEST(SizeText, UsesTheLocalesDecimalSeparator)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(SizeText(500), QStringLiteral(",49 KB"));
    EXPECT_EQ(SizeText(1536), QStringLiteral("1,50 KB"));
    // Restores the C locale so tests that run later do not see the German comma.
    QLocale::setDefault(QLocale::c());
}

} // namespace
