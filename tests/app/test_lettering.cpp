#include "app/artwork.h"
#include "app/frmutama.h"
#include "app/kit/globals.h"
#include "app/lettering.h"
#include "settings/modlanguage.h"
#include "settings/settingstable.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScopeGuard>

#include <gtest/gtest.h>

namespace {

constexpr int kMargin = 4;

// A transparent canvas at `ratio` with room around `box`, drawn on by `draw`.
template <typename Draw>
QImage Canvas(QSize box, int ratio, Draw draw)
{
    QImage image((box + QSize(2 * kMargin, 2 * kMargin)) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(ratio);
    QPainter p(&image);
    draw(p, QRect(QPoint(kMargin, kMargin), box));
    return image;
}

int LargestDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return largest;
}

} // namespace

// The window's words come from pictures made at build time. Every word it
// can show, in either language and at either pixel ratio, must have its
// picture, and the picture must draw what the painting itself draws, so
// that a caption changed in the tables or a face changed in the painting
// cannot leave the window showing stale words.
TEST(Lettering, EveryWordTheWindowShowsIsMadeAndDrawsAsItsPainting)
{
    const QString shown = LanguageName;
    const auto restore = qScopeGuard([&] {
        LanguageName = shown;
        ApplyLanguage(shown.isEmpty() ? QStringLiteral("English") : shown);
    });
    frmUtama *piano = frmUtama::instance();
    ASSERT_EQ(piano->imgBoard->width(), Artwork::kNameplateSize.width());

    struct Word
    {
        Artwork::Lettering kind;
        QString word;
        QSize box;
    };
    std::vector<Word> words;
    for (const char *language : {"Indonesia", "English"}) {
        // As the Option dialog's OK does: stored first, since windows made
        // meanwhile apply the stored language.
        LanguageName = QString::fromLatin1(language);
        WriteSetting(Setting::LanguageIndex, LanguageName == QLatin1String("Indonesia") ? 0 : 1);
        WriteSetting(Setting::LanguageName, LanguageName);
        ApplyLanguage(LanguageName);
        for (const QLabel *label : piano->lblMenu)
            words.push_back({Artwork::Lettering::MenuCaption, label->text(), label->size()});
    }
    words.push_back({Artwork::Lettering::Nameplate, QString::fromLatin1(Artwork::kNameplateWord),
                     Artwork::kNameplateSize});

    for (const Word &w : words) {
        for (int ratio : {1, 2}) {
            SCOPED_TRACE(w.word.toStdString() + " at " + std::to_string(ratio));
            ASSERT_FALSE(Artwork::BakedLettering(w.kind, w.box, w.word, ratio).isNull());
            const QImage drawn = Canvas(w.box, ratio, [&](QPainter &p, const QRect &box) {
                Artwork::DrawLettering(p, w.kind, box, w.word, ratio);
            });
            const QImage painted = Canvas(w.box, ratio, [&](QPainter &p, const QRect &box) {
                Artwork::PaintLettering(p, w.kind, box, w.word);
            });
            EXPECT_LE(LargestDifference(drawn, painted), 1);
        }
    }
    // A word that was never made is painted as it comes.
    EXPECT_TRUE(Artwork::BakedLettering(Artwork::Lettering::MenuCaption, QSize(41, 16), QStringLiteral("MENÜ"), 1)
                    .isNull());
}
