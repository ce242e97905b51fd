#include "notetextview.h"

#include "notes/notesymbols.h"
#include "notes/notetext.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>
#include <limits>

namespace {

constexpr qsizetype kClean = std::numeric_limits<qsizetype>::max();

// Sizes in logical pixels, made for the note text's box of 241 x 185.
constexpr int kPadX = 6;
constexpr int kPadY = 4;
constexpr int kLineHeight = 34;
constexpr int kChipTop = 3;
constexpr int kChipWidth = 22;
constexpr int kChipHeight = 28;
constexpr int kChipAdvance = 25;
constexpr int kSpaceAdvance = 7;
constexpr int kTabAdvance = 28;
constexpr int kCodeAdvance = 21;

const QColor kPaper(0xFB, 0xF6, 0xEC);
const QColor kRule(0xEC, 0xE2, 0xCF);
const QColor kCaret(0x8B, 0x1A, 0x1A);

// Characters shown as a small box with their code: nothing else would show
// them, and every byte of a note file should be visible.
bool isCodeChar(char16_t u)
{
    return (u < 0x20 && u != u'\t' && u != u'\n') || (u >= 0x7F && u < 0xA0) || u == 0xAD;
}

} // namespace

NoteTextView::NoteTextView(QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_note(new NoteText(this))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(false);

    m_symbolFont = QFont(QStringLiteral("DejaVu Sans Mono"));
    m_symbolFont.setStyleHint(QFont::Monospace);
    m_symbolFont.setPixelSize(16);
    m_symbolFont.setBold(true);
    m_plainFont = QFont(QStringLiteral("DejaVu Sans Mono"));
    m_plainFont.setStyleHint(QFont::Monospace);
    m_plainFont.setPixelSize(17);
    m_codeFont = QFont(QStringLiteral("DejaVu Sans"));
    m_codeFont.setPixelSize(9);
    m_codeFont.setBold(true);

    const QFontMetrics plain(m_plainFont);
    for (int u = 0; u < 256; ++u) {
        const QChar c(static_cast<char16_t>(u));
        int w;
        if (KeyOfSymbol(c) != kNoKey)
            w = kChipAdvance;
        else if (c == u' ' || u == 0xA0)
            w = kSpaceAdvance;
        else if (c == u'\t')
            w = kTabAdvance;
        else if (c == u'\n')
            w = 0;
        else if (isCodeChar(static_cast<char16_t>(u)))
            w = kCodeAdvance;
        else
            w = plain.horizontalAdvance(c) + 2;
        m_advance[u] = w;
    }

    connect(m_note, &NoteText::textChanged, this, &NoteTextView::onTextChanged);
    connect(m_note, &NoteText::selectionChanged, this, &NoteTextView::onSelectionChanged);
}

NoteTextView::~NoteTextView() = default;

int NoteTextView::advance(QChar c) const
{
    const char16_t u = c.unicode();
    return u < 256 ? m_advance[u] : kChipAdvance;
}

void NoteTextView::setLitSpan(qsizetype start, qsizetype length)
{
    if (start == m_litStart && length == m_litLength)
        return;
    m_litStart = start;
    m_litLength = length;
    viewport()->update();
}

void NoteTextView::onTextChanged(qsizetype position, qsizetype, qsizetype)
{
    m_dirtyFrom = std::min(m_dirtyFrom, position);
    viewport()->update();
}

void NoteTextView::onSelectionChanged()
{
    if (!m_movingVertically)
        m_desiredX = -1;
    restartBlink();
    viewport()->update();
    if (isVisible())
        ensureCaretVisible();
    else
        m_scrollPending = true;
}

std::size_t NoteTextView::lineOf(qsizetype position) const
{
    const auto it = std::upper_bound(m_lines.begin(), m_lines.end(), position);
    return it == m_lines.begin() ? 0 : static_cast<std::size_t>(it - m_lines.begin() - 1);
}

void NoteTextView::ensureLayout()
{
    if (m_dirtyFrom == kClean)
        return;
    // A change can pull its first word back onto the line before, so that
    // line is wrapped again as well.
    std::size_t line = lineOf(m_dirtyFrom);
    if (line > 0)
        --line;
    m_dirtyFrom = kClean;
    wrapFrom(line);
    updateScrollRange();
}

