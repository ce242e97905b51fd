#pragma once

// The Note View's text box. It draws the note text itself instead of handing
// it to a rich text widget: the text stays one authoritative string (every
// byte a character, line ends included), a key press at the end re-wraps only
// the last two lines, and nothing is laid out while the window is hidden.
// Where the lines break and where each character stands is the note
// layout's; how they look is the note art's.

#include "notes/noteart.h"
#include "notes/notelayout.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>

class NoteText;

class NoteTextView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit NoteTextView(QWidget *parent = nullptr);
    ~NoteTextView() override;

    NoteText &note() const { return *m_note; }

    // The token whose key the playback holds down, drawn lit; length 0 for none.
    void setLitSpan(qsizetype start, qsizetype length);

    // While the playback runs the text is not edited by hand: the selection
    // is the playback's, and typing would replace the token being played.
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

    // Layout queries, in viewport coordinates (tests and the input method).
    QRect caretRect(qsizetype position);
    qsizetype positionAt(QPoint point);
    int lineCount();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    void onTextChanged(qsizetype position, qsizetype removed, qsizetype added);
    void onSelectionChanged();

    void ensureLayout();
    void updateScrollRange();
    int lineTop(std::size_t line) const; // in viewport coordinates
    void ensureCaretVisible();
    void restartBlink();
    void moveCaret(qsizetype position, bool extend);
    void copy() const;
    void cut();
    void paste();
    void deleteSelectionOr(int direction);

    qsizetype tokenBoundary(qsizetype from, int direction) const;

    NoteText *m_note;
    NoteTextArt m_art;
    NoteLayout m_layout;
    bool m_scrollPending = false;
    qsizetype m_litStart = 0;
    qsizetype m_litLength = 0;
    int m_desiredX = -1; // column kept by Up and Down
    bool m_movingVertically = false;
    bool m_caretOn = true;
    bool m_dragging = false;
    bool m_readOnly = false;
    QBasicTimer m_blink;
};
