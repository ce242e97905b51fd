/*
 * Tests the pieces under the note editor: the mapping between piano keys and one-character
 * symbols, the seven delimiters, the token found at a caret, the editing and undo rules of
 * NoteText, and reading and writing note files byte for byte. Each helper takes plain strings and
 * positions, so the tables below can be traced by hand. The file tests lean on WriteBytes,
 * ReadBytes and FileSizeLimit from testsupport.h to set up files and a disk that fills.
 */
#include "notes/notefile.h"
#include "notes/notesymbols.h"
#include "notes/notetext.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(NoteSymbols, EveryKeyHasItsOwnSymbolAndComesBackAsItself)
{
    // Key k is written as the k-th character of this string. Its 41 characters must match
    // kPianoKeyCount, so the keys are 0 to 40.
    const QString expected = QStringLiteral("$@0123456789fa>}|{<d~_+hi/m'[]=\\-o#%^&*()");
    ASSERT_EQ(expected.size(), kPianoKeyCount);
    for (int key = 0; key < kPianoKeyCount; ++key) {
        const QString symbol = SymbolOfKey(key);
        ASSERT_EQ(symbol, expected.mid(key, 1)) << "key " << key;
        EXPECT_EQ(TokenToKeyOf(symbol), key) << "symbol " << symbol.toStdString();
        EXPECT_FALSE(IsNoteDelimiter(symbol[0]));
        // Every symbol is printable ASCII and none is uppercase, which is why "F" and "A" below
        // read as no key.
        EXPECT_TRUE(symbol[0].unicode() > 0x20 && symbol[0].unicode() < 0x7F);
        EXPECT_FALSE(symbol[0].isUpper());
    }
}

TEST(NoteSymbols, KeysOutsideTheKeyboardHaveNoSymbol)
{
    // Key 41 is one past the last key. Key 50 is what the readers return for no key, yet it has no
    // symbol either.
    for (int key : {-1, 41, 50, 32767})
        EXPECT_TRUE(SymbolOfKey(key).isEmpty()) << key;
}

TEST(NoteSymbols, ATokenIsReadByItsFirstCharacterExactly)
{
    const struct
    {
        const char16_t *token;
        int key;
    } cases[] = {
        {u"$", 0}, {u"12", 3}, {u"8", 10}, {u"F", 50}, {u"", 50}, {u"f", 12},
        {u"}", 15}, {u"~", 20}, {u"d", 19}, {u"_", 21}, {u"|x", 16}, {u"A", 50},
        {u"\n$", 50}, {u" ", 50}, {u"\u00e9", 50}, {u"\u20ac", 50}, {u")", 40},
    };
    // Only the first character counts: "12" is read as '1', giving key 3, and "|x" as '|', giving
    // 16. An empty token, a leading line feed, a space, an uppercase letter or a non-ASCII
    // character all give 50.
    for (const auto &c : cases)
        EXPECT_EQ(TokenToKeyOf(QStringView(c.token)), c.key) << QString::fromUtf16(c.token).toStdString();
}

TEST(NoteSymbols, DelimitersAreTheSevenPunctuationsAndNothingElse)
{
    // Walks all 256 Latin-1 code units against the seven-character set, so an added or lost
    // delimiter fails at its own code.
    for (int u = 0; u < 256; ++u) {
        const QChar c(static_cast<char16_t>(u));
        EXPECT_EQ(IsNoteDelimiter(c), QStringView(u" ,;:.?!").contains(c)) << u;
    }
    // Both were already covered by the loop; they are stated apart because a line break counts as
    // part of a token.
    EXPECT_FALSE(IsNoteDelimiter(u'\n'));
    EXPECT_FALSE(IsNoteDelimiter(u'\t'));
}