void NoteTextView::wrapFrom(std::size_t line)
{
    const QString &text = m_note->text();
    const qsizetype n = text.size();
    const int width = std::max(kChipAdvance, viewport()->width() - 2 * kPadX);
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

void NoteTextView::updateScrollRange()
{
    const int content = static_cast<int>(std::min<std::size_t>(m_lines.size(), 50'000'000)) * kLineHeight + 2 * kPadY;
    QScrollBar *bar = verticalScrollBar();
    bar->setRange(0, std::max(0, content - viewport()->height()));
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(kLineHeight / 2);
}

int NoteTextView::lineCount()
{
    ensureLayout();
    return static_cast<int>(m_lines.size());
}

int NoteTextView::lineTop(std::size_t line) const
{
    return kPadY + static_cast<int>(line) * kLineHeight - verticalScrollBar()->value();
}

int NoteTextView::xOf(std::size_t line, qsizetype position) const
{
    const QString &text = m_note->text();
    int x = kPadX;
    for (qsizetype i = m_lines[line]; i < position && i < text.size(); ++i)
        x += advance(text[i]);
    return x;
}

qsizetype NoteTextView::lineEnd(std::size_t line) const
{
    if (line + 1 >= m_lines.size())
        return m_note->length();
    // Before the line feed, or before the character that hangs at the edge.
    return std::max(m_lines[line], m_lines[line + 1] - 1);
}

qsizetype NoteTextView::positionInLine(std::size_t line, int x) const
{
    const QString &text = m_note->text();
    const qsizetype end = lineEnd(line);
    int left = kPadX;
    for (qsizetype i = m_lines[line]; i < end; ++i) {
        const int w = advance(text[i]);
        if (x < left + w / 2)
            return i;
        left += w;
    }
    return end;
}

QRect NoteTextView::caretRect(qsizetype position)
{
    ensureLayout();
    position = std::clamp<qsizetype>(position, 0, m_note->length());
    const std::size_t line = lineOf(position);
    return QRect(xOf(line, position) - 1, lineTop(line) + kChipTop, 2, kChipHeight);
}

qsizetype NoteTextView::positionAt(QPoint point)
{
    ensureLayout();
    const int y = point.y() + verticalScrollBar()->value() - kPadY;
    const int line = std::clamp(y < 0 ? 0 : y / kLineHeight, 0, static_cast<int>(m_lines.size()) - 1);
    return positionInLine(static_cast<std::size_t>(line), point.x());
}

void NoteTextView::ensureCaretVisible()
{
    m_scrollPending = false;
    ensureLayout();
    const std::size_t line = lineOf(m_note->caret());
    const int top = static_cast<int>(line) * kLineHeight;
    QScrollBar *bar = verticalScrollBar();
    const int height = viewport()->height();
    if (top < bar->value())
        bar->setValue(top);
    else if (top + kLineHeight + 2 * kPadY > bar->value() + height)
        bar->setValue(top + kLineHeight + 2 * kPadY - height);
}

void NoteTextView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    m_dirtyFrom = 0;
    ensureLayout();
    // The box only changes width when its scroll bar comes or goes; the
    // lines wrap anew and the caret is looked for again.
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
    m_caretOn = true;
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
        viewport()->update(caretRect(m_note->caret()).adjusted(-2, 0, 2, 0));
        return;
    }
    QAbstractScrollArea::timerEvent(event);
}

void NoteTextView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    restartBlink();
    viewport()->update();
}

void NoteTextView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    m_blink.stop();
    viewport()->update();
}

void NoteTextView::drawChip(QPainter &p, QChar c, std::int16_t key, const QRectF &cell, bool lit) const
{
    const bool black = IsBlackKey(key);
    const QRectF chip(cell.left() + 1.5, cell.top() + kChipTop + 0.5, kChipWidth - 1, kChipHeight - 1);
    QPainterPath path;
    path.addRoundedRect(chip, 4, 4);
    QLinearGradient fill(chip.topLeft(), chip.bottomLeft());
    QColor border;
    QColor ink;
    if (lit) {
        fill.setColorAt(0, black ? QColor(0xE0, 0x86, 0x2A) : QColor(0xFF, 0xDC, 0x96));
        fill.setColorAt(1, black ? QColor(0x9A, 0x4C, 0x0A) : QColor(0xF4, 0xA2, 0x3A));
        border = QColor(0x8A, 0x44, 0x08);
        ink = black ? QColor(0xFF, 0xF8, 0xEC) : QColor(0x3A, 0x1C, 0x04);
    } else if (black) {
        fill.setColorAt(0, QColor(0x4C, 0x44, 0x3E));
        fill.setColorAt(1, QColor(0x14, 0x10, 0x0E));
        border = QColor(0x0A, 0x08, 0x06);
        ink = QColor(0xFB, 0xF5, 0xEA);
    } else {
        fill.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
        fill.setColorAt(1, QColor(0xE6, 0xDE, 0xCF));
        border = QColor(0x8C, 0x7E, 0x6A);
        ink = QColor(0x24, 0x1C, 0x16);
    }
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawPath(path);
    // A thin bevel at the top, as on a key.
    p.setPen(QPen(black && !lit ? QColor(255, 255, 255, 60) : QColor(255, 255, 255, 200), 1));
    p.drawLine(QPointF(chip.left() + 3, chip.top() + 1.5), QPointF(chip.right() - 3, chip.top() + 1.5));
    p.setFont(m_symbolFont);
    p.setPen(ink);
    p.drawText(chip.adjusted(0, 0, 0, -1), Qt::AlignCenter, QString(c));
}

