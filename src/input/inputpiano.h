#pragma once

// The keyboard of the "Keyboard and MIDI Input" window: the piano's 41 keys
// in the piano's own pictures, each with the computer keys that play it
// written into its cap; a click chooses a key, which is then shown pressed
// and ringed until a computer key is pressed for it.

#include <QWidget>

class InputPiano : public QWidget
{
    Q_OBJECT
public:
    explicit InputPiano(QWidget *parent);

    void setSelected(int key);
    // The key under a point of the widget (black keys lie over white ones),
    // or -1.
    int keyAt(QPointF point) const;
    QRectF keyRect(int key) const;

signals:
    void keyClicked(int key);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    int m_selected = -1;
};
