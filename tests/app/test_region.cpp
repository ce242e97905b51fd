/*
 * Tests RegionFromPicture, which turns a picture into a region that leaves out the pixels of one
 * colour. Small generated images check a picture without that colour, runs reaching the right
 * edge, enclosed holes, and the exact colour match. The main background picture checks the real
 * window shape. connectedPieces counts how many separate pieces a region's rectangles form.
 */
#include "app/artwork.h"
#include "app/kit/modtransparan.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// The alpha byte is ff because pixels of a Format_RGB32 image read back as opaque.
constexpr QRgb kBlack = 0xff000000;
constexpr QRgb kWhite = 0xffffffff;

QImage filled(int w, int h, QRgb colour)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

int connectedPieces(const QRegion &region)
{
    // Rectangles that touch (share an edge) belong to one piece.
    const auto rects = std::vector<QRect>(region.begin(), region.end());
    // A union-find over the region's rectangles: each starts as its own root, and find compresses
    // the path as it goes.
    std::vector<int> parent(rects.size());
    for (size_t i = 0; i < parent.size(); ++i)
        parent[i] = static_cast<int>(i);
    std::function<int(int)> find = [&](int i) { return parent[i] == i ? i : parent[i] = find(parent[i]); };
    for (size_t i = 0; i < rects.size(); ++i)
        for (size_t j = i + 1; j < rects.size(); ++j)
            if (rects[i].adjusted(0, 0, 1, 1).intersects(rects[j]) || rects[j].adjusted(0, 0, 1, 1).intersects(rects[i]))
                parent[find(static_cast<int>(i))] = find(static_cast<int>(j));
    int pieces = 0;
    for (size_t i = 0; i < rects.size(); ++i)
        pieces += find(static_cast<int>(i)) == static_cast<int>(i);
    return pieces;
}

} // namespace

TEST(RegionFromPicture, NoPixelOfTheColourGivesTheFullRectangle)
{
    const QRegion r = RegionFromPicture(filled(30, 20, qRgb(10, 20, 30)), kBlack);
    EXPECT_EQ(r, QRegion(0, 0, 30, 20));
}

TEST(RegionFromPicture, CutsRunsToTheRightEdgeAndEnclosedAreas)
{
    QImage img = filled(20, 10, qRgb(200, 0, 0));
    // A run from x 15 to the last column on row 2.
    for (int x = 15; x < 20; ++x)
        img.setPixel(x, 2, kWhite);
    // An enclosed 3 x 3 hole.
    for (int y = 5; y < 8; ++y)
        for (int x = 5; x < 8; ++x)
            img.setPixel(x, y, kWhite);
    const QRegion r = RegionFromPicture(img, kWhite);

    EXPECT_FALSE(r.contains(QPoint(19, 2)));
    EXPECT_FALSE(r.contains(QPoint(15, 2)));
    EXPECT_TRUE(r.contains(QPoint(14, 2)));
    EXPECT_FALSE(r.contains(QPoint(6, 6)));
    EXPECT_TRUE(r.contains(QPoint(4, 6)));
    EXPECT_TRUE(r.contains(QPoint(8, 6)));
    QRegion expected(0, 0, 20, 10);
    expected -= QRegion(15, 2, 5, 1);
    expected -= QRegion(5, 5, 3, 3);
    EXPECT_EQ(r, expected);
}

TEST(RegionFromPicture, ComparesAllTwentyFourBitsExactly)
{
    QImage img = filled(4, 1, qRgb(0, 0, 0));
    img.setPixel(1, 0, qRgb(0, 0, 1));
    img.setPixel(2, 0, qRgb(1, 0, 0));
    const QRegion r = RegionFromPicture(img, kBlack);
    // Pixels 1 and 2 differ from black in a single low bit, one in blue and one in red. That is
    // enough to keep them in the region, which then covers x 1 and 2 only.
    EXPECT_EQ(r, QRegion(1, 0, 2, 1));
}

TEST(RegionFromPicture, MainPictureLeavesThePanelAndTheKeyboardStrip)
{
    const QImage &bg = Artwork::MainBackground();
    ASSERT_EQ(bg.size(), QSize(499, 202));
    const QRegion r = RegionFromPicture(bg, kBlack);
    // The panel and the keyboard strip form the two pieces, kept apart by the black band between
    // them.
    EXPECT_EQ(connectedPieces(r), 2);
    EXPECT_TRUE(r.contains(QPoint(80, 20)));   // behind the menu labels
    EXPECT_TRUE(r.contains(QPoint(250, 150))); // the keyboard
    EXPECT_TRUE(r.contains(QPoint(0, 96)));
    EXPECT_TRUE(r.contains(QPoint(496, 200)));
    EXPECT_FALSE(r.contains(QPoint(250, 60)));  // the band between them
    EXPECT_FALSE(r.contains(QPoint(300, 20)));  // right of the panel
    EXPECT_FALSE(r.contains(QPoint(497, 150))); // beyond the strip
    EXPECT_FALSE(r.contains(QPoint(7, 7)));     // a rounded corner
    // The bounding rectangle covers x 0–496 and y 7–200 of the 499 × 202 picture.
    EXPECT_EQ(r.boundingRect(), QRect(0, 7, 497, 194));
}
