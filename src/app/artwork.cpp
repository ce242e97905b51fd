#include "app/artwork.h"

#include <QFont>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// A key picture is stretched onto its key by up to 4/3 across; twice its
// design size for each step of the screen's pixel ratio keeps it sharp, and
// no larger than it needs to be.
qreal keyScale()
{
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    return 2.0 * std::max(1.0, std::ceil(ratio));
}

// Small deterministic noise so the wood grain is the same on every start.
struct Noise
{
    std::uint32_t state;
    double next()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / static_cast<double>(1u << 24);
    }
};

QImage keyCanvas(int w, int h)
{
    const qreal scale = keyScale();
    QImage img(static_cast<int>(w * scale), static_cast<int>(h * scale), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    img.setDevicePixelRatio(scale);
    return img;
}

QImage makeWhiteKey(bool pressed)
{
    const int w = 15, h = 109;
    QImage img = keyCanvas(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body(0, 0, w, h);
    QLinearGradient ivory(0, 0, 0, h);
    if (pressed) {
        ivory.setColorAt(0.0, QColor(236, 232, 222));
        ivory.setColorAt(1.0, QColor(246, 243, 236));
    } else {
        ivory.setColorAt(0.0, QColor(255, 254, 249));
        ivory.setColorAt(0.85, QColor(250, 247, 238));
        ivory.setColorAt(1.0, QColor(236, 231, 219));
    }
    p.fillRect(body, ivory);
    if (pressed) {
        // Flat, sunk a little: shade under the key slip, grey line right and bottom.
        QLinearGradient sink(0, 0, 0, 6);
        sink.setColorAt(0, QColor(0, 0, 0, 70));
        sink.setColorAt(1, QColor(0, 0, 0, 0));
        p.fillRect(QRectF(0, 0, w, 6), sink);
        p.fillRect(QRectF(w - 1.0, 0, 1.0, h), QColor(150, 146, 138));
        p.fillRect(QRectF(0, h - 1.0, w, 1.0), QColor(150, 146, 138));
    } else {
        QLinearGradient right(w - 3.0, 0, w, 0);
        right.setColorAt(0, QColor(120, 116, 108, 0));
        right.setColorAt(1, QColor(120, 116, 108, 150));
        p.fillRect(QRectF(w - 3.0, 0, 3.0, h), right);
        QLinearGradient bottom(0, h - 5.0, 0, h);
        bottom.setColorAt(0, QColor(120, 116, 108, 0));
        bottom.setColorAt(1, QColor(120, 116, 108, 170));
        p.fillRect(QRectF(0, h - 5.0, w, 5.0), bottom);
        p.setPen(QPen(QColor(20, 18, 16), 0.5));
        p.setBrush(Qt::NoBrush);
        p.drawRect(body.adjusted(0.25, 0.25, -0.25, -0.25));
    }
    return img;
}

QImage makeBlackKey(bool pressed)
{
    const int w = 17, h = 63;
    QImage img = keyCanvas(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient ebony(0, 0, w, 0);
    if (pressed) {
        p.fillRect(QRectF(0, 0, w, h), QColor(14, 13, 13));
        p.fillRect(QRectF(0, 0, w, 0.75), QColor(235, 235, 235));
        p.fillRect(QRectF(0, 0, 0.75, h), QColor(235, 235, 235));
        p.fillRect(QRectF(w - 1.0, 0, 1.0, h), QColor(92, 92, 92));
        p.fillRect(QRectF(0, h - 1.0, w, 1.0), QColor(92, 92, 92));
        return img;
    }
    ebony.setColorAt(0.0, QColor(58, 56, 55));
    ebony.setColorAt(0.25, QColor(22, 21, 21));
    ebony.setColorAt(0.8, QColor(12, 11, 11));
    ebony.setColorAt(1.0, QColor(40, 39, 38));
    p.fillRect(QRectF(0, 0, w, h), ebony);
    // The sloped front of the key catches the light.
    QLinearGradient front(0, h - 7.0, 0, h);
    front.setColorAt(0, QColor(70, 68, 66));
    front.setColorAt(1, QColor(28, 27, 26));
    p.fillRect(QRectF(1.5, h - 7.0, w - 3.0, 6.0), front);
    // Gloss along the top face.
    QLinearGradient gloss(0, 0, w, 0);
    gloss.setColorAt(0.0, QColor(255, 255, 255, 0));
    gloss.setColorAt(0.3, QColor(255, 255, 255, 38));
    gloss.setColorAt(0.6, QColor(255, 255, 255, 0));
    p.fillRect(QRectF(2, 2, w - 4.0, h - 10.0), gloss);
    p.fillRect(QRectF(0, 0, w, 0.75), QColor(215, 215, 215));
    p.fillRect(QRectF(0, 0, 0.75, h), QColor(170, 170, 170));
    p.fillRect(QRectF(w - 1.0, 0, 1.0, h), QColor(78, 78, 78));
    p.fillRect(QRectF(0, h - 1.0, w, 1.0), QColor(78, 78, 78));
    return img;
}

// The grain takes four sines a pixel, 160 000 for the board, which held up
// the window's first frame by several milliseconds. A table with linear
// steps between its entries is within a millionth of std::sin, far below
// what one step of a colour channel shows.
class SineTable
{
public:
    SineTable()
    {
        for (int i = 0; i <= kSize; ++i)
            m_values[static_cast<std::size_t>(i)] = std::sin(kTwoPi * i / kSize);
    }
    double operator()(double x) const
    {
        double turns = x / kTwoPi;
        turns -= std::floor(turns);
        const double at = turns * kSize;
        const int i = std::min(static_cast<int>(at), kSize - 1);
        const double f = at - i;
        return m_values[static_cast<std::size_t>(i)] * (1.0 - f) + m_values[static_cast<std::size_t>(i) + 1] * f;
    }

private:
    static constexpr int kSize = 4096;
    static constexpr double kTwoPi = 6.283185307179586;
    std::array<double, kSize + 1> m_values{};
};

QColor woodAt(const SineTable &sine, Noise &n, double x, double y, double phase)
{
    // Long horizontal grain with slow waves and a few darker figure lines.
    const double wave = sine(x * 0.045 + phase) * 2.2 + sine(x * 0.013 + phase * 1.7) * 4.0;
    const double g = sine((y + wave) * 0.9) * 0.5 + 0.5;
    const double fine = sine((y + wave * 0.6) * 3.1) * 0.5 + 0.5;
    const double speck = n.next() * 0.08;
    const double v = 0.62 + 0.2 * g + 0.1 * fine - speck;
    return QColor::fromRgbF(static_cast<float>(std::clamp(0.50 * v, 0.0, 1.0)),
                            static_cast<float>(std::clamp(0.27 * v, 0.0, 1.0)),
                            static_cast<float>(std::clamp(0.14 * v, 0.0, 1.0)));
}

QImage makeBoard()
{
    QImage img(200, 200, QImage::Format_RGB32);
    Noise n{20240607u};
    const SineTable sine;
    for (int y = 0; y < 200; ++y) {
        const double phase = y * 0.07;
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < 200; ++x)
            line[x] = woodAt(sine, n, x, y, phase).rgb();
    }
    QPainter p(&img);
    // Rounded front lip at the top, then the red felt that the keys rest against.
    QLinearGradient lip(0, 0, 0, 9);
    lip.setColorAt(0, QColor(255, 226, 180, 90));
    lip.setColorAt(1, QColor(0, 0, 0, 40));
    p.fillRect(QRect(0, 0, 200, 9), lip);
    p.fillRect(QRect(0, 9, 200, 7), QColor(128, 18, 30));
    p.fillRect(QRect(0, 9, 200, 1), QColor(170, 50, 60));
    // Darker edges, as a polished board shows its rounded ends.
    QLinearGradient left(0, 0, 4, 0);
    left.setColorAt(0, QColor(0, 0, 0, 90));
    left.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(QRect(0, 0, 4, 200), left);
    QLinearGradient right(196, 0, 200, 0);
    right.setColorAt(0, QColor(0, 0, 0, 0));
    right.setColorAt(1, QColor(0, 0, 0, 90));
    p.fillRect(QRect(196, 0, 4, 200), right);
    QLinearGradient bottom(0, 190, 0, 200);
    bottom.setColorAt(0, QColor(0, 0, 0, 0));
    bottom.setColorAt(1, QColor(0, 0, 0, 110));
    p.fillRect(QRect(0, 190, 200, 10), bottom);
    return img;
}

QImage makeBackground()
{
    QImage img(499, 202, QImage::Format_RGB32);
    img.fill(QColor(0, 0, 0));
    QPainter p(&img);
    // No antialiasing: the outline must be exact, and a blend with black at
    // the edge would leave dark fringe pixels in the window.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    // Menu panel, pixels 7..153 across and 7..41 down, corners rounded over 3 pixels.
    QPainterPath panel;
    panel.addRoundedRect(QRectF(7, 7, 147, 35), 3, 3);
    QLinearGradient brass(0, 7, 0, 42);
    brass.setColorAt(0, QColor(214, 176, 96));
    brass.setColorAt(1, QColor(120, 84, 34));
    p.setBrush(brass);
    p.drawPath(panel);
    // Keyboard strip, pixels 0..496 across and 96..200 down; the board covers it.
    p.fillRect(QRect(0, 96, 497, 105), QColor(70, 38, 20));
    return img;
}

// The icon's colours, shared by its drawn and its pixel-fitted form.
const QColor kWoodTop(122, 66, 34);
const QColor kWoodBottom(64, 32, 16);
const QColor kFelt(128, 18, 30);
const QColor kIvoryTop(255, 254, 249);
const QColor kIvoryBottom(236, 231, 219);
const QColor kKeyLine(58, 42, 32);
const QColor kEbony(20, 19, 19);

// Below 64 pixels the keys are fitted to whole pixels, so that they stay
// crisp: as many white keys (seven, or six when they would be narrower than
// three pixels) of one whole width, and black keys of whole pixels on the
// lines between them.
void PaintFittedIcon(QPainter &p, int size)
{
    auto at = [size](qreal units) { return qRound(units * size / 64.0); };
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(0.5, at(8), size - 1.0, at(56) - at(8)), size * 7 / 64.0, size * 7 / 64.0);
    QLinearGradient wood(0, at(8), 0, at(56));
    wood.setColorAt(0, kWoodTop);
    wood.setColorAt(1, kWoodBottom);
    p.fillPath(frame, wood);
    p.setRenderHint(QPainter::Antialiasing, false);

    const qreal inner = size * 50 / 64.0;
    const int whites = inner / 7 >= 3 ? 7 : 6;
    const int w = static_cast<int>(inner / whites);
    const int left = (size - whites * w) / 2;
    const int feltTop = at(16);
    const int keysTop = feltTop + std::max(1, at(3));
    const int keysBottom = at(50);
    p.fillRect(QRect(left, feltTop, whites * w, keysTop - feltTop), kFelt);
    QLinearGradient ivory(0, keysTop, 0, keysBottom);
    ivory.setColorAt(0, kIvoryTop);
    ivory.setColorAt(1, kIvoryBottom);
    p.fillRect(QRect(left, keysTop, whites * w, keysBottom - keysTop), ivory);
    // Lines between keys only where a key keeps some ivory beside them.
    if (w >= 3) {
        for (int i = 1; i < whites; ++i)
            p.fillRect(QRect(left + i * w, keysTop, 1, keysBottom - keysTop), kKeyLine);
    }
    const int blackWidth = std::max(1, qRound(w * 0.64));
    const int blackBottom = keysTop + qRound((keysBottom - keysTop) * 0.61);
    // The sharps of C, D, F, G and A; six keys have room for the first four.
    const int sharps[] = {0, 1, 3, 4, 5};
    for (int k = 0; k < (whites == 7 ? 5 : 4); ++k) {
        const int x = left + (sharps[k] + 1) * w - blackWidth / 2;
        p.fillRect(QRect(x, keysTop, blackWidth, blackBottom - keysTop), kEbony);
    }
    p.restore();
}

std::vector<QImage> MakeIconImages()
{
    std::vector<QImage> all;
    for (int size : Artwork::kIconSizes)
        all.push_back(Artwork::IconImage(size));
    return all;
}

// Painted once, by PrepareFirstFrame on the other core or by whoever needs
// them first (a painting under way is waited for), and handed over once: the
// window keeps the icon's pixmaps, and the pictures need not stay twice.
std::vector<QImage> &IconImages()
{
    static std::vector<QImage> images = MakeIconImages();
    return images;
}

std::vector<QImage> TakeIconImages()
{
    static std::mutex mutex;
    std::vector<QImage> taken;
    {
        const std::lock_guard lock(mutex);
        taken = std::exchange(IconImages(), {});
    }
    return taken.empty() ? MakeIconImages() : taken;
}

} // namespace

