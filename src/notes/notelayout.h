#pragma once

// The visual lines of a note text in a box of a given width, and where each
// character stands on them: what the Note View needs to draw the text, to
// put the caret and to find the character under the pointer. Plain
// arithmetic on the text; the view hands in how wide each character is.
//
// Lines are wrapped lazily: a change marks the text from its position on,
// and the next update wraps again from the line before the one it falls in,
// so a key press at the end of a long session costs the last two lines.

#include <QChar>

#include <array>
#include <cstddef>
#include <vector>

class NoteText;

struct NoteLayoutMetrics
{
    std::array<int, 256> advance{}; // by Latin-1 character
    int otherAdvance = 0;           // any character beyond Latin-1
    int padX = 0;                   // room left and right of every line
    int padY = 0;                   // room above the first line and below the last
    int lineHeight = 1;
    int minWrapWidth = 1; // however narrow the box, a line holds this much
};

class NoteLayout
{
public:
    NoteLayout(const NoteText &note, const NoteLayoutMetrics &metrics);

    const NoteLayoutMetrics &metrics() const { return m_metrics; }
    int advance(QChar c) const;

    // The box's width, padding included. A new width wraps every line anew.
    void setWidth(int width);
    // The text changed from `position` on.
    void invalidateFrom(qsizetype position);
    // Wraps what changed since the last update; tells whether anything was.
    // The queries below answer for the text as of the last update.
    bool update();

    std::size_t lineCount() const { return m_lines.size(); }
    qsizetype lineStart(std::size_t line) const { return m_lines[line]; }
    // Past the line's last character: the next line's start, or the text's end.
    qsizetype lineStop(std::size_t line) const;
    // Where End puts the caret: before the line feed, or before the
    // delimiter that hangs at the edge.
    qsizetype lineEnd(std::size_t line) const;
    std::size_t lineOf(qsizetype position) const;

    // Content coordinates: the first line's top left corner, padding
    // included, is at 0, 0.
    int lineTop(std::size_t line) const;
    int contentHeight() const;
    int xOf(std::size_t line, qsizetype position) const;
    // The line under `y`, the first or the last one above or below them all.
    std::size_t lineAt(int y) const;
    // The position nearest to `x` on a line, at most its lineEnd.
    qsizetype positionInLine(std::size_t line, int x) const;
    qsizetype positionAt(int x, int y) const { return positionInLine(lineAt(y), x); }

private:
    void wrapFrom(std::size_t line);

    const NoteText &m_note;
    NoteLayoutMetrics m_metrics;
    int m_width = 0;
    std::vector<qsizetype> m_lines{0}; // start of each visual line
    qsizetype m_dirtyFrom = 0;
};