void NoteTextView::drawChar(QPainter &p, QChar c, const QRectF &cell, bool lit) const
{
    const char16_t u = c.unicode();
    const std::int16_t key = KeyOfSymbol(c);
    if (key != kNoKey) {
        // Key caps are drawn once per symbol and state, then copied.
        const qreal ratio = p.device()->devicePixelRatioF();
        QPixmap &chip = m_chips[static_cast<std::size_t>(u) * 2 + (lit ? 1 : 0)];
        if (chip.isNull() || chip.devicePixelRatio() != ratio) {
            chip = QPixmap(QSize(kChipAdvance, kLineHeight) * ratio);
            chip.setDevicePixelRatio(ratio);
            chip.fill(Qt::transparent);
            QPainter cp(&chip);
            cp.setRenderHint(QPainter::Antialiasing);
            cp.setRenderHint(QPainter::TextAntialiasing);
            drawChip(cp, c, key, QRectF(0, 0, kChipAdvance, kLineHeight), lit);
        }
        p.drawPixmap(cell.topLeft(), chip);
        return;
    }
    if (u == u' ' || u == u'\t' || u == u'\n' || u == 0xA0)
        return;
    if (isCodeChar(u)) {
        const QRectF box(cell.left() + 2.5, cell.top() + kChipTop + 7.5, cell.width() - 5, kChipHeight - 15);
        p.setPen(QPen(QColor(0xB4, 0xA2, 0x86), 1));
        p.setBrush(QColor(0xF3, 0xEA, 0xDA));
        p.drawRoundedRect(box, 2, 2);
        p.setFont(m_codeFont);
        p.setPen(QColor(0x86, 0x72, 0x56));
        p.drawText(box, Qt::AlignCenter, QStringLiteral("%1").arg(int(u), 2, 16, QLatin1Char('0')).toUpper());
        return;
    }
    p.setFont(m_plainFont);
    p.setPen(IsNoteDelimiter(c) ? QColor(0x9C, 0x86, 0x66) : QColor(0x5A, 0x48, 0x38));
    p.drawText(QRectF(cell.left(), cell.top() + kChipTop, cell.width(), kChipHeight), Qt::AlignCenter, QString(c));
}

void NoteTextView::paintEvent(QPaintEvent *event)
{
    ensureLayout();
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRect area = event->rect();
    p.fillRect(area, kPaper);

    const QString &text = m_note->text();
    const int scroll = verticalScrollBar()->value();
    const int width = viewport()->width();
    const qsizetype selStart = m_note->selStart();
    const qsizetype selEnd = selStart + m_note->selLength();
    const qsizetype litEnd = m_litStart + m_litLength;
    const bool focused = hasFocus();

    const int firstY = std::max(0, area.top() + scroll - kPadY);
    const std::size_t first = static_cast<std::size_t>(firstY / kLineHeight);
    for (std::size_t line = first; line < m_lines.size(); ++line) {
        const int top = lineTop(line);
        if (top > area.bottom())
            break;
        p.setPen(QPen(kRule, 1));
        p.drawLine(QPointF(kPadX, top + kLineHeight - 0.5), QPointF(width - kPadX, top + kLineHeight - 0.5));

        const qsizetype start = m_lines[line];
        const qsizetype end = line + 1 < m_lines.size() ? m_lines[line + 1] : text.size();
        if (selEnd > selStart && selStart < end && selEnd > start) {
            const qsizetype a = std::max(selStart, start);
            const qsizetype b = std::min(selEnd, end);
            int x0 = xOf(line, a);
            int x1 = xOf(line, b);
            if (b > a && text[b - 1] == u'\n')
                x1 += kSpaceAdvance; // a selected line end shows as a little more
            const QRectF band(x0, top + 1, std::max(1, x1 - x0), kLineHeight - 2);
            p.setPen(Qt::NoPen);
            p.setBrush(focused ? QColor(0xFF, 0xA8, 0x3C, 125) : QColor(0xF0, 0xA0, 0x50, 80));
            p.drawRoundedRect(band, 5, 5);
        }

        int x = kPadX;
        for (qsizetype i = start; i < end && x < width; ++i) {
            const QChar c = text[i];
            const int w = advance(c);
            drawChar(p, c, QRectF(x, top, w, kLineHeight), i >= m_litStart && i < litEnd);
            x += w;
        }
    }

    if (focused && m_caretOn && isEnabled()) {
        const QRect caret = caretRect(m_note->caret());
        p.fillRect(caret, kCaret);
    }
}

