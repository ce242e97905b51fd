/*
 * Keeps the start position of every displayed line of the note text, wrapped to a width with the
 * advances of NoteLayoutMetrics. Edits and width changes only mark where wrapping must start
 * again. update() then rewraps lazily from the line before that point. The queries map positions
 * to lines and x offsets and back, over that list.
 */
#include "notes/notelayout.h"

#include "notes/notesymbols.h"
#include "notes/notetext.h"

#include <algorithm>
#include <limits>

namespace {

// A sentinel meaning nothing needs rewrapping; taking the min with any position replaces it.
constexpr qsizetype kClean = std::numeric_limits<qsizetype>::max();

} // namespace

NoteLayout::NoteLayout(const NoteText &note, const NoteLayoutMetrics &metrics)
    : m_note(note)
    , m_metrics(metrics)
{
}

int NoteLayout::advance(QChar c) const
{
    const char16_t u = c.unicode();
    return u < 256 ? m_metrics.advance[u] : m_metrics.otherAdvance;
}

void NoteLayout::setWidth(int width)
{
    if (width == m_width)
        return;
    m_width = width;
    // A new width invalidates every line.
    m_dirtyFrom = 0;
}

void NoteLayout::invalidateFrom(qsizetype position)
{
    m_dirtyFrom = std::min(m_dirtyFrom, position);
}

bool NoteLayout::update()
{
    if (m_dirtyFrom == kClean)
        return false;
    // A change can pull its first word back onto the line before, so that
    // line is wrapped again as well.
    std::size_t line = lineOf(m_dirtyFrom);
    if (line > 0)
        --line;
    m_dirtyFrom = kClean;
    wrapFrom(line);
    return true;
}

void NoteLayout::wrapFrom(std::size_t line)
{
    const QString &text = m_note.text();
    const qsizetype n = text.size();
    // Padding is taken off both sides.
    const int width = std::max(m_metrics.minWrapWidth, m_width - 2 * m_metrics.padX);
    // The lines after `line` are dropped and its start is kept, clamped in case the text has
    // shrunk below it.
    m_lines.resize(line + 1);
    qsizetype lineStart = std::min(m_lines[line], n);
    m_lines[line] = lineStart;
    int x = 0;
    qsizetype lastBreak = -1; // a line may end after a delimiter
    int xAtBreak = 0;
    for (qsizetype i = lineStart; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\n') {
            lineStart = i + 1;
            m_lines.push_back(lineStart);
            x = 0;
            lastBreak = -1;
            continue;
        }
        const int w = advance(c);
        const bool delimiter = IsNoteDelimiter(c);
        // One delimiter may hang past the edge, so that lines begin with a
        // symbol, as the keyboard writes " $ 0 a".
        if (x + w > width && i > lineStart && !(delimiter && x <= width)) {
            // The line breaks after the last delimiter when one lies past the line start, and the
            // carried part keeps its width (x minus xAtBreak). Otherwise it breaks before this
            // character.
            if (lastBreak > lineStart) {
                lineStart = lastBreak;
                x -= xAtBreak;
            } else {
                lineStart = i;
                x = 0;
            }
            m_lines.push_back(lineStart);
            lastBreak = -1;
        }
        x += w;
        if (delimiter) {
            lastBreak = i + 1;
            xAtBreak = x;
        }
    }
}

qsizetype NoteLayout::lineStop(std::size_t line) const
{
    return line + 1 < m_lines.size() ? m_lines[line + 1] : m_note.length();
}

qsizetype NoteLayout::lineEnd(std::size_t line) const
{
    if (line + 1 >= m_lines.size())
        return m_note.length();
    // With lines starting at 0 and 5, lineEnd(0) is 4 while lineStop(0) is 5; on a line ended by a
    // newline, 4 is the newline.
    return std::max(m_lines[line], m_lines[line + 1] - 1);
}

std::size_t NoteLayout::lineOf(qsizetype position) const
{
    const auto it = std::upper_bound(m_lines.begin(), m_lines.end(), position);
    return it == m_lines.begin() ? 0 : static_cast<std::size_t>(it - m_lines.begin() - 1);
}

int NoteLayout::lineTop(std::size_t line) const
{
    return m_metrics.padY + static_cast<int>(line) * m_metrics.lineHeight;
}

int NoteLayout::contentHeight() const
{
    // Capped so that the height stays an int.
    const int lines = static_cast<int>(std::min<std::size_t>(m_lines.size(), 50'000'000));
    return lines * m_metrics.lineHeight + 2 * m_metrics.padY;
}

int NoteLayout::xOf(std::size_t line, qsizetype position) const
{
    const QString &text = m_note.text();
    int x = m_metrics.padX;
    // x is summed from the left padding and stops at the end of the text.
    for (qsizetype i = m_lines[line]; i < position && i < text.size(); ++i)
        x += advance(text[i]);
    return x;
}

std::size_t NoteLayout::lineAt(int y) const
{
    // A y above the padding gives row 0, and one below the last line is clamped to it.
    const int row = y < m_metrics.padY ? 0 : (y - m_metrics.padY) / m_metrics.lineHeight;
    return std::min(static_cast<std::size_t>(row), m_lines.size() - 1);
}

qsizetype NoteLayout::positionInLine(std::size_t line, int x) const
{
    const QString &text = m_note.text();
    const qsizetype end = lineEnd(line);
    int left = m_metrics.padX;
    for (qsizetype i = m_lines[line]; i < end; ++i) {
        const int w = advance(text[i]);
        // A character is chosen by its midpoint: with a 25-wide cap starting at 6, any x below 18
        // returns the position before it.
        if (x < left + w / 2)
            return i;
        left += w;
    }
    return end;
}
