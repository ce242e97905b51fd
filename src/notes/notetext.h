#pragma once

// The note text with its caret and selection, kept as the one authoritative
// string. A text widget would turn line ends and some control characters
// into paragraph marks; here every character stays the byte it was read as,
// so a note file opened and saved again comes out byte for byte.

#include <QObject>
#include <QString>
#include <QStringView>

#include <deque>

class NoteText : public QObject
{
    Q_OBJECT
public:
    explicit NoteText(QObject *parent = nullptr);

    const QString &text() const { return m_text; }
    qsizetype length() const { return m_text.size(); }
    bool isEmpty() const { return m_text.isEmpty(); }

    // Selection as start and length (positions are character offsets, 0 is
    // before the first character), and as anchor and caret for editing.
    qsizetype selStart() const { return std::min(m_anchor, m_caret); }
    qsizetype selLength() const { return std::max(m_anchor, m_caret) - selStart(); }
    qsizetype anchor() const { return m_anchor; }
    qsizetype caret() const { return m_caret; }
    QStringView selectedText() const { return QStringView(m_text).mid(selStart(), selLength()); }

    // Collapses the selection to a caret; a position beyond the end is the end.
    void setSelStart(qsizetype position);
    // Extends the selection from its start, as far as the text goes.
    void setSelLength(qsizetype length);
    void setSelection(qsizetype anchor, qsizetype caret);
    void selectAll() { setSelection(0, length()); }

    // Adds to the end. A caret at the end (nothing selected) stays at the
    // end; any other caret or selection is left where it is. Each append is
    // an undo step of its own: it is a key press, and an undo after a session
    // of playing takes back the last press, not the session.
    void append(QStringView added);

    // Typing runs together into one undo step, as in any editor; every other
    // edit is a step of its own.
    enum class EditKind { Other, Typing };
    // Puts text in place of the selection; the caret ends after it.
    void replaceSelection(QStringView inserted, EditKind kind = EditKind::Other);
    void setText(QStringView text);
    void clear() { setText({}); }

    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    void undo();
    void redo();

    // The note text is single-byte text: keeps the characters it can hold
    // (U+0001..U+00FF, and NUL), turns Unicode line and paragraph separators
    // into line feeds and leaves out everything else.
    static QString fitToNoteText(QStringView text);

signals:
    // `removed` characters at `position` were replaced by `added` ones.
    void textChanged(qsizetype position, qsizetype removed, qsizetype added);
    void selectionChanged();

private:
    struct Edit
    {
        qsizetype position = 0;
        QString removed;
        QString inserted;
        qsizetype anchorBefore = 0;
        qsizetype caretBefore = 0;
        EditKind kind = EditKind::Other;
    };

    void applyEdit(qsizetype position, qsizetype removed, QStringView inserted);
    void record(Edit edit);
    void setCaretsQuietly(qsizetype anchor, qsizetype caret);

    QString m_text;
    qsizetype m_anchor = 0;
    qsizetype m_caret = 0;
    std::deque<Edit> m_undo;
    std::deque<Edit> m_redo;
};
