/*
 * Checks that the installed icon pictures match the window icon the program draws. Each fixed-size
 * PNG must equal the window icon's pixmap pixel for pixel. The scalable SVG, rendered at two
 * sizes, must agree with the PNGs of those sizes within a small tolerance.
 */
#include "app/artwork.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

namespace {

const QString kIcons = QStringLiteral(ONDAVEL_ICONS_DIR);

int Difference(QRgb p, QRgb q)
{
    // The largest gap over the four channels, so 0 means identical and 6 means no channel is off
    // by more than 6.
    return std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q)),
                     std::abs(qAlpha(p) - qAlpha(q))});
}

// How many pixels of two pictures of one size differ by at most `tolerance`
// in every channel.
int PixelsAlike(const QImage &a, const QImage &b, int tolerance)
{
    // Both images are converted to ARGB32 so pictures stored in different formats compare as the
    // same values. The caller makes sure the sizes agree.
    const QImage p = a.convertToFormat(QImage::Format_ARGB32);
    const QImage q = b.convertToFormat(QImage::Format_ARGB32);
    int alike = 0;
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x)
            alike += Difference(p.pixel(x, y), q.pixel(x, y)) <= tolerance;
    return alike;
}

} // namespace

TEST(Icons, TheInstalledPicturesAreTheWindowsOwnIcon)
{
    const QIcon window = Artwork::ProgramIcon();
    for (int size : Artwork::kIconSizes) {
        SCOPED_TRACE(size);
        const QImage installed(QStringLiteral("%1/%2x%2/apps/org.plunvex.Ondavel.png").arg(kIcons).arg(size));
        ASSERT_EQ(installed.size(), QSize(size, size));
        const QImage own = window.pixmap(size).toImage();
        ASSERT_EQ(own.size(), installed.size());
        EXPECT_EQ(PixelsAlike(own, installed, 0), size * size);
    }
}

TEST(Icons, TheScalableIconDrawsWhatThePicturesShow)
{
    QSvgRenderer svg(QStringLiteral("%1/scalable/apps/org.plunvex.Ondavel.svg").arg(kIcons));
    ASSERT_TRUE(svg.isValid());
    EXPECT_EQ(svg.defaultSize(), QSize(64, 64));
    for (int size : {64, 256}) {
        SCOPED_TRACE(size);
        QImage drawn(size, size, QImage::Format_ARGB32);
        drawn.fill(Qt::transparent);
        {
            QPainter p(&drawn);
            svg.render(&p);
        }
        const QImage picture(QStringLiteral("%1/%2x%2/apps/org.plunvex.Ondavel.png").arg(kIcons).arg(size));
        // Two renderers may round an edge differently, never draw another
        // picture: nearly every pixel is the same to the eye.
        ASSERT_EQ(picture.size(), drawn.size());
        // At least 97 of every 100 pixels must match within 6. By integer division that is 3973 of
        // 4096 at size 64, and 63569 of 65536 at size 256.
        EXPECT_GE(PixelsAlike(drawn, picture, 6), size * size * 97 / 100);
    }
}
