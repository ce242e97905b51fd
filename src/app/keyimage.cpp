#include "app/keyimage.h"

#include "app/kit/keyboardport.h"

#include <QMouseEvent>
#include <QPainter>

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
    PressPianoKey(static_cast<std::int16_t>(m_index), ButtonNumber(event->button()), 0,
                  static_cast<float>(event->position().x()), static_cast<float>(event->position().y()));
}

void KeyImage::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    ReleasePianoKey(static_cast<std::int16_t>(m_index), ButtonNumber(event->button()), 0,
                    static_cast<float>(event->position().x()), static_cast<float>(event->position().y()));
}
