/*
 * Gives the Note View its look. The style sheets are plain strings. PaintWindow draws the window's
 * background image, or a flat fill if the image is missing, then the text box's frame and the
 * tempo panel. NoteTextArt picks three faces and builds the per-character advance table that the
 * layout wraps with. Its paint methods then draw paper, rules, selection, caret and characters in
 * those same sizes. Key caps are drawn once into cached pixmaps, one per symbol and lit state, and
 * redrawn only when the screen's pixel ratio changes.
 */
#include "notes/noteart.h"

#include "notes/notesymbols.h"

#include <QFontMetrics>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace {

// Sizes in logical pixels, made for the note text's box of 241 x 185.
constexpr int kPadX = 6;
constexpr int kPadY = 4;
constexpr int kLineHeight = 34;
constexpr int kChipTop = 3;
constexpr int kChipWidth = 22;
constexpr int kChipHeight = 28;
// A chip is 22 wide inside a 25 advance, so neighbouring caps keep 3 pixels apart. It is 28 tall
// from a top of 3, which leaves 3 pixels above the 34-pixel line's rule.
constexpr int kChipAdvance = 25;
constexpr int kSpaceAdvance = 7;
constexpr int kTabAdvance = 28;
constexpr int kCodeAdvance = 21;

const QColor kPaper(0xFB, 0xF6, 0xEC);
const QColor kRule(0xEC, 0xE2, 0xCF);
const QColor kCaret(0x8B, 0x1A, 0x1A);
const QColor kShapeFill(0xFF, 0xE0, 0xC0);

// Characters shown as a small box with their code: nothing else would show
// them, and every byte of a note file should be visible.
bool isCodeChar(char16_t u)
{
    // These are C0 controls other than tab and newline, the range 0x7F to 0x9F, and 0xAD (the soft
    // hyphen).
    return (u < 0x20 && u != u'\t' && u != u'\n') || (u >= 0x7F && u < 0xA0) || u == 0xAD;
}

} // namespace

namespace NoteArt {

QString WindowStyle()
{
    return QStringLiteral(
        "#frmNote > QPushButton { color: #3b1111; border: 1px solid #2a0606; border-radius: 4px; padding: 0px;"
        "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fffdf7, stop:1 #e6d9c2); }"
        "#frmNote > QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #f1e6d2); }"
        "#frmNote > QPushButton:pressed { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #dccdb3, stop:1 #f4ecde); }"
        "#frmNote > QPushButton:focus { border: 1px solid #f0b860; }"
        "#frmNote > QPushButton:disabled { color: #a4927c; border-color: #4a1a1a;"
        "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #e8e0d2, stop:1 #cfc3ae); }"
        "#frmNote > QRadioButton { color: #3b1111; background: #ffe0c0; spacing: 3px; }");
}

QString TitleStyle()
{
    return QStringLiteral("color: #f7e9cc; background: transparent;");
}

QString TempoCaptionStyle()
{
    return QStringLiteral("color: #5a1a1a; background: transparent;");
}

// A 9-pixel bar whose arrow buttons are hidden by a zero height, and whose page areas draw
// nothing.
QString ScrollBarStyle()
{
    return QStringLiteral(
        "QScrollBar:vertical { background: #efe5d3; width: 9px; margin: 0; }"
        "QScrollBar::handle:vertical { background: #b49a7a; border-radius: 3px; min-height: 20px; margin: 1px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }");
}

void PaintWindow(QWidget *window, const QRect &textBox, const QRect &tempoPanel)
{
    QPainter p(window);
    // Loaded once, on the first paint. A resource that cannot be read gives a null image, so the
    // flat colour is used instead.
    static const QImage background(QStringLiteral(":/notes/notebg.png"));
    if (!background.isNull())
        p.drawImage(window->rect(), background);
    else
        p.fillRect(window->rect(), QColor(0x5a, 0x10, 0x12));

    // The text box's frame: a dark inset with a thin light edge.
    p.setRenderHint(QPainter::Antialiasing);
    // With antialiasing on, the half-pixel offset puts the 1-pixel outline on pixel centres so it
    // stays sharp. The second, translucent outline sits one pixel further out.
    const QRectF box = QRectF(textBox).adjusted(-1.5, -1.5, 1.5, 1.5);
    p.setPen(QPen(QColor(0x1c, 0x02, 0x04), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, 2, 2);
    p.setPen(QPen(QColor(255, 235, 205, 90), 1));
    p.drawRoundedRect(box.adjusted(-1, -1, 1, 1), 3, 3);

    // The tempo panel, white-bordered.
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(kShapeFill);
    // A 2-pixel pen is centred on the path, so insetting by 1 keeps the whole stroke inside
    // tempoPanel.
    p.drawRect(QRectF(tempoPanel).adjusted(1, 1, -1, -1));
}

} // namespace NoteArt

NoteTextArt::NoteTextArt()
{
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

    m_metrics.padX = kPadX;
    m_metrics.padY = kPadY;
    m_metrics.lineHeight = kLineHeight;
    // The wrap width never drops below one cap, so a line always has room for at least one key.
    m_metrics.minWrapWidth = kChipAdvance;
    m_metrics.otherAdvance = kChipAdvance;
    const QFontMetrics plain(m_plainFont);
    // The first matching test wins. A key symbol gets 25, a space or no-break space 7, a tab 28, a
    // newline 0, a code character 21, and any other character its face's advance plus 2.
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
        m_metrics.advance[static_cast<std::size_t>(u)] = w;
    }
}