namespace Artwork {

const QImage &MainBackground()
{
    static const QImage img = makeBackground();
    return img;
}

const QImage &BoardTexture()
{
    static const QImage img = makeBoard();
    return img;
}

const QImage &WhiteKeyReleased()
{
    static const QImage img = makeWhiteKey(false);
    return img;
}

const QImage &WhiteKeyPressed()
{
    static const QImage img = makeWhiteKey(true);
    return img;
}

const QImage &BlackKeyReleased()
{
    static const QImage img = makeBlackKey(false);
    return img;
}

const QImage &BlackKeyPressed()
{
    static const QImage img = makeBlackKey(true);
    return img;
}

void PaintProgramIcon(QPainter &p, qreal size)
{
    if (size < 64) {
        PaintFittedIcon(p, qRound(size));
        return;
    }
    // Drawn on a 64-unit square: a walnut case, the red felt under the
    // fallboard, an octave of ivory keys with their ebony sharps.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);

    QPainterPath frame;
    frame.addRoundedRect(QRectF(2, 8, 60, 48), 7, 7);
    QLinearGradient wood(0, 8, 0, 56);
    wood.setColorAt(0, kWoodTop);
    wood.setColorAt(1, kWoodBottom);
    p.fillPath(frame, wood);
    // Polish along the top edge; the gradient is clear below it.
    QLinearGradient shine(0, 8, 0, 16);
    shine.setColorAt(0, QColor(255, 230, 190, 70));
    shine.setColorAt(1, QColor(255, 230, 190, 0));
    p.fillPath(frame, shine);
    p.fillRect(QRectF(7, 16, 50, 3), kFelt);

    const qreal keyWidth = 50.0 / 7;
    QLinearGradient ivory(0, 19, 0, 50);
    ivory.setColorAt(0, kIvoryTop);
    ivory.setColorAt(1, kIvoryBottom);
    p.setPen(QPen(kKeyLine, 0.6));
    p.setBrush(ivory);
    for (int i = 0; i < 7; ++i)
        p.drawRect(QRectF(7 + i * keyWidth, 19, keyWidth, 31));

    p.setPen(Qt::NoPen);
    p.setBrush(kEbony);
    for (int b : {0, 1, 3, 4, 5})
        p.drawRoundedRect(QRectF(7 + (b + 1) * keyWidth - 2.3, 19, 4.6, 19), 0.6, 0.6);
    p.restore();
}

QImage IconImage(int size)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    PaintProgramIcon(p, size);
    return img;
}

