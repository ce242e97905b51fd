#include "notesymbols.h"

#include <algorithm>
#include <array>

namespace {

// Index = key. Keys 2..11 are the decimal digits (digit = key - 2). Key 20
// has a symbol of its own so that it comes back as itself on playback.
constexpr std::array<char16_t, kPianoKeyCount> kSymbols = {
    u'$', u'@', u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7', // 0..9
    u'8', u'9', u'f', u'a', u'>', u'}', u'|', u'{', u'<', u'd', // 10..19
    u'~', u'_', u'+', u'h', u'i', u'/', u'm', u'\'', u'[', u']', // 20..29
    u'=', u'\\', u'-', u'o', u'#', u'%', u'^', u'&', u'*', u'(', // 30..39
    u')',                                                        // 40
};

// Every key writes its own symbol, so a symbol read back names one key.
constexpr bool SymbolsAreUnique()
{
    for (std::size_t a = 0; a < kSymbols.size(); ++a) {
        for (std::size_t b = a + 1; b < kSymbols.size(); ++b) {
            if (kSymbols[a] == kSymbols[b])
                return false;
        }
    }
    return true;
}
static_assert(SymbolsAreUnique(), "two keys write the same symbol");

// The reader's table for the Latin-1 range: the key of each symbol.
constexpr std::array<std::int16_t, 256> BuildReader()
{
    std::array<std::int16_t, 256> table{};
    table.fill(kNoKey);
    for (std::size_t key = 0; key < kSymbols.size(); ++key)
        table[kSymbols[key]] = static_cast<std::int16_t>(key);
    return table;
}

constexpr auto kReader = BuildReader();

} // namespace

QString SymbolOfKey(int key)
{
    if (key < 0 || key >= kPianoKeyCount)
        return {};
    return QString(QChar(kSymbols[static_cast<std::size_t>(key)]));
}

std::int16_t KeyOfSymbol(QChar c)
{
    const char16_t u = c.unicode();
    return u < kReader.size() ? kReader[u] : kNoKey;
}

std::int16_t TokenToKeyOf(QStringView token)
{
    return token.isEmpty() ? kNoKey : KeyOfSymbol(token.front());
}

bool IsNoteDelimiter(QChar c)
{
    switch (c.unicode()) {
    case u' ':
    case u',':
    case u';':
    case u':':
    case u'.':
    case u'?':
    case u'!':
        return true;
    default:
        return false;
    }
}

bool IsBlackKey(int key)
{
    switch (key % 12) {
    case 1:
    case 3:
    case 6:
    case 8:
    case 10:
        return true;
    default:
        return false;
    }
}

TokenSpan TokenSpanAt(QStringView text, qsizetype caret)
{
    caret = std::clamp<qsizetype>(caret, 0, text.size());
    qsizetype start = caret;
    while (start > 0 && !IsNoteDelimiter(text[start - 1]))
        --start;
    qsizetype end = caret;
    while (end < text.size() && !IsNoteDelimiter(text[end]))
        ++end;
    return {start, end - start};
}
