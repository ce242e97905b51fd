#include "notes/noteschedule.h"

bool PlaybackAtEnd(qsizetype textLength, qsizetype selStart)
{
    return textLength == selStart + 1;
}

PlaySchedule BuildPlaySchedule(QStringView text, int stepMs, int holdMs)
{
    PlaySchedule schedule;
    if (text.isEmpty())
        return schedule; // Play does nothing
    // The walk's whole state is the selection: once a step selects what it
    // selected before, every later step does the same.
    TokenSpan selection{0, 0};
    const std::int64_t period = std::int64_t{stepMs} + holdMs;
    for (std::int64_t press = stepMs; !PlaybackAtEnd(text.size(), selection.start); press += period) {
        const TokenSpan next = TokenSpanAt(text, selection.start + selection.length + 1);
        if (!schedule.steps.empty() && next == selection) {
            schedule.endsByItself = false;
            break;
        }
        selection = next;
        schedule.steps.push_back(
            {next, TokenToKeyOf(text.mid(next.start, next.length)), press, press + holdMs});
    }
    return schedule;
}
