#include "notes/notelayout.h"
#include "notes/notesymbols.h"
#include "notes/notetext.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Every character 10 wide but the space (4) and the line feed (0), so that
// where a line breaks can be counted by hand.
NoteLayoutMetrics Metrics()
{
    NoteLayoutMetrics m;
    m.advance.fill(10);
    m.advance[u' '] = 4;
    m.advance[u'\n'] = 0;
    m.otherAdvance = 10;
    m.padX = 2;
    m.padY = 3;
    m.lineHeight = 20;
    m.minWrapWidth = 10;
    return m;
}

// A box whose lines hold `wrapWidth` pixels between their paddings.
constexpr int Box(int wrapWidth)
{
    return wrapWidth + 4;
}

std::vector<qsizetype> LineStarts(const NoteLayout &layout)
{
    std::vector<qsizetype> starts;
    for (std::size_t line = 0; line < layout.lineCount(); ++line)
        starts.push_back(layout.lineStart(line));
    return starts;
}

// A text and its lines, wrapped in one go.
struct Wrapped
{
    Wrapped(QStringView text, int wrapWidth)
        : layout(note, Metrics())
    {
        note.setText(text);
        layout.setWidth(Box(wrapWidth));
        layout.update();
    }

    NoteText note;
    NoteLayout layout;
};

} // namespace

TEST(NoteLayout, LinesBreakAfterADelimiterAndOneDelimiterMayHang)
{
    const struct
    {
        const char16_t *text;
        int wrapWidth;
        std::vector<qsizetype> starts;
    } cases[] = {
        {u"", 30, {0}},
        {u"abcdefgh", 30, {0, 3, 6}},       // a token longer than a line breaks where it must
        {u" ab cd", 30, {0, 4}},            // the token goes down whole
        {u"abc d", 30, {0, 4}},             // the space hangs past the edge
        {u"abc  d", 30, {0, 4}},            // but only one
        {u"ab\n\ncd", 30, {0, 3, 4}},       // hard line ends, an empty line between
        {u"abc\ndef", 30, {0, 4}},          // a full line ends where its line feed is
        {u" $ 0 a ~ 1", 55, {0, 7}},        // as the keyboard writes
        {u"abcdef", 5, {0, 1, 2, 3, 4, 5}}, // never narrower than one character
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(LineStarts(Wrapped(text, c.wrapWidth).layout), c.starts) << text.toStdString() << " at " << c.wrapWidth;
    }
}

TEST(NoteLayout, EndStopsBeforeTheLineFeedOrTheHangingDelimiter)
{
    const Wrapped wrapped(u"abc d\nxy", 30);
    const NoteLayout &layout = wrapped.layout;
    ASSERT_EQ(LineStarts(layout), (std::vector<qsizetype>{0, 4, 6}));
    EXPECT_EQ(layout.lineEnd(0), 3);
    EXPECT_EQ(layout.lineStop(0), 4);
    EXPECT_EQ(layout.lineEnd(1), 5);
    EXPECT_EQ(layout.lineEnd(2), 8);
    EXPECT_EQ(layout.lineStop(2), 8);
}

TEST(NoteLayout, LinesWrappedPieceByPieceMatchLinesWrappedAtOnce)
{
    // A session press by press with edits on the way, and a change of width;
    // after every step the lines are those of the same text wrapped afresh.
    NoteText note;
    NoteLayout layout(note, Metrics());
    QObject::connect(&note, &NoteText::textChanged,
                     [&layout](qsizetype position, qsizetype, qsizetype) { layout.invalidateFrom(position); });
    int wrapWidth = 100;
    layout.setWidth(Box(wrapWidth));
    for (int i = 0; i < 300; ++i) {
        note.append(QStringLiteral(" ") + SymbolOfKey(i % kPianoKeyCount));
        if (i == 120) {
            note.setSelStart(31);
            note.replaceSelection(u"long,token\r\nhere");
        }
        if (i == 200) {
            note.setSelection(5, 65);
            note.replaceSelection(u"");
        }
        if (i == 250) {
            wrapWidth = 70;
            layout.setWidth(Box(wrapWidth));
        }
        if (i % 7 == 3) {
            note.setSelStart(note.length() / 2);
            note.replaceSelection(u"x");
        }
        if (i % 5 == 1 && layout.lineCount() > 2) {
            // What began a line may now fit on the line before.
            const qsizetype start = layout.lineStart(layout.lineCount() / 2);
            note.setSelection(start, start + 2);
            note.replaceSelection(u"");
        }
        note.setSelStart(note.length());
        layout.update();
        ASSERT_EQ(LineStarts(layout), LineStarts(Wrapped(note.text(), wrapWidth).layout)) << "step " << i;
    }
    EXPECT_GT(layout.lineCount(), 10u);
}

TEST(NoteLayout, EveryPositionIsFoundAgainWhereItIsDrawn)
{
    const Wrapped wrapped(u" $ 0 a ~ 1 long,token\nhere  ,, \n\n 2 3 4 5 6 7 8 9 f a", 50);
    const NoteText &note = wrapped.note;
    const NoteLayout &layout = wrapped.layout;
    ASSERT_GT(layout.lineCount(), 5u);
    for (qsizetype p = 0; p <= note.length(); ++p) {
        const std::size_t line = layout.lineOf(p);
        const int x = layout.xOf(line, p);
        const int y = layout.lineTop(line);
        ASSERT_EQ(layout.positionAt(x + 1, y + 4), p) << "position " << p;
        ASSERT_LE(x, 2 + 50 + 4) << "position " << p; // a hanging space at the most
    }

    // Beside and beyond the lines: the nearest end.
    const std::size_t last = layout.lineCount() - 1;
    EXPECT_EQ(layout.positionAt(-50, layout.lineTop(1) + 1), layout.lineStart(1));
    EXPECT_EQ(layout.positionAt(10'000, layout.lineTop(1) + 1), layout.lineEnd(1));
    EXPECT_EQ(layout.lineAt(-100), 0u);
    EXPECT_EQ(layout.lineAt(layout.contentHeight() * 3), last);
    EXPECT_EQ(layout.positionAt(10'000, 1'000'000), note.length());
    EXPECT_EQ(layout.lineTop(2), 3 + 2 * 20);
    EXPECT_EQ(layout.contentHeight(), static_cast<int>(layout.lineCount()) * 20 + 6);
}