void NoteTextView::moveCaret(qsizetype position, bool extend)
{
    if (extend)
        m_note->setSelection(m_note->anchor(), position);
    else
        m_note->setSelStart(position);
}

qsizetype NoteTextView::tokenBoundary(qsizetype from, int direction) const
{
    const QString &text = m_note->text();
    qsizetype i = from;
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
    const QString pasted = NoteText::fitToNoteText(QApplication::clipboard()->text());
    if (!pasted.isEmpty())
        m_note->replaceSelection(pasted);
}

void NoteTextView::keyPressEvent(QKeyEvent *event)
{
    NoteText &n = *m_note;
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
    const std::size_t line = lineOf(caret);
    const int visibleLines = std::max(1, viewport()->height() / kLineHeight);
    auto toLine = [&](long long target) {
        const std::size_t last = m_lines.size() - 1;
        const std::size_t to = static_cast<std::size_t>(std::clamp<long long>(target, 0, static_cast<long long>(last)));
        const int x = m_desiredX >= 0 ? m_desiredX : xOf(line, caret);
        m_movingVertically = true;
        moveCaret(positionInLine(to, x), shift);
        m_movingVertically = false;
        m_desiredX = x;
    };

    switch (event->key()) {
    case Qt::Key_Left:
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
        moveCaret(ctrl ? 0 : m_lines[line], shift);
        return;
    case Qt::Key_End:
        moveCaret(ctrl ? n.length() : lineEnd(line), shift);
        return;
    case Qt::Key_Backspace:
        deleteSelectionOr(-1);
        return;
    case Qt::Key_Delete:
        deleteSelectionOr(+1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_readOnly)
            break;
        n.replaceSelection(u"\n", NoteText::EditKind::Typing);
        return;
    default:
        break;
    }

    QString typed;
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
    event->ignore();
}

void NoteTextView::inputMethodEvent(QInputMethodEvent *event)
{
    const QString committed = NoteText::fitToNoteText(event->commitString());
    if (!committed.isEmpty() && !m_readOnly)
        m_note->replaceSelection(committed, NoteText::EditKind::Typing);
    event->accept();
}

QVariant NoteTextView::inputMethodQuery(Qt::InputMethodQuery query) const
{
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
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    moveCaret(positionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
    m_dragging = true;
}

void NoteTextView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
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
    const TokenSpan token = TokenSpanAt(m_note->text(), positionAt(event->position().toPoint()));
    m_note->setSelection(token.start, token.start + token.length);
}

void NoteTextView::contextMenuEvent(QContextMenuEvent *event)
{
    NoteText &n = *m_note;
    const bool hasSelection = n.selLength() > 0;
    QMenu menu(this);
    auto add = [&menu](const QString &text, QKeySequence::StandardKey key, bool enabled, auto &&slot) {
        QAction *action = menu.addAction(text);
        action->setShortcut(key);
        action->setEnabled(enabled);
        QObject::connect(action, &QAction::triggered, slot);
    };
    const bool editable = !m_readOnly;
    add(tr("&Undo"), QKeySequence::Undo, editable && n.canUndo(), [&n] { n.undo(); });
    add(tr("&Redo"), QKeySequence::Redo, editable && n.canRedo(), [&n] { n.redo(); });
    menu.addSeparator();
    add(tr("Cu&t"), QKeySequence::Cut, editable && hasSelection, [this] { cut(); });
    add(tr("&Copy"), QKeySequence::Copy, hasSelection, [this] { copy(); });
    add(tr("&Paste"), QKeySequence::Paste, editable && !QApplication::clipboard()->text().isEmpty(), [this] { paste(); });
    add(tr("&Delete"), QKeySequence::Delete, editable && hasSelection, [&n] { n.replaceSelection({}); });
    menu.addSeparator();
    add(tr("Select &All"), QKeySequence::SelectAll, !n.isEmpty(), [&n] { n.selectAll(); });
    menu.exec(event->globalPos());
}
