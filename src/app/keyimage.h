#pragma once

// One key of the keyboard: shows its released or pressed picture, stretched to
// its rectangle, and plays presses and releases of any button through the
// keyboard port, which the main window routes to its key handlers. Qt's implicit grab keeps the mouse on the key from press to release.

#include <QImage>
#include <QWidget>

class KeyImage : public QWidget
{
    Q_OBJECT
public:
    KeyImage(int index, QWidget *parent);

    int index() const { return m_index; }
    void setPicture(const QImage *picture);
    const QImage *picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_index;
    const QImage *m_picture = nullptr;
};

// The button numbers the key handlers receive: 1 left, 2 right, 4 middle.
short ButtonNumber(Qt::MouseButton button);
