#include "notes/noteschedule.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> KeysOf(const PlaySchedule &schedule)
{
    std::vector<int> keys;
    for (const PlayStep &step : schedule.steps)
        keys.push_back(step.key);
    return keys;
}

} // namespace

TEST(PlaySchedule, TheStepsArePlaysWalkOfTheText)
{
    const struct
    {
        const char16_t *text;
        std::vector<int> keys; // 50: a silent step
        bool endsByItself;
    } cases[] = {
        {u"", {}, true},                      // Play does nothing
        {u"$", {}, true},                     // one character: over at once
        {u" $ 0 a", {0, 2, 13}, true},        // as the keyboard writes it
        {u"$ 0", {0, 2}, true},               // the first step's caret is at 1: the token touching it
        {u" 9,, ~ {", {11, 50, 50, 20, 17}, true}, // each extra delimiter is one silent step
        {u" ,,,,$", {50, 50, 50, 50, 0}, true},
        {u" 12 3", {3, 5}, true},             // a token plays its first character
        {u" $ 0 ,", {0, 2, 50}, true},        // the caret reaches the last character: over
        {u" $ 0 ", {0, 2, 50}, false},        // ends with a delimiter: silent steps until Stop
        {u" $ ab", {0, 13}, false},           // a long last token would repeat until Stop
        {u"ab cd", {13, 50}, false},          // 'c' is no symbol
        {u"$\n@ 0", {0, 2}, true},            // a line break belongs to the token
        {u" F x", {50, 50}, true},            // no symbol: silent
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        const PlaySchedule schedule = BuildPlaySchedule(QStringView(c.text), 300, 300);
        EXPECT_EQ(KeysOf(schedule), c.keys);
        EXPECT_EQ(schedule.endsByItself, c.endsByItself);
    }
}

TEST(PlaySchedule, AStepComesOneStepAfterTheReleaseAndIsHeldForTheHold)
{
    const PlaySchedule schedule = BuildPlaySchedule(u" $ 0,,a", 100, 250);
    const std::vector<PlayStep> expected = {
        {{1, 1}, 0, 100, 350},
        {{3, 1}, 2, 450, 700},
        {{5, 0}, kNoKey, 800, 1050},
        {{6, 1}, 13, 1150, 1400},
    };
    EXPECT_EQ(schedule.steps, expected);
}

TEST(PlaySchedule, TheEndTestIsTheCaretBeforeTheLastCharacter)
{
    EXPECT_TRUE(PlaybackAtEnd(1, 0));
    EXPECT_TRUE(PlaybackAtEnd(4, 3));
    EXPECT_FALSE(PlaybackAtEnd(4, 4));
    EXPECT_FALSE(PlaybackAtEnd(0, 0));
}