TEST(NoteSymbols, TheTokenAtTheCaret)
{
    const struct
    {
        const char16_t *text;
        qsizetype caret;
        TokenSpan span;
    } cases[] = {
        {u" $ 0", 1, {1, 1}},     // just before the token
        {u" $ 0", 2, {1, 1}},     // just after it
        {u" $ 0", 4, {3, 1}},     // the end of the text
        {u" $ 0", 0, {0, 0}},     // delimiter and the start of the text
        {u"$@0", 0, {0, 3}},      // no delimiters: all of it
        {u"$@0", 2, {0, 3}},
        {u"$  0", 2, {2, 0}},     // between two spaces: nothing, at the caret
        {u"$\n@ 0", 1, {0, 3}},   // a line break belongs to the token
        {u"a,b;c:d.e?f!g", 4, {4, 1}},
        {u" $ ab", 9, {3, 2}},    // beyond the end is the end
        {u"", 0, {0, 0}},
        {u" $ 0 ", 5, {5, 0}},
    };
    // A caret touching a token on either side yields that token, as with " $ 0" at 1 and at 2. On
    // delimiters alone the span is empty at the caret, and a caret past the end is read as the
    // end.
    for (const auto &c : cases) {
        EXPECT_EQ(TokenSpanAt(QStringView(c.text), c.caret), c.span)
            << QString::fromUtf16(c.text).toStdString() << " at " << c.caret;
    }
}

TEST(NoteText, AppendingKeepsACaretAtTheEndThereAndLeavesAnyOtherAlone)
{
    NoteText n;
    n.append(u" $");
    EXPECT_EQ(n.caret(), 2);
    n.append(u" 0");
    EXPECT_EQ(n.text(), QStringLiteral(" $ 0"));
    EXPECT_EQ(n.caret(), 4);

    // The selection is away from the end, so the append must neither move it nor stretch it.
    n.setSelStart(1);
    n.setSelLength(1);
    n.append(u" a");
    EXPECT_EQ(n.selStart(), 1);
    EXPECT_EQ(n.selLength(), 1);
    EXPECT_EQ(n.selectedText(), QStringLiteral("$"));
}

TEST(NoteText, SelectionPositionsAreClampedToTheText)
{
    NoteText n;
    n.setText(u"abc");
    n.setSelStart(10);
    EXPECT_EQ(n.selStart(), 3);
    n.setSelStart(1);
    n.setSelLength(10);
    EXPECT_EQ(n.selLength(), 2);
    // Moving the start back to 0 also drops the length to 0 here.
    n.setSelStart(-4);
    EXPECT_EQ(n.selStart(), 0);
    EXPECT_EQ(n.selLength(), 0);
}

TEST(NoteText, TextGoesInPlaceOfTheSelectionAndReportsTheChange)
{
    NoteText n;
    n.setText(u" $ 0 a");
    // The signal carries the position, the count removed and the count inserted, here (2, 1, 3).
    // The caret then sits after the inserted text, at 2 + 3 = 5.
    QSignalSpy changes(&n, &NoteText::textChanged);
    n.setSelStart(2);
    n.setSelLength(1);
    n.replaceSelection(u"!!!");
    EXPECT_EQ(n.text(), QStringLiteral(" $!!!0 a"));
    EXPECT_EQ(n.caret(), 5);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0][0].toLongLong(), 2);
    EXPECT_EQ(changes[0][1].toLongLong(), 1);
    EXPECT_EQ(changes[0][2].toLongLong(), 3);
}

TEST(NoteText, HoldsSingleBytesOnly)
{
    NoteText n;
    // The euro sign is dropped, the paragraph and line separators become line feeds, and U+00FF is
    // kept, since it fits in one byte.
    n.replaceSelection(u"a\u20acb\u2029c\u00ffd\u2028");
    EXPECT_EQ(n.text(), QStringLiteral("ab\nc\u00ffd\n"));
    // The CJK character is dropped as well, so the length stays at 7.
    n.append(u"\u4e2d");
    EXPECT_EQ(n.length(), 7);
}

TEST(NoteText, UndoTakesBackAClearAndRedoDoesItAgain)
{
    NoteText n;
    for (const char16_t *s : {u" $", u" 0", u" a"})
        n.append(s);
    n.clear();
    EXPECT_TRUE(n.isEmpty());
    n.undo();
    EXPECT_EQ(n.text(), QStringLiteral(" $ 0 a"));
    n.redo();
    EXPECT_TRUE(n.isEmpty());
    // This takes back the redone clear. The three undos that follow each remove one key press.
    n.undo();
    // Each key press comes off as a step of its own.
    for (const char16_t *s : {u" $ 0", u" $", u""}) {
        n.undo();
        EXPECT_EQ(n.text(), QString::fromUtf16(s));
    }
    EXPECT_FALSE(n.canUndo());
}

