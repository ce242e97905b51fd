#pragma once

// How the Note View looks: the window's background and style sheets, and the
// note text drawn on paper, its symbols as little key caps, light for white
// keys and dark for black keys, so a tune reads like the keyboard it was
// played on; any other character as it is, and control characters as a
// small code box.

#include "notes/notelayout.h"

#include <QFont>
#include <QPixmap>

#include <array>
#include <cstdint>

class QPainter;
class QRect;
class QRectF;
class QString;
class QWidget;

namespace NoteArt {

// Scoped to the window's own controls: the file dialogs and message boxes it
// opens keep the desktop's look.
QString WindowStyle();
QString TitleStyle();
QString TempoCaptionStyle();
QString ScrollBarStyle();

// The window's background, the text box's inset frame and the tempo panel.
void PaintWindow(QWidget *window, const QRect &textBox, const QRect &tempoPanel);

} // namespace NoteArt

// The note text's look, in the sizes its layout is made of.
class NoteTextArt
{
public:
    NoteTextArt();

    // Each character's advance comes from the faces it is drawn in.
    const NoteLayoutMetrics &metrics() const { return m_metrics; }

    void paintPaper(QPainter &p, const QRect &area) const;
    void paintRule(QPainter &p, int lineTop, int width) const;
    void paintSelection(QPainter &p, int x0, int x1, int lineTop, bool focused) const;
    void paintChar(QPainter &p, QChar c, const QRectF &cell, bool lit) const;
    QRect caretRect(int x, int lineTop) const;
    void paintCaret(QPainter &p, const QRect &caret) const;

private:
    void drawChip(QPainter &p, QChar c, std::int16_t key, const QRectF &cell, bool lit) const;

    NoteLayoutMetrics m_metrics;
    QFont m_symbolFont;
    QFont m_plainFont;
    QFont m_codeFont;
    mutable std::array<QPixmap, 512> m_chips; // per Latin-1 symbol, unlit and lit
};
