#include "app/keyimage.h"

#include "app/kit/globals.h"
#include "app/kit/keyboardport.h"
#include "input/keyboardinput.h"
#include "notes/notesymbols.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

bool s_velocityByPosition = false;

// The label's face: condensed, so that "Sol♯" fits a black key, bold enough
// to read at small sizes on ivory and on ebony.
QFont labelFont(qreal pixelSize)
{
    QFont f(QStringLiteral("DejaVu Sans Condensed"));
    f.setStretch(QFont::SemiCondensed);
    f.setBold(true);
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

} // namespace

void KeyImage::setVelocityByPosition(bool on)
{
    s_velocityByPosition = on;
}

void KeyImage::setLabel(const QStringList &lines)
{
    if (m_label == lines)
        return;
    m_label = lines;
    update();
}

KeyImage::KeyImage(int index, QWidget *parent)
    : QWidget(parent)
    , m_index(index)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void KeyImage::setPicture(const QImage *picture)
{
    if (m_picture == picture)
        return;
    m_picture = picture;
    update();
}

void KeyImage::paintEvent(QPaintEvent *)
{
    if (!m_picture)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(rect(), *m_picture);
    if (m_label.isEmpty())
        return;

    // Near the front edge: on a white key below where the black keys end,
    // on a black key at its lower end. The lines shrink together until the
    // widest fits, but never below a size that still reads.
    const bool black = IsBlackKey(m_index);
    const qreal margin = 1.5;
    const qreal width = this->width() - 2 * margin;
    qreal size = black ? 9.0 : 10.0;
    QFont font = labelFont(size);
    for (; size > 6.0; size -= 0.5) {
        font = labelFont(size);
        const QFontMetricsF metrics(font);
        qreal widest = 0;
        for (const QString &line : m_label)
            widest = qMax(widest, metrics.horizontalAdvance(line));
        if (widest <= width)
            break;
    }
    p.setFont(font);
    const QFontMetricsF metrics(font);
    const qreal lineHeight = metrics.height() - 1;
    const qreal bottom = height() - (black ? 4.0 : 7.0);
    qreal y = bottom - lineHeight * m_label.size();
    p.setRenderHint(QPainter::TextAntialiasing);
    for (const QString &line : m_label) {
        const QRectF box(margin, y, width, lineHeight);
        // Engraved: a faint light edge below on ivory, a dark one on ebony.
        p.setPen(black ? QColor(0, 0, 0, 160) : QColor(255, 255, 255, 200));
        p.drawText(box.translated(0, 0.6), Qt::AlignHCenter | Qt::AlignVCenter, line);
        p.setPen(black ? QColor(232, 222, 196) : QColor(72, 50, 34));
        p.drawText(box, Qt::AlignHCenter | Qt::AlignVCenter, line);
        y += lineHeight;
    }
}

short ButtonNumber(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}

void KeyImage::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    const std::int16_t velocity = s_velocityByPosition
        ? static_cast<std::int16_t>(VelocityAtHeight(event->position().y(), height(), NoteVelocity))
        : kVolumeVelocity;
    PressPianoKey(static_cast<std::int16_t>(m_index), ButtonNumber(event->button()), 0,
                  static_cast<float>(event->position().x()), static_cast<float>(event->position().y()), velocity);
}

void KeyImage::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    ReleasePianoKey(static_cast<std::int16_t>(m_index), ButtonNumber(event->button()), 0,
                    static_cast<float>(event->position().x()), static_cast<float>(event->position().y()));
}
