/*
 * Shows the NoteText as wrapped, scrollable, editable text, and turns keys, input method commits,
 * mouse actions and context menu entries into NoteText edits and selections. NoteText's signals
 * drive the view: textChanged marks the layout dirty from the edit's position, and
 * selectionChanged restarts the caret blink and scrolls to the caret. The layout is wrapped lazily
 * by ensureLayout, which each paint, hit test and caret query calls first, and which refreshes the
 * scroll range when lines changed. Content coordinates become viewport coordinates by subtracting
 * the scroll bar's value. m_readOnly blocks every edit but leaves movement, selection and copying.
 */
#include "notetextview.h"

#include "notes/notesymbols.h"
#include "notes/notetext.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

NoteTextView::NoteTextView(QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_note(new NoteText(this))
    , m_layout(*m_note, m_art.metrics())
{
    setFrameShape(QFrame::NoFrame);
    // Lines wrap to the viewport's width, so nothing reaches past it sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    // paintEvent paints the paper itself over the exposed area.
    viewport()->setAutoFillBackground(false);

    connect(m_note, &NoteText::textChanged, this, &NoteTextView::onTextChanged);
    connect(m_note, &NoteText::selectionChanged, this, &NoteTextView::onSelectionChanged);
}

NoteTextView::~NoteTextView() = default;

void NoteTextView::setLitSpan(qsizetype start, qsizetype length)
{
    // Playback moves the lit span on every step, and an unchanged span costs no repaint.
    if (start == m_litStart && length == m_litLength)
        return;
    m_litStart = start;
    m_litLength = length;
    viewport()->update();
}

void NoteTextView::onTextChanged(qsizetype position, qsizetype, qsizetype)
{
    // Wrapping waits for the next ensureLayout; the layout rewraps from this position on, so the
    // removed and added counts are not needed.
    m_layout.invalidateFrom(position);
    viewport()->update();
}

void NoteTextView::onSelectionChanged()
{
    // A vertical move keeps its column across lines (see toLine in keyPressEvent); any other
    // change of selection forgets it.
    if (!m_movingVertically)
        m_desiredX = -1;
    restartBlink();
    viewport()->update();
    // While the view is hidden, scrolling to the caret is put off until showEvent.
    if (isVisible())
        ensureCaretVisible();
    else
        m_scrollPending = true;
}

void NoteTextView::ensureLayout()
{
    m_layout.setWidth(viewport()->width());
    // update reports whether anything was wrapped again, and only then can the content height have
    // changed.
    if (m_layout.update())
        updateScrollRange();
}

void NoteTextView::updateScrollRange()
{
    const int lineHeight = m_layout.metrics().lineHeight;
    QScrollBar *bar = verticalScrollBar();
    // The scroll range is how far the content overshoots the box: 500 pixels of content in a 300
    // pixel viewport scroll from 0 to 200. A page moves one viewport height and a single step half
    // a line.
    bar->setRange(0, std::max(0, m_layout.contentHeight() - viewport()->height()));
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(lineHeight / 2);
}

int NoteTextView::lineCount()
{
    // Not const, because asking may wrap lines first.
    ensureLayout();
    return static_cast<int>(m_layout.lineCount());
}

int NoteTextView::lineTop(std::size_t line) const
{
    return m_layout.lineTop(line) - verticalScrollBar()->value();
}

QRect NoteTextView::caretRect(qsizetype position)
{
    ensureLayout();
    // A position outside the text is taken as its nearest end.
    position = std::clamp<qsizetype>(position, 0, m_note->length());
    const std::size_t line = m_layout.lineOf(position);
    return m_art.caretRect(m_layout.xOf(line, position), lineTop(line));
}

qsizetype NoteTextView::positionAt(QPoint point)
{
    ensureLayout();
    // The pointer's viewport y becomes a content y by adding the scroll offset.
    return m_layout.positionAt(point.x(), point.y() + verticalScrollBar()->value());
}

void NoteTextView::ensureCaretVisible()
{
    m_scrollPending = false;
    ensureLayout();
    const NoteLayoutMetrics &m = m_layout.metrics();
    // The caret's line, with padY of room above and below, must fit in the view. Take lineHeight
    // 20, padY 4, a viewport 80 high scrolled to 0, and the line at content top 104. Then top is
    // 100 and its bottom is 128, below 80, so the view scrolls to 48. A line above the view is
    // brought to the top instead.
    const int top = m_layout.lineTop(m_layout.lineOf(m_note->caret())) - m.padY;
    QScrollBar *bar = verticalScrollBar();
    const int height = viewport()->height();
    if (top < bar->value())
        bar->setValue(top);
    else if (top + m.lineHeight + 2 * m.padY > bar->value() + height)
        bar->setValue(top + m.lineHeight + 2 * m.padY - height);
}

void NoteTextView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The box only changes width when its scroll bar comes or goes; the
    // lines wrap anew, the range follows the height and the caret is looked
    // for again.
    ensureLayout();
    updateScrollRange();
    if (isVisible())
        ensureCaretVisible();
}

