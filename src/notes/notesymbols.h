#pragma once

// The note text's alphabet: one printable character for each key of the
// keyboard, the delimiters that separate tokens, and the token at a position.
// Plain text only; the Note View and the keyboard both build on it.

#include "app/kit/keyboardport.h"

#include <QChar>
#include <QString>
#include <QStringView>

#include <cstdint>

// The key of a token that names no key: a silent step of the playback.
constexpr std::int16_t kNoKey = 50;

// The symbol written for a key press, or an empty string for an index
// outside 0..40.
QString SymbolOfKey(int key);

// The key a character stands for, compared exactly and in key order, or
// kNoKey when it is no symbol.
std::int16_t KeyOfSymbol(QChar c);

// A token's key is decided by its first character alone; an empty token
// names no key.
std::int16_t TokenToKeyOf(QStringView token);

// Space, comma, semicolon, colon, full stop, question mark, exclamation mark.
// Line breaks are not delimiters: they belong to the token around them.
bool IsNoteDelimiter(QChar c);

// Whether the key is drawn black on the keyboard (C is white, index 0).
bool IsBlackKey(int key);

struct TokenSpan
{
    qsizetype start = 0;
    qsizetype length = 0;
    friend bool operator==(const TokenSpan &, const TokenSpan &) = default;
};

// The whole token that contains the caret or touches it from either side.
// Between two delimiters (or a delimiter and an end of the text) the span is
// empty, at the caret. A caret beyond the text is taken as its end.
TokenSpan TokenSpanAt(QStringView text, qsizetype caret);