void NoteTextArt::paintPaper(QPainter &p, const QRect &area) const
{
    p.fillRect(area, kPaper);
}

void NoteTextArt::paintRule(QPainter &p, int lineTop, int width) const
{
    p.setPen(QPen(kRule, 1));
    // The rule lies on the line's bottom edge. Subtracting 0.5 lands a 1-pixel line on one row of
    // pixels.
    p.drawLine(QPointF(kPadX, lineTop + kLineHeight - 0.5), QPointF(width - kPadX, lineTop + kLineHeight - 0.5));
}

void NoteTextArt::paintSelection(QPainter &p, int x0, int x1, int lineTop, bool focused) const
{
    // The band is at least 1 pixel wide, so a selection with no width on a line still shows. It is
    // inset by 1 pixel above and below.
    const QRectF band(x0, lineTop + 1, std::max(1, x1 - x0), kLineHeight - 2);
    p.setPen(Qt::NoPen);
    // A focused view shows a brighter and more opaque band, alpha 125 against 80.
    p.setBrush(focused ? QColor(0xFF, 0xA8, 0x3C, 125) : QColor(0xF0, 0xA0, 0x50, 80));
    p.drawRoundedRect(band, 5, 5);
}

QRect NoteTextArt::caretRect(int x, int lineTop) const
{
    // The caret is 2 pixels wide, centred on x, and spans the same height as a chip.
    return QRect(x - 1, lineTop + kChipTop, 2, kChipHeight);
}

void NoteTextArt::paintCaret(QPainter &p, const QRect &caret) const
{
    p.fillRect(caret, kCaret);
}

void NoteTextArt::drawChip(QPainter &p, QChar c, std::int16_t key, const QRectF &cell, bool lit) const
{
    const bool black = IsBlackKey(key);
    // The half-pixel offset and the width and height one less keep the 1-pixel border crisp inside
    // the cell.
    const QRectF chip(cell.left() + 1.5, cell.top() + kChipTop + 0.5, kChipWidth - 1, kChipHeight - 1);
    QPainterPath path;
    path.addRoundedRect(chip, 4, 4);
    QLinearGradient fill(chip.topLeft(), chip.bottomLeft());
    QColor border;
    QColor ink;
    // Lit wins over colour: a lit chip uses the lit gradient with a black or white variant, and an
    // unlit chip uses the black or white palette.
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

void NoteTextArt::paintChar(QPainter &p, QChar c, const QRectF &cell, bool lit) const
{
    const char16_t u = c.unicode();
    const std::int16_t key = KeyOfSymbol(c);
    if (key != kNoKey) {
        // Key caps are drawn once per symbol and state, then copied.
        const qreal ratio = p.device()->devicePixelRatioF();
        // Slot 2u holds the unlit cap and 2u+1 the lit one; a symbol of code 0x41 uses slots 130
        // and 131.
        QPixmap &chip = m_chips[static_cast<std::size_t>(u) * 2 + (lit ? 1 : 0)];
        // A cap cached at another ratio, as after a move to a screen with a different scale, is
        // drawn again.
        if (chip.isNull() || chip.devicePixelRatio() != ratio) {
            // The pixmap is sized in device pixels; at a ratio of 2 a 25 by 34 cell becomes 50 by
            // 68.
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
    // Blanks draw nothing; their gap comes from the advance table alone.
    if (u == u' ' || u == u'\t' || u == u'\n' || u == 0xA0)
        return;
    if (isCodeChar(u)) {
        // The code box is inset 2.5 pixels at each side and starts 10.5 below the cell's top, at
        // 13 pixels high.
        const QRectF box(cell.left() + 2.5, cell.top() + kChipTop + 7.5, cell.width() - 5, kChipHeight - 15);
        p.setPen(QPen(QColor(0xB4, 0xA2, 0x86), 1));
        p.setBrush(QColor(0xF3, 0xEA, 0xDA));
        p.drawRoundedRect(box, 2, 2);
        p.setFont(m_codeFont);
        p.setPen(QColor(0x86, 0x72, 0x56));
        // Two uppercase hex digits, so 0x1B shows as "1B" and 0xAD as "AD".
        p.drawText(box, Qt::AlignCenter, QStringLiteral("%1").arg(int(u), 2, 16, QLatin1Char('0')).toUpper());
        return;
    }
    p.setFont(m_plainFont);
    // Delimiters are inked differently from other plain characters, so that the symbols between
    // them stand out.
    p.setPen(IsNoteDelimiter(c) ? QColor(0x9C, 0x86, 0x66) : QColor(0x5A, 0x48, 0x38));
    p.drawText(QRectF(cell.left(), cell.top() + kChipTop, cell.width(), kChipHeight), Qt::AlignCenter, QString(c));
}
