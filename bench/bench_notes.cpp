// The note layout under a long session, without a window: a key symbol
// appended at the end of a text that is empty or holds 100,000 tokens and the
// lines wrapped again, every line wrapped anew (a resize, an opened file),
// and finding the character under a point and the caret's place.

#include "notesession.h"

#include "notes/notelayout.h"
#include "notes/notesymbols.h"
#include "notes/notetext.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The Note View's sizes for what a session holds: key caps and spaces. The
// view takes every other character's advance from its faces.
NoteLayoutMetrics ViewMetrics()
{
    NoteLayoutMetrics m;
    m.advance.fill(11);
    for (int key = 0; key < kPianoKeyCount; ++key)
        m.advance[SymbolOfKey(key)[0].unicode()] = 25;
    m.advance[u' '] = 7;
    m.advance[u'\t'] = 28;
    m.advance[u'\n'] = 0;
    m.otherAdvance = 25;
    m.padX = 6;
    m.padY = 4;
    m.lineHeight = 34;
    m.minWrapWidth = 25;
    return m;
}

constexpr int kViewWidth = 232; // the text box, less its scroll bar

// A note text and its layout, wrapped, followed as the view follows it.
struct LaidOutNote
{
    explicit LaidOutNote(int tokens)
        : layout(note, ViewMetrics())
    {
        QObject::connect(&note, &NoteText::textChanged,
                         [this](qsizetype position, qsizetype, qsizetype) { layout.invalidateFrom(position); });
        note.setText(NoteSession(tokens));
        note.setSelStart(note.length());
        layout.setWidth(kViewWidth);
        layout.update();
    }

    NoteText note;
    NoteLayout layout;
};

// A key press as the shown view takes it: the symbol appended, the last lines
// wrapped again, the caret's place found.
void BM_AppendKeySymbol(benchmark::State &state)
{
    auto laid = std::make_unique<LaidOutNote>(static_cast<int>(state.range(0)));
    int key = 0;
    for (auto _ : state) {
        QString added = QStringLiteral(" ");
        added += SymbolOfKey(key);
        laid->note.append(added);
        laid->layout.update();
        const std::size_t line = laid->layout.lineOf(laid->note.length());
        benchmark::DoNotOptimize(laid->layout.xOf(line, laid->note.length()));
        key = (key + 7) % kPianoKeyCount;
    }
    state.counters["lines_at_end"] = static_cast<double>(laid->layout.lineCount());
}
// A fixed number of presses, so the empty text stays small and the long one long.
BENCHMARK(BM_AppendKeySymbol)->Arg(0)->Arg(100'000)->ArgName("tokens")->Iterations(20'000);

// Every line wrapped anew, as after a change of width or an opened file.
void BM_WrapAll(benchmark::State &state)
{
    LaidOutNote laid(static_cast<int>(state.range(0)));
    int width = kViewWidth;
    for (auto _ : state) {
        width = width == kViewWidth ? kViewWidth + 9 : kViewWidth;
        laid.layout.setWidth(width);
        laid.layout.update();
    }
    state.SetItemsProcessed(state.iterations() * laid.note.length());
    state.counters["lines"] = static_cast<double>(laid.layout.lineCount());
}
BENCHMARK(BM_WrapAll)->Arg(1'000)->Arg(100'000)->ArgName("tokens");

// A click: the character under a point, on lines all over a long text.
void BM_PositionAt(benchmark::State &state)
{
    LaidOutNote laid(static_cast<int>(state.range(0)));
    const int height = laid.layout.contentHeight();
    int y = 0;
    int x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(laid.layout.positionAt(x, y));
        y = (y + 7919) % height;
        x = (x + 37) % kViewWidth;
    }
}
BENCHMARK(BM_PositionAt)->Arg(1'000)->Arg(100'000)->ArgName("tokens");

// The caret's place for a position anywhere in a long text.
void BM_CaretPlace(benchmark::State &state)
{
    LaidOutNote laid(static_cast<int>(state.range(0)));
    const qsizetype length = laid.note.length();
    qsizetype position = 0;
    for (auto _ : state) {
        const std::size_t line = laid.layout.lineOf(position);
        benchmark::DoNotOptimize(laid.layout.xOf(line, position));
        benchmark::DoNotOptimize(laid.layout.lineTop(line));
        position = (position + 7919) % (length + 1);
    }
}
BENCHMARK(BM_CaretPlace)->Arg(1'000)->Arg(100'000)->ArgName("tokens");

} // namespace

BENCHMARK_MAIN();
