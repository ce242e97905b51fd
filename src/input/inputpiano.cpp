/*
 * Lays out and draws the piano keys, with the computer-key labels from KeyboardInput's map on
 * their caps. White keys split the width into kWhiteKeys equal columns, and each black key is
 * centred on a boundary between columns. A press is turned into a key by keyAt and sent out as
 * keyClicked. The owner marks the chosen key with setSelected, and the widget repaints whenever
 * KeyboardInput reports a change.
 */
#include "input/inputpiano.h"

#include "app/kit/keypictures.h"
#include "input/keyboardinput.h"
#include "notes/notesymbols.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// The width of a white key is width() / kWhiteKeys, however many keys there are in all.
constexpr int kWhiteKeys = 24;
constexpr qreal kBlackWidthShare = 0.8;
constexpr qreal kBlackHeightShare = 0.6;

// Counts the white keys below `key`, in O(key) steps. For a white key this is its column; for a
// black key it is the column boundary its centre sits on.
int whiteIndex(int key)
{
    int whites = 0;
    for (int k = 0; k < key; ++k)
        whites += IsBlackKey(k) ? 0 : 1;
    return whites;
}

} // namespace

InputPiano::InputPiano(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("picPiano"));
    setCursor(Qt::PointingHandCursor);
    // QWidget::update is overloaded, so qOverload picks the no-argument slot. A change of map,
    // octave or labels then redraws the caps.
    connect(KeyboardInput::instance(), &KeyboardInput::changed, this, qOverload<>(&QWidget::update));
}

void InputPiano::setSelected(int key)
{
    m_selected = key;
    update();
}

QRectF InputPiano::keyRect(int key) const
{
    const qreal white = qreal(width()) / kWhiteKeys;
    if (!IsBlackKey(key))
        return QRectF(white * whiteIndex(key), 0, white, height());
    const qreal w = white * kBlackWidthShare;
    // At width 480, a white key is 20 wide and a black key 16 wide. A black key with whiteIndex 1
    // therefore spans x 12 to 28, over both neighbouring whites.
    return QRectF(white * whiteIndex(key) - w / 2, 0, w, height() * kBlackHeightShare);
}

int InputPiano::keyAt(QPointF point) const
{
    // Black keys are tested first: their rectangles lie inside those of the whites, so testing
    // whites first would never return a black key.
    for (int pass = 0; pass < 2; ++pass) {
        for (int k = 0; k < kPianoKeyCount; ++k) {
            if (IsBlackKey(k) == (pass == 0) && keyRect(k).contains(point))
                return k;
        }
    }
    return -1;
}

void InputPiano::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    // Whites are drawn in pass 0 and blacks in pass 1, so the black keys end up on top.
    for (int pass = 0; pass < 2; ++pass) {
        for (int k = 0; k < kPianoKeyCount; ++k) {
            if (IsBlackKey(k) != (pass == 1))
                continue;
            const QRectF r = keyRect(k);
            // A flat fill stands in when no picture is returned. The 0.5 inset leaves a hairline
            // between neighbouring keys.
            if (const QImage *picture = KeyPictureOf(k, k == m_selected))
                p.drawImage(r, *picture);
            else
                p.fillRect(r.adjusted(0.5, 0, -0.5, 0), IsBlackKey(k) ? QColor(20, 20, 20) : QColor(250, 247, 238));
            PaintKeyLabel(p, r, IsBlackKey(k), KeyCapNamesOf(KeyboardInput::instance()->map(), k));
        }
    }
    // The ring is drawn after every key, so no later key covers it.
    if (m_selected < 0)
        return;
    // The key waiting for its computer key, ringed in the gold of the trim.
    const QRectF r = keyRect(m_selected).adjusted(1, 1, -1, -1);
    p.setPen(QPen(QColor(236, 200, 128), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, 2, 2);
}

void InputPiano::mousePressEvent(QMouseEvent *event)
{
    // The press is accepted even when it hits no key, so it never reaches the parent window.
    event->accept();
    const int key = keyAt(event->position());
    if (key >= 0)
        emit keyClicked(key);
}
