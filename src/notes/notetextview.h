#pragma once

// The Note View's text box. It draws the note text itself instead of handing
// it to a rich text widget: the text stays one authoritative string (every
// byte a character, line ends included), a key press at the end re-wraps only
// the last two lines, and nothing is laid out while the window is hidden.
//
// Symbols are drawn as little key caps, light for white keys and dark for
// black keys, so a tune reads like the keyboard it was played on; any other
// character is drawn as it is, and control characters as a small code box.

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QFont>
#include <QPixmap>

#include <array>
#include <cstdint>

#include <vector>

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

    // Lines are laid out lazily from the first changed one to the end.
    void ensureLayout();
    void wrapFrom(std::size_t line);
    void updateScrollRange();
    std::size_t lineOf(qsizetype position) const;
    qsizetype lineEnd(std::size_t line) const; // where End puts the caret
    int advance(QChar c) const;
    int xOf(std::size_t line, qsizetype position) const;
    qsizetype positionInLine(std::size_t line, int x) const;
    int lineTop(std::size_t line) const;
    void ensureCaretVisible();
    void restartBlink();
    void moveCaret(qsizetype position, bool extend);
    void copy() const;
    void cut();
    void paste();
    void deleteSelectionOr(int direction);

    qsizetype tokenBoundary(qsizetype from, int direction) const;
    void drawChar(QPainter &p, QChar c, const QRectF &cell, bool lit) const;
    void drawChip(QPainter &p, QChar c, std::int16_t key, const QRectF &cell, bool lit) const;

    NoteText *m_note;
    std::vector<qsizetype> m_lines{0}; // start of each visual line
    qsizetype m_dirtyFrom = 0;
    bool m_scrollPending = false;
    qsizetype m_litStart = 0;
    qsizetype m_litLength = 0;
    int m_desiredX = -1; // column kept by Up and Down
    bool m_movingVertically = false;
    bool m_caretOn = true;
    bool m_dragging = false;
    bool m_readOnly = false;
    QBasicTimer m_blink;

    int m_advance[256] = {};
    QFont m_symbolFont;
    QFont m_plainFont;
    QFont m_codeFont;
    mutable std::array<QPixmap, 512> m_chips; // per Latin-1 symbol, unlit and lit
};
