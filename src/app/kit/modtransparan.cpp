#include "app/kit/modtransparan.h"

#include "app/kit/globals.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>

#include <cmath>
#include <vector>

namespace {

struct Run
{
    int start;
    int end; // exclusive
    bool operator==(const Run &) const = default;
};

// The opaque runs of one row: everything between runs of the see-through colour.
void opaqueRuns(const QImage &img, int y, QRgb colour, std::vector<Run> &runs)
{
    runs.clear();
    const int w = img.width();
    const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
    const QRgb key = colour & 0x00ffffffu;
    int x = 0;
    while (x < w) {
        while (x < w && (line[x] & 0x00ffffffu) == key)
            ++x;
        const int start = x;
        while (x < w && (line[x] & 0x00ffffffu) != key)
            ++x;
        if (start < x)
            runs.push_back({start, x});
    }
}

} // namespace

QRegion RegionFromPicture(const QImage &picture, QRgb colour)
{
    if (picture.isNull())
        return {};
    const QImage img = picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
                           ? picture
                           : picture.convertToFormat(QImage::Format_RGB32);

    // Rows with the same runs are merged into one band, so the rectangles come
    // out sorted and banded as QRegion::setRects expects: one pass, no
    // per-run region arithmetic.
    std::vector<QRect> rects;
    std::vector<Run> previous;
    std::vector<Run> current;
    int bandTop = 0;
    auto flush = [&](int bandBottom) {
        for (const Run &r : previous)
            rects.emplace_back(QPoint(r.start, bandTop), QPoint(r.end - 1, bandBottom - 1));
    };
    for (int y = 0; y < img.height(); ++y) {
        opaqueRuns(img, y, colour, current);
        if (y == 0 || current != previous) {
            if (y > 0)
                flush(y);
            previous.swap(current);
            bandTop = y;
        }
    }
    flush(img.height());

    QRegion region;
    if (!rects.empty())
        region.setRects(rects.data(), static_cast<int>(rects.size()));
    return region;
}

void ShapeWindow(QWidget *window, const QImage &picture, QRgb colour)
{
    WindowRegion = RegionFromPicture(picture, colour);
    if (WindowRegion.isEmpty())
        window->clearMask();
    else
        window->setMask(WindowRegion);
}

void RefreshTwipsPerPixel(const QWidget *widget)
{
    const QScreen *screen = widget && widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Logical pixels: Qt scales them to the device on HiDPI screens, so the
    // cursor, the window position and these figures stay in one unit.
    TwipsPerPixelX = static_cast<std::int32_t>(std::lround(1440.0 / screen->logicalDotsPerInchX()));
    TwipsPerPixelY = static_cast<std::int32_t>(std::lround(1440.0 / screen->logicalDotsPerInchY()));
    if (TwipsPerPixelX <= 0)
        TwipsPerPixelX = 15;
    if (TwipsPerPixelY <= 0)
        TwipsPerPixelY = 15;
}

QRect TwipsRect(int left, int top, int width, int height)
{
    return QRect(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
}

DragHandle::DragHandle(QWidget *handle, QWidget *window)
    : QObject(handle)
    , m_handle(handle)
    , m_window(window)
{
}

DragHandle *DragHandle::attach(QWidget *handle, QWidget *window)
{
    auto *d = new DragHandle(handle, window ? window : handle->window());
    handle->installEventFilter(d);
    return d;
}

void DragHandle::buttonDown(const QPoint &cursor)
{
    DragPoint = cursor;
    Dragging = true;
}

void DragHandle::mouseMove(const QPoint &cursor)
{
    if (!Dragging)
        return;
    const std::int32_t dx = (cursor.x() - DragPoint.x()) * TwipsPerPixelX;
    const std::int32_t dy = (cursor.y() - DragPoint.y()) * TwipsPerPixelY;
    DragPoint = cursor;
    // Positions are kept in twips; the window moves by the same number of
    // pixels the cursor did, whatever the screen's twips per pixel.
    const QPoint pos = m_window->pos();
    const int leftTwips = pos.x() * TwipsPerPixelX + dx;
    const int topTwips = pos.y() * TwipsPerPixelY + dy;
    m_window->move(leftTwips / TwipsPerPixelX, topTwips / TwipsPerPixelY);
}

void DragHandle::buttonUp()
{
    Dragging = false;
}

bool DragHandle::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_handle)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // A control that ignores the press (a label, say) passes it on to its
        // parent; only a press on the surface itself starts a drag.
        const auto *me = static_cast<QMouseEvent *>(event);
        if (m_handle->childAt(me->position().toPoint()))
            return false;
        m_pressed = true;
        buttonDown(QCursor::pos());
        return true;
    }
    case QEvent::MouseMove:
        if (!m_pressed)
            return false;
        mouseMove(QCursor::pos());
        return true;
    case QEvent::MouseButtonRelease:
        if (!m_pressed)
            return false;
        if (static_cast<QMouseEvent *>(event)->buttons() == Qt::NoButton) {
            m_pressed = false;
            buttonUp();
        }
        return true;
    default:
        return false;
    }
}
