#pragma once

// The keys a playback of the note text presses, and when: the Note View's
// step and release timers walked ahead of time, so that an export sounds as
// Play does. Plain text in, times in milliseconds from the click of Play out.

#include "notes/notesymbols.h"

#include <QStringView>

#include <cstdint>
#include <vector>

// The playback's end test: the caret stands just before the text's last
// character. Both the step and the end watcher ask it.
bool PlaybackAtEnd(qsizetype textLength, qsizetype selStart);

struct PlayStep
{
    TokenSpan token;           // the token the step selects
    std::int16_t key = kNoKey; // kNoKey: a silent step
    std::int64_t pressMs = 0;  // from the click of Play
    std::int64_t releaseMs = 0;
    friend bool operator==(const PlayStep &, const PlayStep &) = default;
};

struct PlaySchedule
{
    std::vector<PlayStep> steps;
    // Whether Play ends by itself after the last step. A text that ends with
    // a delimiter, or whose last token is longer than one character, would
    // go on repeating its last step until Stop; its schedule holds that step
    // once, and the tune is over there.
    bool endsByItself = true;
};

// Play's walk: the first step one step interval after Play, each key held
// for the hold interval, the next step one step interval after the release.
// Each step moves the caret just past the delimiter after the token selected
// last (no further than the end) and selects the token there.
PlaySchedule BuildPlaySchedule(QStringView text, int stepMs, int holdMs);