void NoteTextView::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    if (m_scrollPending)
        ensureCaretVisible();
}

void NoteTextView::restartBlink()
{
    // Any caret move shows the caret at once.
    m_caretOn = true;
    // cursorFlashTime is a whole on-and-off cycle, so the caret toggles every half of it. A flash
    // time of 0 means no blinking, and the caret stays on. Without focus the timer stops.
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0)
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
}

void NoteTextView::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_blink.timerId()) {
        m_caretOn = !m_caretOn;
        // Only the caret's box, widened a little sideways, is repainted.
        viewport()->update(caretRect(m_note->caret()).adjusted(-2, 0, 2, 0));
        return;
    }
    QAbstractScrollArea::timerEvent(event);
}

void NoteTextView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    restartBlink();
    // A full repaint is needed because both the caret and the look of the selection depend on
    // focus.
    viewport()->update();
}

void NoteTextView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    m_blink.stop();
    viewport()->update();
}

void NoteTextView::paintEvent(QPaintEvent *event)
{
    ensureLayout();
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRect area = event->rect();
    m_art.paintPaper(p, area);

    const QString &text = m_note->text();
    const int scroll = verticalScrollBar()->value();
    const int width = viewport()->width();
    const qsizetype selStart = m_note->selStart();
    const qsizetype selEnd = selStart + m_note->selLength();
    const qsizetype litEnd = m_litStart + m_litLength;
    const bool focused = hasFocus();
    const int lineHeight = m_layout.metrics().lineHeight;

    // Painting starts at the line under the exposed area's top and stops at the first line that
    // begins below the area.
    for (std::size_t line = m_layout.lineAt(area.top() + scroll); line < m_layout.lineCount(); ++line) {
        const int top = lineTop(line);
        if (top > area.bottom())
            break;
        m_art.paintRule(p, top, width);

        const qsizetype start = m_layout.lineStart(line);
        const qsizetype end = m_layout.lineStop(line);
        // The selection [selStart, selEnd) is clipped to the line's [start, end); an empty
        // selection, or a line it misses, draws none.
        if (selEnd > selStart && selStart < end && selEnd > start) {
            const qsizetype a = std::max(selStart, start);
            const qsizetype b = std::min(selEnd, end);
            int x1 = m_layout.xOf(line, b);
            if (b > a && text[b - 1] == u'\n')
                x1 += m_layout.advance(u' '); // a selected line end shows as a little more
            m_art.paintSelection(p, m_layout.xOf(line, a), x1, top, focused);
        }

        int x = m_layout.metrics().padX;
        // Characters past the viewport's right edge are not drawn.
        for (qsizetype i = start; i < end && x < width; ++i) {
            const QChar c = text[i];
            const int w = m_layout.advance(c);
            // Characters in [m_litStart, m_litStart + m_litLength) are drawn lit.
            m_art.paintChar(p, c, QRectF(x, top, w, lineHeight), i >= m_litStart && i < litEnd);
            x += w;
        }
    }

    // The caret shows only while the view is focused and enabled and the blink is in its on half.
    if (focused && m_caretOn && isEnabled())
        m_art.paintCaret(p, caretRect(m_note->caret()));
}

void NoteTextView::moveCaret(qsizetype position, bool extend)
{
    // Extending keeps the anchor and moves only the caret. NoteText clamps a position such as
    // caret - 1 at the start to 0.
    if (extend)
        m_note->setSelection(m_note->anchor(), position);
    else
        m_note->setSelStart(position);
}

qsizetype NoteTextView::tokenBoundary(qsizetype from, int direction) const
{
    const QString &text = m_note->text();
    qsizetype i = from;
    // Backward skips delimiters, then the token before them; forward skips the token, then the
    // delimiters after it. In "ab, cd", going backward from 6 gives 4 and from 4 gives 0, while
    // going forward from 0 gives 4, the next token's start.
    if (direction < 0) {
        while (i > 0 && IsNoteDelimiter(text[i - 1]))
            --i;
        while (i > 0 && !IsNoteDelimiter(text[i - 1]))
            --i;
    } else {
        while (i < text.size() && !IsNoteDelimiter(text[i]))
            ++i;
        while (i < text.size() && IsNoteDelimiter(text[i]))
            ++i;
    }
    return i;
}

