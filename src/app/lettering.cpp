/*
 * Draws the window's fixed words from pictures baked at build time, looked up by kind, word, box
 * and whole pixel ratio, and paints them live when no picture fits. DrawLettering keeps each
 * lookup, found or not, in one cache for the process, keyed by all of these, so the table is
 * searched and decompressed at most once per distinct request.
 */
#include "app/lettering.h"

#include "app/bakedlettering.h"

#include <QHash>
#include <QPainter>

#include <cmath>
#include <cstring>

namespace Artwork {

QImage BakedLettering(Lettering kind, QSize box, const QString &word, int ratio)
{
    const QByteArray utf8 = word.toUtf8();
    // A plain search through the table; the first entry that matches every field wins.
    for (int i = 0; i < kBakedLetteringCount; ++i) {
        const BakedLetteringPicture &baked = kBakedLettering[i];
        // A baked width of 0 matches a box of any width, as long as the height matches.
        if (baked.kind != static_cast<int>(kind) || baked.ratio != ratio || utf8 != baked.word
            || baked.boxHeight != box.height() || (baked.boxWidth != 0 && baked.boxWidth != box.width()))
            continue;
        // The pixels must come out as exactly width × height × 4 bytes of premultiplied ARGB (a 20
        // × 10 picture gives 800). Any other size gives a null image, so the word is painted live
        // instead.
        const QByteArray pixels = qUncompress(baked.pixels, baked.size);
        if (pixels.size() != static_cast<qsizetype>(baked.width) * baked.height * 4)
            return {};
        QImage image(baked.width, baked.height, QImage::Format_ARGB32_Premultiplied);
        // The table's rows are packed at width × 4 bytes each, so each one is copied into its own
        // scan line.
        for (int y = 0; y < baked.height; ++y)
            std::memcpy(image.scanLine(y), pixels.constData() + static_cast<qsizetype>(y) * baked.width * 4,
                        static_cast<std::size_t>(baked.width) * 4);
        image.setDevicePixelRatio(ratio);
        // The offset is in device pixels and may be negative, since the picture can reach outside
        // the box.
        image.setOffset(QPoint(baked.x, baked.y));
        return image;
    }
    return {};
}

void DrawLettering(QPainter &p, Lettering kind, const QRect &box, const QString &word, qreal ratio)
{
    // Only a ratio within 1e-6 of a whole number of at least 1 has baked pictures: 2.0000001 uses
    // ratio 2, while 1.5 goes straight to live painting.
    const int whole = static_cast<int>(std::lround(ratio));
    if (whole >= 1 && std::abs(ratio - whole) < 1e-6) {
        // Made once each; the window draws the same few words again and again.
        static QHash<QString, QImage> made;
        const QString key = QStringLiteral("%1/%2x%3/%4/%5")
                                .arg(static_cast<int>(kind))
                                .arg(box.width())
                                .arg(box.height())
                                .arg(whole)
                                .arg(word);
        auto it = made.find(key);
        // A null result is kept too, so a word that has no picture is not searched for again.
        if (it == made.end())
            it = made.insert(key, BakedLettering(kind, box.size(), word, whole));
        if (!it->isNull()) {
            // The device-pixel offset is divided by the ratio to give logical units: (-8, -6) at
            // ratio 2 becomes (-4, -3) from the box's corner.
            p.drawImage(QPointF(box.x() + it->offset().x() / ratio, box.y() + it->offset().y() / ratio), *it);
            return;
        }
    }
    PaintLettering(p, kind, box, word);
}

} // namespace Artwork
