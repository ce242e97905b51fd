// Draws the installed icons at build time from the painting the program
// uses for its window icon, so that the menus' icon and the window's never
// drift apart: hicolor PNGs at the usual sizes and the scalable SVG.

#include "app/artwork.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgGenerator>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s HICOLOR-FOLDER ICON-NAME\n", argv[0]);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);

    for (int size : Artwork::kIconSizes) {
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(root).arg(size);
        const QImage image = Artwork::IconImage(size);
        if (!QDir().mkpath(folder) || !image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"))) {
            std::fprintf(stderr, "%s: cannot write the %dx%d icon in %s\n", argv[0], size, size, qPrintable(folder));
            return 1;
        }
    }

    const QString scalable = root + QStringLiteral("/scalable/apps");
    QBuffer drawn;
    QSvgGenerator svg;
    svg.setOutputDevice(&drawn);
    svg.setSize(QSize(64, 64));
    svg.setViewBox(QRect(0, 0, 64, 64));
    svg.setTitle(QStringLiteral("Ondavel"));
    svg.setDescription(QStringLiteral("A piano keyboard in a walnut case"));
    QPainter p;
    if (!p.begin(&svg))
        return 1;
    Artwork::PaintProgramIcon(p, 64);
    p.end();
    // The generator gives the size in millimetres; an icon's is in pixels.
    QString text = QString::fromUtf8(drawn.data());
    text.replace(QRegularExpression(QStringLiteral("<svg width=\"[0-9.]+mm\" height=\"[0-9.]+mm\"")),
                 QStringLiteral("<svg width=\"64\" height=\"64\""));
    QFile out(scalable + QLatin1Char('/') + name + QStringLiteral(".svg"));
    if (!QDir().mkpath(scalable) || !out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0 || !out.flush()) {
        std::fprintf(stderr, "%s: cannot write the scalable icon in %s\n", argv[0], qPrintable(scalable));
        return 1;
    }
    return 0;
}
