// Makes the pictures of the window's fixed words at build time, with the
// painting the program falls back on, and writes them as a C++ table: the
// menu captions given on the command line and the maker's name, at one and
// two device pixels per logical pixel.

#include "app/artwork.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>

#include <cctype>
#include <cstdio>
#include <vector>

namespace {

struct Made
{
    Artwork::Lettering kind;
    QString word;
    QSize box;
    int ratio;
};

// The smallest rectangle that holds every pixel the painting touched.
QRect Touched(const QImage &image)
{
    QRect touched;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 0)
                touched |= QRect(x, y, 1, 1);
    }
    return touched;
}

QByteArray Literal(const QByteArray &bytes)
{
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        out += QByteArray::number(static_cast<unsigned char>(bytes[i]));
        out += (i % 24 == 23) ? ",\n" : ",";
    }
    return out;
}

// Room around the box: a shadow or an overhanging glyph may leave it, and
// only the widget's edge, not the box's, cuts them when painted live.
constexpr int kMargin = 4;

QByteArray Entry(const Made &made, int index, QByteArray &arrays)
{
    const QSize canvas = made.box + QSize(2 * kMargin, 2 * kMargin);
    QImage image(canvas * made.ratio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(made.ratio);
    {
        QPainter p(&image);
        Artwork::PaintLettering(p, made.kind, QRect(QPoint(kMargin, kMargin), made.box), made.word);
    }
    const QRect touched = Touched(image);
    const QPoint offset = touched.topLeft() - QPoint(kMargin, kMargin) * made.ratio;
    QByteArray rows;
    for (int y = touched.top(); y <= touched.bottom(); ++y)
        rows.append(reinterpret_cast<const char *>(image.constScanLine(y)) + touched.left() * 4,
                    static_cast<qsizetype>(touched.width()) * 4);
    const QByteArray packed = qCompress(rows, 9);
    arrays += "const unsigned char kPixels" + QByteArray::number(index) + "[] = {\n" + Literal(packed) + "};\n";

    QByteArray word;
    for (char c : made.word.toUtf8()) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == ' ')
            word += c;
        else
            word += "\\" + QByteArray::number(static_cast<unsigned char>(c), 8).rightJustified(3, '0');
    }
    const bool anyWidth = made.kind == Artwork::Lettering::MenuCaption;
    return QByteArrayLiteral("    {") + QByteArray::number(static_cast<int>(made.kind)) + ", \"" + word + "\", "
           + QByteArray::number(anyWidth ? 0 : made.box.width()) + ", " + QByteArray::number(made.box.height()) + ", "
           + QByteArray::number(made.ratio) + ", " + QByteArray::number(offset.x()) + ", "
           + QByteArray::number(offset.y()) + ", " + QByteArray::number(touched.width()) + ", "
           + QByteArray::number(touched.height()) + ", kPixels" + QByteArray::number(index) + ", "
           + QByteArray::number(packed.size()) + "},\n";
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp [CAPTION...]\n", argv[0]);
        return 2;
    }
    // Our own arguments go no further: Qt would take some for itself.
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);

    std::vector<Made> all;
    for (int ratio : {1, 2}) {
        for (int i = 2; i < argc; ++i)
            all.push_back({Artwork::Lettering::MenuCaption, QString::fromUtf8(argv[i]),
                           QSize(Artwork::kMenuCaptionRoom, Artwork::kMenuCaptionHeight), ratio});
        all.push_back({Artwork::Lettering::Nameplate, QString::fromLatin1(Artwork::kNameplateWord), Artwork::kNameplateSize, ratio});
    }

    QByteArray arrays;
    QByteArray entries;
    for (std::size_t i = 0; i < all.size(); ++i)
        entries += Entry(all[i], static_cast<int>(i), arrays);
    const QByteArray text = "// Written by ondavel_letteringmaker; do not edit.\n#include \"app/bakedlettering.h\"\n\n"
                            "namespace {\n"
                            + arrays + "} // namespace\n\nconst BakedLetteringPicture kBakedLettering[] = {\n" + entries
                            + "};\nconst int kBakedLetteringCount = " + QByteArray::number(all.size()) + ";\n";

    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text) != text.size() || !out.flush()) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
