#pragma once

// Borderless windows: the region that cuts a see-through colour out of a
// window's picture, and the drag-to-move handlers every borderless window
// attaches to its own surface.

#include <QColor>
#include <QImage>
#include <QObject>
#include <QRegion>

class QWidget;

// Every pixel of `colour` (exact 24-bit compare) left out of the picture's
// rectangle; enclosed areas are cut out as well. One pass over the rows.
QRegion RegionFromPicture(const QImage &picture, QRgb colour);

// Gives the window the region of its picture (kept in WindowRegion). An empty
// region removes the mask, so the window shows as its full rectangle.
void ShapeWindow(QWidget *window, const QImage &picture, QRgb colour);

// Sets TwipsPerPixelX/Y from the screen the widget is on (or the primary one).
void RefreshTwipsPerPixel(const QWidget *widget = nullptr);

// Design units: layouts are given in twips at 15 twips per pixel; Qt scales
// logical pixels to the device on HiDPI screens.
constexpr int TwipsToPixels(int twips) { return (twips + 7) / 15; }
QRect TwipsRect(int left, int top, int width, int height);

// Drag-to-move. Attach to the widget that is the window's drag handle (the
// window itself for "its own surface", the board for the main window). A press
// with any button on that widget starts the drag; presses on child controls
// never do, because they take the mouse themselves.
class DragHandle : public QObject
{
    Q_OBJECT
public:
    // `handle` receives the mouse; `window` is what moves (handle->window() when null).
    static DragHandle *attach(QWidget *handle, QWidget *window = nullptr);

    // The three handlers, on the cursor's screen position (not the event's).
    void buttonDown(const QPoint &cursor);
    void mouseMove(const QPoint &cursor);
    void buttonUp();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DragHandle(QWidget *handle, QWidget *window);
    QWidget *m_handle;
    QWidget *m_window;
    bool m_pressed = false;
};
