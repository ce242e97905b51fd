/*
 * Draws one piano key from a picture it does not own, and turns mouse presses and releases on it
 * into PressPianoKey and ReleasePianoKey calls carrying the key's index. setPicture and setLabel
 * store what paintEvent draws and repaint only when something changed. When KeyboardInput has
 * velocity by position on, a press takes its velocity from the click's height; otherwise it sends
 * kVolumeVelocity.
 */
#include "app/keyimage.h"

#include "app/kit/globals.h"
#include "app/kit/keyboardport.h"
#include "app/kit/keypictures.h"
#include "input/keyboardinput.h"
#include "notes/notesymbols.h"

#include <QMouseEvent>
#include <QPainter>

void KeyImage::setLabel(const QStringList &lines, const QString &text)
{
    // The spoken text is refreshed even when the lines are unchanged, so a new text with the same
    // lines still takes effect; only a change of lines repaints.
    m_labelText = text.isEmpty() ? lines.join(QLatin1Char(' ')) : text;
    if (m_label == lines)
        return;
    m_label = lines;
    update();
}

KeyImage::KeyImage(int index, QWidget *parent)
    : QWidget(parent)
    , m_index(index)
{
    // The picture is stretched over the whole rectangle, so Qt skips clearing the background and
    // paintEvent must cover every pixel itself.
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
    // The label is drawn after the picture so it sits on top of the key cap.
    PaintKeyLabel(p, QRectF(rect()), IsBlackKey(m_index), m_label);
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
        // Any other button (back, forward) gives 0, and that still reaches the key handlers.
        return 0;
    }
}

void KeyImage::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    // The height within the key is passed, so the same y gives the same velocity on tall and short
    // keys alike.
    const std::int16_t velocity = KeyboardInput::instance()->velocityByPosition()
        ? static_cast<std::int16_t>(VelocityAtHeight(event->position().y(), height(), NoteVelocity))
        : kVolumeVelocity;
    // Shift is always 0 from the mouse; x and y are the click position within this key.
    PressPianoKey(static_cast<std::int16_t>(m_index), ButtonNumber(event->button()), 0,
                  static_cast<float>(event->position().x()), static_cast<float>(event->position().y()), velocity);
}

void KeyImage::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    ReleasePianoKey(static_cast<std::int16_t>(m_index), ButtonNumber(event->button()), 0,
                    static_cast<float>(event->position().x()), static_cast<float>(event->position().y()));
}