QFont MenuCaptionFont()
{
    QFont font(QStringLiteral("Routed Gothic"));
    font.setPointSizeF(9.75);
    font.setBold(true);
    font.setLetterSpacing(QFont::PercentageSpacing, 108);
    return font;
}

void PaintLettering(QPainter &p, Lettering kind, const QRect &box, const QString &word)
{
    p.save();
    if (kind == Lettering::MenuCaption) {
        p.setFont(MenuCaptionFont());
        p.setPen(QColor::fromRgba(kMenuCaptionColour));
        p.drawText(QRect(box.topLeft(), QSize(kMenuCaptionRoom, box.height())), Qt::AlignLeft | Qt::AlignVCenter,
                   word);
    } else {
        QFont font(QStringLiteral("Routed Gothic Wide"));
        font.setPixelSize(9);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 2.5);
        p.setFont(font);
        p.setPen(QColor(40, 20, 8));
        p.drawText(box.translated(0, 1), Qt::AlignCenter, word);
        p.setPen(QColor(222, 184, 110));
        p.drawText(box, Qt::AlignCenter, word);
    }
    p.restore();
}

QIcon ProgramIcon()
{
    QIcon icon;
    for (const QImage &image : TakeIconImages())
        icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}

void PrepareFirstFrame()
{
    // In the order the window asks for them: the keys in its constructor, the
    // window's shape before it shows, then what its first frame paints. The
    // icon and the pressed keys are only wanted after that frame.
    WhiteKeyReleased();
    BlackKeyReleased();
    MainBackground();
    BoardTexture();
    IconImages();
    WhiteKeyPressed();
    BlackKeyPressed();
}

void LoadFaces()
{
    // The first text drawn anywhere loads the font database and the faces;
    // drawn here, a menu opened or a window shown later finds them loaded.
    QImage scratch(64, 16, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&scratch);
    for (const char *face : {"Routed Gothic", "Routed Gothic Wide"}) {
        QFont font(QString::fromLatin1(face));
        font.setPixelSize(12);
        p.setFont(font);
        p.drawText(0, 12, QStringLiteral("MENU"));
    }
}

} // namespace Artwork