void NoteTextView::deleteSelectionOr(int direction)
{
    NoteText &n = *m_note;
    if (m_readOnly)
        return;
    // With nothing selected, the one character on the given side is selected and then removed.
    // Backspace at the start or Delete at the end does nothing. Each deletion is an undo step of
    // its own, since replaceSelection records it as Other.
    if (n.selLength() == 0) {
        const qsizetype caret = n.caret();
        if (direction < 0 && caret > 0)
            n.setSelection(caret, caret - 1);
        else if (direction > 0 && caret < n.length())
            n.setSelection(caret, caret + 1);
        else
            return;
    }
    n.replaceSelection({});
}

void NoteTextView::copy() const
{
    // An empty selection leaves the clipboard as it was.
    if (m_note->selLength() > 0)
        QApplication::clipboard()->setText(m_note->selectedText().toString());
}

void NoteTextView::cut()
{
    if (m_readOnly || m_note->selLength() == 0)
        return;
    copy();
    m_note->replaceSelection({});
}

void NoteTextView::paste()
{
    if (m_readOnly)
        return;
    // Characters the note text can't hold are left out, and a clipboard with none that fit pastes
    // nothing.
    const QString pasted = NoteText::fitToNoteText(QApplication::clipboard()->text());
    if (!pasted.isEmpty())
        m_note->replaceSelection(pasted);
}

void NoteTextView::keyPressEvent(QKeyEvent *event)
{
    NoteText &n = *m_note;
    // Standard shortcuts are tested first so that their keys are never typed. In read-only mode,
    // undo and redo are taken without effect.
    if (event->matches(QKeySequence::Undo)) {
        if (!m_readOnly)
            n.undo();
        return;
    }
    if (event->matches(QKeySequence::Redo)) {
        if (!m_readOnly)
            n.redo();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        cut();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        paste();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        n.selectAll();
        return;
    }

    ensureLayout();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const qsizetype caret = n.caret();
    const std::size_t line = m_layout.lineOf(caret);
    // At least one line, so paging still moves in a box shorter than one line.
    const int visibleLines = std::max(1, viewport()->height() / m_layout.metrics().lineHeight);
    // Moves to a line clamped between the first and the last. It uses the remembered column
    // m_desiredX, or on the first vertical move the caret's own x. m_movingVertically keeps
    // onSelectionChanged from clearing that column. So Up from x 120 to a line ending at x 40 puts
    // the caret at 40, and a further Up goes back near 120.
    auto toLine = [&](long long target) {
        const std::size_t last = m_layout.lineCount() - 1;
        const std::size_t to = static_cast<std::size_t>(std::clamp<long long>(target, 0, static_cast<long long>(last)));
        const int x = m_desiredX >= 0 ? m_desiredX : m_layout.xOf(line, caret);
        m_movingVertically = true;
        moveCaret(m_layout.positionInLine(to, x), shift);
        m_movingVertically = false;
        m_desiredX = x;
    };

    switch (event->key()) {
    case Qt::Key_Left:
        // With a selection and no Shift, Left and Right collapse the selection to its start or end
        // instead of moving.
        if (n.selLength() > 0 && !shift)
            moveCaret(n.selStart(), false);
        else
            moveCaret(ctrl ? tokenBoundary(caret, -1) : caret - 1, shift);
        return;
    case Qt::Key_Right:
        if (n.selLength() > 0 && !shift)
            moveCaret(n.selStart() + n.selLength(), false);
        else
            moveCaret(ctrl ? tokenBoundary(caret, +1) : caret + 1, shift);
        return;
    case Qt::Key_Up:
        toLine(static_cast<long long>(line) - 1);
        return;
    case Qt::Key_Down:
        toLine(static_cast<long long>(line) + 1);
        return;
    case Qt::Key_PageUp:
        toLine(static_cast<long long>(line) - visibleLines);
        return;
    case Qt::Key_PageDown:
        toLine(static_cast<long long>(line) + visibleLines);
        return;
    case Qt::Key_Home:
        // Ctrl goes to the text's start or end instead of the line's.
        moveCaret(ctrl ? 0 : m_layout.lineStart(line), shift);
        return;
    case Qt::Key_End:
        moveCaret(ctrl ? n.length() : m_layout.lineEnd(line), shift);
        return;
    case Qt::Key_Backspace:
        deleteSelectionOr(-1);
        return;
    case Qt::Key_Delete:
        deleteSelectionOr(+1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Read-only falls through to the typing path, which types nothing and ignores the event.
        if (m_readOnly)
            break;
        // A line feed joins the running typing step like any typed character.
        n.replaceSelection(u"\n", NoteText::EditKind::Typing);
        return;
    default:
        break;
    }

    QString typed;
    // Combinations with Ctrl or Alt type nothing, and control characters and DEL are dropped from
    // the key's text.
    if (!m_readOnly && !ctrl && !(event->modifiers() & Qt::AltModifier)) {
        for (QChar c : event->text()) {
            if (c.unicode() >= 0x20 && c.unicode() != 0x7F)
                typed += c;
        }
    }
    typed = NoteText::fitToNoteText(typed);
    if (!typed.isEmpty()) {
        n.replaceSelection(typed, NoteText::EditKind::Typing);
        return;
    }
    // An unused key is ignored so that it goes on to the parent widget.
    event->ignore();
}

void NoteTextView::inputMethodEvent(QInputMethodEvent *event)
{
    // Only committed text is taken, and the event is accepted even when none of it fits or the
    // view is read-only.
    const QString committed = NoteText::fitToNoteText(event->commitString());
    if (!committed.isEmpty() && !m_readOnly)
        m_note->replaceSelection(committed, NoteText::EditKind::Typing);
    event->accept();
}

QVariant NoteTextView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // caretRect may wrap lines first and so is not const.
    auto *self = const_cast<NoteTextView *>(this);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return self->caretRect(m_note->caret());
    case Qt::ImCursorPosition:
        return static_cast<int>(m_note->caret());
    case Qt::ImAnchorPosition:
        return static_cast<int>(m_note->anchor());
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void NoteTextView::mousePressEvent(QMouseEvent *event)
{
    // Other buttons are ignored so that the event goes on to the parent.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // Shift-click extends the selection from the anchor. The press starts a drag that
    // mouseMoveEvent follows until the left button's release.
    moveCaret(positionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
    m_dragging = true;
}

void NoteTextView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    // The anchor stays where the press put it.
    m_note->setSelection(m_note->anchor(), positionAt(event->position().toPoint()));
}

void NoteTextView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
}