TEST(NoteText, AnUndoAfterALongSessionTakesBackOnlyTheLastPress)
{
    NoteText n;
    QString session;
    // 500 two-character presses make 1000 characters, so one undo leaves 998 of them.
    for (int i = 0; i < 500; ++i) {
        const QString press = QStringLiteral(" ") + SymbolOfKey(i % kPianoKeyCount);
        n.append(press);
        session += press;
    }
    n.undo();
    EXPECT_EQ(n.text(), session.first(998));
    EXPECT_EQ(n.caret(), 998);
    n.redo();
    EXPECT_EQ(n.text(), session);
    EXPECT_EQ(n.caret(), 1000);
    EXPECT_FALSE(n.canRedo());

    // An undo and then a press: the press goes on where the text now ends,
    // and only the one press taken back is gone.
    n.undo();
    // A press after an undo discards the redo. The two undos then take back this press and the
    // press before it, leaving 996.
    n.append(u" $");
    EXPECT_EQ(n.text(), session.first(998) + QStringLiteral(" $"));
    n.undo();
    n.undo();
    EXPECT_EQ(n.text(), session.first(996));
}

TEST(NoteText, TypingIsUndoneAsOneStep)
{
    NoteText n;
    n.setText(u"x");
    n.setSelStart(1);
    // Typing-kind edits merge into one undo step, while the append below stays a step apart.
    for (const char16_t *s : {u" ", u"$", u" ", u"0"})
        n.replaceSelection(s, NoteText::EditKind::Typing);
    EXPECT_EQ(n.text(), QStringLiteral("x $ 0"));
    n.append(u" a"); // a key press is no typing: it stays a step apart
    n.undo();
    EXPECT_EQ(n.text(), QStringLiteral("x $ 0"));
    n.undo();
    EXPECT_EQ(n.text(), QStringLiteral("x"));
    EXPECT_EQ(n.caret(), 1);
}

TEST(NoteFile, EveryByteComesBackExactly)
{
    QTemporaryDir dir;
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes += static_cast<char>(b);
    // The test needs ReadNoteFile to map each byte to exactly one character, which the size check
    // verifies. The text also goes through NoteText so that editing is shown to leave every byte
    // alone, line-end pairs included.
    bytes += "\r\n\r\r\n\n\xA0\x85\r"; // line ends of every kind, a no-break space, a next-line
    const QString in = dir.filePath(QStringLiteral("in.nte"));
    const QString out = dir.filePath(QStringLiteral("out.nte"));
    WriteBytes(in, bytes);

    QString text;
    QString error;
    ASSERT_TRUE(ReadNoteFile(in, text, error)) << error.toStdString();
    EXPECT_EQ(text.size(), bytes.size());
    NoteText n;
    n.replaceSelection(text);
    ASSERT_TRUE(WriteNoteFile(out, n.text(), error)) << error.toStdString();
    EXPECT_EQ(ReadBytes(out), bytes);
}

TEST(NoteFile, FailuresSayWhyAndChangeNothing)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    // The paths are a missing file, a folder and an empty path. In each case the read must fail,
    // give a reason and keep the caller's text.
    for (const QString &path : {dir.filePath(QStringLiteral("missing.nte")), folder, QString()}) {
        SCOPED_TRACE(path.toStdString());
        QString text = QStringLiteral("kept");
        QString error;
        EXPECT_FALSE(ReadNoteFile(path, text, error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(text, QStringLiteral("kept"));
    }
    for (const QString &path : {folder, dir.filePath(QStringLiteral("no/such/folder.nte")), QString()}) {
        SCOPED_TRACE(path.toStdString());
        QString error;
        EXPECT_FALSE(WriteNoteFile(path, u" $", error));
        EXPECT_FALSE(error.isEmpty());
    }
    // The failed writes must leave nothing behind in the folder, not even a partial file.
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(QDir(folder).isEmpty());
}

TEST(NoteFile, ASaveThatRunsOutOfSpaceLeavesTheOldFileWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tune.nte"));
    WriteBytes(path, " $ 0 a");

    QString error;
    bool saved = true;
    {
        // Files are capped at 4096 bytes within this scope, so the 100,000-byte save cannot
        // finish.
        const FileSizeLimit fullDisk(4096);
        ASSERT_TRUE(fullDisk.active());
        saved = WriteNoteFile(path, QString(100'000, u'$'), error);
    }

    EXPECT_FALSE(saved);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadBytes(path), QByteArray(" $ 0 a"));
    // No temporary file is left beside the old one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("tune.nte")});
}
