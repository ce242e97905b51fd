#pragma once

// One key of the keyboard: shows its released or pressed picture, stretched to
// its rectangle, and plays presses and releases of any button through the
// keyboard port, which the main window routes to its key handlers. Qt's
// implicit grab keeps the mouse on the key from press to release.
// A label (a note name, the computer keys that play it) is drawn into the key
// cap, near its front edge; with velocity by position on, a click near the
// front edge plays at the Volume and one near the back softer.

#include <QImage>
#include <QStringList>
#include <QWidget>

class KeyImage : public QWidget
{
    Q_OBJECT
public:
    KeyImage(int index, QWidget *parent);

    int index() const { return m_index; }
    void setPicture(const QImage *picture);
    const QImage *picture() const { return m_picture; }

    // Lines of the label, top first; an empty list draws none. The text is
    // the label read as one ("C♯4" for the lines "C♯" and "4"); by default
    // the lines joined by a space.
    void setLabel(const QStringList &lines, const QString &text = {});
    // The label as one text: what a screen reader may read with the key.
    QString labelText() const { return m_labelText; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_index;
    const QImage *m_picture = nullptr;
    QStringList m_label;
    QString m_labelText;
};

// The button numbers the key handlers receive: 1 left, 2 right, 4 middle.
short ButtonNumber(Qt::MouseButton button);