void NoteTextView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A double click between two delimiters gets an empty span and leaves a bare caret.
    const TokenSpan token = TokenSpanAt(m_note->text(), positionAt(event->position().toPoint()));
    m_note->setSelection(token.start, token.start + token.length);
}

void NoteTextView::contextMenuEvent(QContextMenuEvent *event)
{
    NoteText &n = *m_note;
    const bool hasSelection = n.selLength() > 0;
    QMenu menu(this);
    // Each entry shows its standard shortcut beside it; the same keys reach the view through
    // keyPressEvent.
    auto add = [&menu](const QString &text, QKeySequence::StandardKey key, bool enabled, auto &&slot) {
        QAction *action = menu.addAction(text);
        action->setShortcut(key);
        action->setEnabled(enabled);
        QObject::connect(action, &QAction::triggered, slot);
    };
    const bool editable = !m_readOnly;
    // In read-only mode only Copy and Select All can be enabled.
    add(tr("&Undo"), QKeySequence::Undo, editable && n.canUndo(), [&n] { n.undo(); });
    add(tr("&Redo"), QKeySequence::Redo, editable && n.canRedo(), [&n] { n.redo(); });
    menu.addSeparator();
    add(tr("Cu&t"), QKeySequence::Cut, editable && hasSelection, [this] { cut(); });
    add(tr("&Copy"), QKeySequence::Copy, hasSelection, [this] { copy(); });
    // Paste is offered for any clipboard text, even text of which nothing fits; paste then does
    // nothing.
    add(tr("&Paste"), QKeySequence::Paste, editable && !QApplication::clipboard()->text().isEmpty(), [this] { paste(); });
    add(tr("&Delete"), QKeySequence::Delete, editable && hasSelection, [&n] { n.replaceSelection({}); });
    menu.addSeparator();
    add(tr("Select &All"), QKeySequence::SelectAll, !n.isEmpty(), [&n] { n.selectAll(); });
    // exec blocks until the menu closes, so the slots run while n and this are alive.
    menu.exec(event->globalPos());
}
