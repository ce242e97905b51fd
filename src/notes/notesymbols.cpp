#include "notesymbols.h"

#include <algorithm>
#include <array>

namespace {

// Index = key. Keys 2..11 are the decimal digits (digit = key - 2). Key 20
// has a symbol of its own so that it comes back as itself on playback.
constexpr std::array<char16_t, kNoteKeyCount> kSymbols = {
    u'$', u'@', u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7', // 0..9
    u'8', u'9', u'f', u'a', u'>', u'}', u'|', u'{', u'<', u'd', // 10..19
    u'~', u'_', u'+', u'h', u'i', u'/', u'm', u'\'', u'[', u']', // 20..29
    u'=', u'\\', u'-', u'o', u'#', u'%', u'^', u'&', u'*', u'(', // 30..39
    u')',                                                        // 40
};

// Reader's table for the Latin-1 range, built in key order so that the first
// key whose symbol matches wins, as a scan from key 0 upwards would.
constexpr std::array<std::int16_t, 256> buildReader()
{
    std::array<std::int16_t, 256> table{};
    for (auto &k : table)
        k = kNoKey;
    for (int key = 0; key < kNoteKeyCount; ++key) {
        auto &slot = table[kSymbols[static_cast<std::size_t>(key)]];
        if (slot == kNoKey)
            slot = static_cast<std::int16_t>(key);
    }
    return table;
}

constexpr auto kReader = buildReader();

} // namespace

QChar SymbolCharOfKey(int key)
{
    if (key < 0 || key >= kNoteKeyCount)
        return {};
    return QChar(kSymbols[static_cast<std::size_t>(key)]);
}

QString SymbolOfKey(int key)
{
    const QChar c = SymbolCharOfKey(key);
    return c.isNull() ? QString() : QString(c);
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
