/*
 * Keeps the note text, its caret and selection, and the undo and redo history. Every edit first
 * goes through record, which stores the replaced and inserted text with the selection from before
 * the edit. It then goes through applyEdit, which changes the string, shifts the anchor and caret,
 * and emits textChanged before any selectionChanged. Undo and redo replay a stored Edit through
 * applyEdit without record, so neither clears the other's stack. Incoming text is first passed
 * through fitToNoteText.
 */
#include "notetext.h"

#include <algorithm>

namespace {

// Enough to take back a Clear or an Open long after it happened, with every
// key press since then a step of its own.
constexpr std::size_t kUndoDepth = 2000;

bool fitsNoteText(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xFF; });
}

} // namespace

NoteText::NoteText(QObject *parent)
    : QObject(parent)
{
}

QString NoteText::fitToNoteText(QStringView text)
{
    // Most input already fits, and this copy skips the per-character loop.
    if (fitsNoteText(text))
        return text.toString();
    QString fitted;
    fitted.reserve(text.size());
    for (QChar c : text) {
        if (c.unicode() <= 0xFF)
            fitted += c;
        else if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            fitted += u'\n';
    }
    return fitted;
}

void NoteText::setCaretsQuietly(qsizetype anchor, qsizetype caret)
{
    // Clamping makes any position valid: -3 becomes 0 and a position past the end becomes the end.
    // Nothing is emitted here; callers decide.
    m_anchor = std::clamp<qsizetype>(anchor, 0, m_text.size());
    m_caret = std::clamp<qsizetype>(caret, 0, m_text.size());
}

void NoteText::setSelection(qsizetype anchor, qsizetype caret)
{
    const qsizetype oldAnchor = m_anchor;
    const qsizetype oldCaret = m_caret;
    setCaretsQuietly(anchor, caret);
    if (m_anchor != oldAnchor || m_caret != oldCaret)
        emit selectionChanged();
}

void NoteText::setSelStart(qsizetype position)
{
    setSelection(position, position);
}

void NoteText::setSelLength(qsizetype length)
{
    const qsizetype start = selStart();
    // A negative length selects nothing, and a length past the end is cut to the end by the clamp.
    setSelection(start, start + std::max<qsizetype>(length, 0));
}

void NoteText::applyEdit(qsizetype position, qsizetype removed, QStringView inserted)
{
    if (position == m_text.size() && removed == 0)
        m_text.append(inserted);
    else
        m_text.replace(position, removed, inserted.toString());
    const qsizetype oldAnchor = m_anchor;
    const qsizetype oldCaret = m_caret;
    const qsizetype delta = inserted.size() - removed;
    // A position at or after the end of the removed range moves by delta, and any position inside
    // it falls to the edit's start. Replacing 2 characters at 5 by 3 moves caret 7 to 8 and caret
    // 6 to 5. With nothing removed, a caret exactly at the insertion point stays before the new
    // text, which is why append and replaceSelection place the caret themselves.
    auto shift = [&](qsizetype p) {
        if (p >= position + removed && p > position)
            return p + delta;
        return std::min(p, position);
    };
    m_anchor = shift(m_anchor);
    m_caret = shift(m_caret);
    emit textChanged(position, removed, inserted.size());
    if (m_anchor != oldAnchor || m_caret != oldCaret)
        emit selectionChanged();
}

void NoteText::record(Edit edit)
{
    // Any new edit drops the redo steps.
    m_redo.clear();
    // Typing that only inserts, right after the last typing step's inserted text, joins that step.
    // For example, "ab" inserted at 10 followed by "c" at 12 becomes "abc" at 10, keeping the
    // first step's selection to restore. Typing over a selection starts a new step.
    if (!m_undo.empty() && edit.kind == EditKind::Typing) {
        Edit &last = m_undo.back();
        if (last.kind == EditKind::Typing && last.removed.isEmpty() && edit.removed.isEmpty()
            && edit.position == last.position + last.inserted.size()) {
            last.inserted += edit.inserted;
            return;
        }
    }
    m_undo.push_back(std::move(edit));
    // Beyond kUndoDepth steps the oldest one is dropped.
    if (m_undo.size() > kUndoDepth)
        m_undo.pop_front();
}

void NoteText::append(QStringView added)
{
    const QString text = fitToNoteText(added);
    if (text.isEmpty())
        return;
    const qsizetype end = m_text.size();
    const bool caretAtEnd = m_anchor == end && m_caret == end;
    record({end, {}, text, m_anchor, m_caret, EditKind::Other});
    applyEdit(end, 0, text);
    // applyEdit leaves a caret at the insertion point before the appended text, so a caret that
    // was at the end is moved to the new end here.
    if (caretAtEnd)
        setSelStart(m_text.size());
}

void NoteText::replaceSelection(QStringView inserted, EditKind kind)
{
    const QString text = fitToNoteText(inserted);
    const qsizetype start = selStart();
    const qsizetype count = selLength();
    // Nothing selected and nothing to insert makes no edit and no undo step.
    if (count == 0 && text.isEmpty())
        return;
    record({start, m_text.mid(start, count), text, m_anchor, m_caret, kind});
    applyEdit(start, count, text);
    setSelStart(start + text.size());
}

void NoteText::setText(QStringView text)
{
    const QString fitted = fitToNoteText(text);
    if (fitted == m_text)
        return;
    record({0, m_text, fitted, m_anchor, m_caret, EditKind::Other});
    applyEdit(0, m_text.size(), fitted);
    setSelStart(0);
}

void NoteText::undo()
{
    if (m_undo.empty())
        return;
    Edit edit = std::move(m_undo.back());
    m_undo.pop_back();
    // Inverse of the recorded edit: at the same position the inserted characters go and the
    // removed ones come back, then the selection from before the edit returns.
    applyEdit(edit.position, edit.inserted.size(), edit.removed);
    setSelection(edit.anchorBefore, edit.caretBefore);
    m_redo.push_back(std::move(edit));
}

void NoteText::redo()
{
    if (m_redo.empty())
        return;
    Edit edit = std::move(m_redo.back());
    m_redo.pop_back();
    applyEdit(edit.position, edit.removed.size(), edit.inserted);
    // The edit is pushed straight onto m_undo rather than through record, which would clear the
    // redo steps still left.
    setSelStart(edit.position + edit.inserted.size());
    m_undo.push_back(std::move(edit));
}
