#include "app/frmmenu.h"
#include "app/frmutama.h"
#include "app/kit/globals.h"
#include "midi/modmidi.h"
#include "notes/frmnote.h"
#include "notes/notefile.h"
#include "notes/notesymbols.h"
#include "notes/notetext.h"
#include "notes/notetextview.h"
#include "recordingports.h"
#include "settings/modregistry.h"
#include "testsupport.h"

#include <QDir>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// A key's messages at the channel, base key and volume of a fresh start.
std::uint32_t On(int key)
{
    // Key 13, for example, gives note 61 on channel 0 at velocity 127.
    return NoteOnMessage(0, 48 + key, 127);
}

std::uint32_t Off(int key)
{
    return NoteOffMessage(0, 48 + key);
}

class NoteView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (frmNote::exists())
            delete frmNote::instance();
        SetMidiPortSource(ports);
        MidiDeviceId = 0;
        OpenCurrentMidiDevice();
        ASSERT_NE(MidiOutHandle, 0);
        keys = frmUtama::instance();
        CommonDialog::setStandIn([this](const CommonDialog &dialog, CommonDialog::Mode mode, const QString &initDir) {
            dialogs << Dialog{mode, initDir, dialog.FileName};
            return answers.isEmpty() ? QString() : answers.takeFirst();
        });
    }

    void TearDown() override
    {
        if (frmNote::exists())
            delete frmNote::instance();
        CommonDialog::setStandIn(nullptr);
        CloseMidiDevice();
        SetMidiPortSource(nullptr);
    }

    // A full press is a down and then an up, so it yields one note-on and one note-off.
    void press(int key)
    {
        keys->imgTuts_MouseDown(static_cast<std::int16_t>(key), 1, 0, 0, 0);
        keys->imgTuts_MouseUp(static_cast<std::int16_t>(key), 1, 0, 0, 0);
    }

    // Everything the recording ports received since the log was last cleared.
    std::vector<std::uint32_t> sent() const { return ports->messages(); }

    struct Dialog
    {
        CommonDialog::Mode mode;
        QString initDir;
        QString fileName;
    };

    TempSettings settings;
    std::shared_ptr<RecordingPorts> ports = std::make_shared<RecordingPorts>();
    frmUtama *keys = nullptr;
    QList<Dialog> dialogs;
    QStringList answers; // what the file dialog answers, in turn; none is Cancel
    ErrorBoxCatcher boxes;
};

} // namespace

// The first press creates the window without showing it, yet it is already written to. Each key
// adds a space and its symbol. NoteSymbol and LastKey follow the last key written.
TEST_F(NoteView, KeysPressedByHandAreWrittenBeforeTheWindowWasEverShown)
{
    ASSERT_FALSE(frmNote::exists());
    press(0);
    ASSERT_TRUE(frmNote::exists());
    press(2);
    press(13);
    frmNote *w = frmNote::instance();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->note().text(), QStringLiteral(" $ 0 a"));
    EXPECT_EQ(NoteSymbol, QStringLiteral("a"));
    EXPECT_EQ(keys->LastKey, 13);

    press(20);
    EXPECT_EQ(w->note().text(), QStringLiteral(" $ 0 a ~"));
}

// While NotePlaying is set, a press still sounds but is not written and does not change LastKey.
TEST_F(NoteView, NothingIsWrittenWhilePlaybackRuns)
{
    press(5);
    NotePlaying = true;
    press(7);
    NotePlaying = false;
    EXPECT_EQ(frmNote::instance()->note().text(), QStringLiteral(" 3"));
    EXPECT_EQ(keys->LastKey, 5);
    EXPECT_EQ(sent(), (std::vector<std::uint32_t>{On(5), Off(5), On(7), Off(7)}));
}

// One full cycle per token. Timer1 selects the token and presses its key (Holding). Timer3 does
// nothing while a key is held. Timer2 releases the key (Waiting). Past the last token Timer1 does
// nothing, and Timer3 then ends playback and swaps the buttons back.
TEST_F(NoteView, PlaybackPressesEveryTokenInTurnThroughTheKeyboard)
{
    for (int k : {0, 2, 13})
        press(k);
    frmNote *w = frmNote::instance();
    // Dropped so only playback's own messages are compared.
    ports->log->sent.clear();

    w->cmdPlay->click();
    EXPECT_TRUE(NotePlaying);
    EXPECT_FALSE(w->cmdPlay->isEnabled());
    EXPECT_TRUE(w->cmdStop->isEnabled());
    EXPECT_EQ(w->playState(), frmNote::PlayState::Waiting);

    const std::vector<std::pair<int, QString>> steps = {{0, "$"}, {2, "0"}, {13, "a"}};
    for (const auto &[key, token] : steps) {
        w->Timer1_Timer();
        EXPECT_EQ(w->playState(), frmNote::PlayState::Holding);
        EXPECT_EQ(w->PlayKey, key);
        EXPECT_EQ(w->note().selectedText().toString(), token);
        EXPECT_TRUE(keys->keyShowsPressed(key));
        w->Timer3_Timer(); // the watcher waits for the release
        EXPECT_EQ(w->playState(), frmNote::PlayState::Holding);
        w->Timer2_Timer();
        EXPECT_FALSE(keys->keyShowsPressed(key));
        EXPECT_EQ(w->playState(), frmNote::PlayState::Waiting);
    }
    w->Timer1_Timer(); // at the end a step does nothing
    EXPECT_EQ(w->playState(), frmNote::PlayState::Waiting);
    w->Timer3_Timer();

    EXPECT_EQ(w->playState(), frmNote::PlayState::Idle);
    EXPECT_FALSE(NotePlaying);
    EXPECT_TRUE(w->cmdPlay->isEnabled());
    EXPECT_FALSE(w->cmdStop->isEnabled());
    EXPECT_EQ(sent(), (std::vector<std::uint32_t>{On(0), Off(0), On(2), Off(2), On(13), Off(13)}));
    EXPECT_EQ(w->note().text(), QStringLiteral(" $ 0 a"));
    EXPECT_EQ(keys->LastKey, 13);
}

// With 5 ms intervals the real timers finish the tune well inside the 5-second cap. The messages
// must come in token order, ending on their own.
TEST_F(NoteView, PlaybackRunsOnItsOwnTimersAndEndsByItself)
{
    frmNote *w = frmNote::instance();
    w->note().setText(u" 9,, ~ {");
    w->Timer1->setInterval(5);
    w->Timer2->setInterval(5);
    w->cmdPlay->click();
    QElapsedTimer clock;
    clock.start();
    while (NotePlaying && clock.elapsed() < 5000)
        QTest::qWait(5);
    EXPECT_FALSE(NotePlaying);
    EXPECT_EQ(w->playState(), frmNote::PlayState::Idle);
    // Two extra commas are two silent steps; key 20 plays as itself.
    EXPECT_EQ(sent(), (std::vector<std::uint32_t>{On(11), Off(11), On(20), Off(20), On(17), Off(17)}));
}

// An empty text never starts. A lone "$" starts but sends nothing, and ends once Timer3 runs after
// one step.
TEST_F(NoteView, PlayDoesNothingOnAnEmptyTextAndAOneCharacterTextEndsAtOnce)
{
    frmNote *w = frmNote::instance();
    w->cmdPlay->click();
    EXPECT_FALSE(NotePlaying);
    EXPECT_TRUE(w->cmdPlay->isEnabled());

    w->note().setText(u"$");
    w->cmdPlay->click();
    EXPECT_TRUE(NotePlaying);
    w->Timer1_Timer();
    w->Timer3_Timer();
    EXPECT_FALSE(NotePlaying);
    EXPECT_TRUE(sent().empty());
}

// Timer3 is idle before Play and runs only during playback. It stops both when playback ends by
// itself and when Stop is clicked.
TEST_F(NoteView, TheEndWatcherRunsOnlyWhilePlaying)
{
    press(3); // the first press creates the window, which is never shown
    frmNote *w = frmNote::instance();
    EXPECT_FALSE(w->Timer3->isActive());

    // Running on its own, it ends a one-character playback, which no step ends.
    w->note().setText(u"$");
    w->cmdPlay->click();
    EXPECT_TRUE(w->Timer3->isActive());
    EXPECT_TRUE(QTest::qWaitFor([] { return !NotePlaying; }, 5000));
    EXPECT_EQ(w->playState(), frmNote::PlayState::Idle);
    EXPECT_FALSE(w->Timer3->isActive());

    w->note().setText(u" $ 0");
    w->cmdPlay->click();
    w->cmdStop->click();
    EXPECT_FALSE(w->Timer3->isActive());
}

// Each case keeps NotePlaying true after every step, so only Stop can end it. Timer2 is skipped on
// the last step so a key is still held when Stop comes. Stop must send that key's note-off, reach
// Idle, and leave the caret where it was, even if Timer3 fires again afterwards.
TEST_F(NoteView, NeverEndingTextsAreStoppedAndTheHeldKeyGoesUp)
{
    const struct
    {
        const char16_t *text;
        std::vector<int> keys; // key of each step, 50 for a silent one
    } cases[] = {
        {u" $ ab", {0, 13, 13, 13}},  // the last token is two characters long
        {u" $ 0 ", {0, 2, 50, 50, 2}}, // ends with a delimiter; the last step's caret is moved by hand
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        frmNote *w = frmNote::instance();
        w->note().setText(c.text);
        ports->log->sent.clear();
        w->cmdPlay->click();
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            if (i + 1 == c.keys.size() && c.keys[i] == 2)
                w->note().setSelStart(2); // the user clicks into the text
            w->Timer1_Timer();
            EXPECT_EQ(w->PlayKey, c.keys[i]) << "step " << i;
            w->Timer3_Timer();
            EXPECT_TRUE(NotePlaying);
            if (i + 1 < c.keys.size())
                w->Timer2_Timer();
        }
        const int held = c.keys.back();
        ASSERT_TRUE(keys->keyShowsPressed(held));
        w->cmdStop->click();
        EXPECT_FALSE(keys->keyShowsPressed(held));
        EXPECT_EQ(sent().back(), Off(held));
        EXPECT_EQ(w->playState(), frmNote::PlayState::Idle);
        EXPECT_FALSE(NotePlaying);
        const qsizetype caret = w->note().selStart();
        w->Timer3_Timer();
        EXPECT_EQ(w->note().selStart(), caret); // Stop leaves the selection alone
    }
}

// " 8 8" holds key 10 after one step. Close must release it with exactly one note-off, hide the
// window, stop playback and put the caret at the start. The text and the instance must survive.
TEST_F(NoteView, CloseWhileHoldingReleasesTheKeyHidesAndKeepsTheText)
{
    frmNote *w = frmNote::instance();
    w->show();
    w->note().setText(u" 8 8");
    w->cmdPlay->click();
    w->Timer1_Timer();
    ASSERT_TRUE(keys->keyShowsPressed(10));
    w->cmdClose->click();
    EXPECT_FALSE(keys->keyShowsPressed(10));
    EXPECT_EQ(sent(), (std::vector<std::uint32_t>{On(10), Off(10)}));
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(NotePlaying);
    EXPECT_EQ(w->note().text(), QStringLiteral(" 8 8"));
    EXPECT_EQ(w->note().selStart(), 0);
    EXPECT_EQ(w->note().selLength(), 0);
    EXPECT_EQ(frmNote::instance(), w);
}

// Clearing does not stop playback. The next step finds no token and holds no key (kNoKey), and
// Stop still ends it.
TEST_F(NoteView, ClearEmptiesTheTextAndLeavesPlaybackAlone)
{
    frmNote *w = frmNote::instance();
    w->note().setText(u" $ 0");
    w->cmdPlay->click();
    w->cmdClear->click();
    EXPECT_TRUE(w->note().isEmpty());
    EXPECT_TRUE(NotePlaying);
    w->Timer1_Timer();
    EXPECT_EQ(w->PlayKey, kNoKey);
    w->cmdStop->click();
    EXPECT_FALSE(NotePlaying);
}

// Each case writes Tempo1 and Tempo2 (or leaves them unset) and expects a radio choice and two
// intervals. "500" selects option 0 at 500 ms and "300" selects option 1. Another valid number
// such as "250" selects option 2 with Timer1 at 100. Timer2 then takes a valid Tempo2 ("250" gives
// 250, "700" gives 700), and otherwise Timer1's interval. Unset or invalid values fall back to
// option 1 at 300.
TEST_F(NoteView, TheTempoComesFromTheStoreAtCreation)
{
    const struct
    {
        const char *tempo1;
        const char *tempo2;
        int option;
        int interval1;
        int interval2;
    } cases[] = {
        {nullptr, nullptr, 1, 300, 300},
        {"500", nullptr, 0, 500, 500},
        {" 500.0 ", nullptr, 0, 500, 500}, // read as every saved number is
        {"300", "300", 1, 300, 300},
        {"250", nullptr, 2, 100, 100},
        {"250", "250", 2, 100, 250},
        {"100", "700", 2, 100, 700},
        {"fast", "0", 1, 300, 300}, // hand-edited nonsense is ignored
        {"", "-5", 1, 300, 300},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.tempo1 ? c.tempo1 : "-") + "/" + (c.tempo2 ? c.tempo2 : "-"));
        // A store per case, so earlier writes cannot leak into the next case.
        TempSettings store;
        if (c.tempo1)
            RegWriteString(kKeyTempo, QStringLiteral("Tempo1"), QString::fromLatin1(c.tempo1));
        if (c.tempo2)
            RegWriteString(kKeyTempo, QStringLiteral("Tempo2"), QString::fromLatin1(c.tempo2));
        // The store is read at creation, so the window must be made anew after the writes.
        if (frmNote::exists())
            delete frmNote::instance();
        frmNote *w = frmNote::instance();
        EXPECT_TRUE(w->optTempo[c.option]->isChecked());
        EXPECT_EQ(w->Timer1->interval(), c.interval1);
        EXPECT_EQ(w->Timer2->interval(), c.interval2);
    }
}

// A click changes both intervals at once, but the store stays empty until Close writes 100 and
// 100. A newly created window then starts on option 2.
TEST_F(NoteView, TheTempoIsStoredAtCloseOnly)
{
    frmNote *w = frmNote::instance();
    w->optTempo[2]->click();
    EXPECT_EQ(w->Timer1->interval(), 100);
    EXPECT_EQ(w->Timer2->interval(), 100);
    QString stored;
    RegReadString(kKeyTempo, QStringLiteral("Tempo1"), stored);
    EXPECT_TRUE(stored.isEmpty());

    w->cmdClose->click();
    RegReadString(kKeyTempo, QStringLiteral("Tempo1"), stored);
    EXPECT_EQ(stored, QStringLiteral("100"));
    RegReadString(kKeyTempo, QStringLiteral("Tempo2"), stored);
    EXPECT_EQ(stored, QStringLiteral("100"));

    delete w;
    frmNote *again = frmNote::instance();
    EXPECT_TRUE(again->optTempo[2]->isChecked());
    EXPECT_EQ(again->Timer1->interval(), 100);
}

// Switching tempo mid-play retimes Timer1 at 500 and keeps it running. Timer2 stays idle because
// no key is held yet.
TEST_F(NoteView, ATempoChangeTakesEffectDuringPlayback)
{
    frmNote *w = frmNote::instance();
    w->note().setText(u" $ 0");
    w->cmdPlay->click();
    w->optTempo[0]->click();
    EXPECT_EQ(w->Timer1->interval(), 500);
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_FALSE(w->Timer2->isActive());
    w->cmdStop->click();
}

// Bytes 1 to 255 plus CR, LF and a lone CR must survive Open and Save unchanged. The Open dialog
// starts in the tunes folder. The Save dialog comes up with no name and no folder, and the filter
// names the .nte files.
TEST_F(NoteView, OpenThenSaveGivesTheSameBytes)
{
    QTemporaryDir dir;
    QByteArray bytes;
    for (int b = 1; b < 256; ++b)
        bytes += static_cast<char>(b);
    bytes += "\r\n\r";
    const QString in = dir.filePath(QStringLiteral("every byte.nte"));
    const QString out = dir.filePath(QStringLiteral("copy")); // no extension is added
    WriteBytes(in, bytes);

    frmNote *w = frmNote::instance();
    answers = {in, out};
    w->cmdOpen->click();
    w->cmdSave->click();
    EXPECT_EQ(ReadBytes(out), bytes);
    EXPECT_TRUE(boxes.texts.isEmpty());
    ASSERT_EQ(dialogs.size(), 2);
    EXPECT_EQ(dialogs[0].mode, CommonDialog::Mode::Open);
    EXPECT_EQ(dialogs[0].initDir, frmNote::tunesFolder());
    EXPECT_EQ(dialogs[1].mode, CommonDialog::Mode::Save);
    EXPECT_TRUE(dialogs[1].fileName.isEmpty());
    EXPECT_TRUE(dialogs[1].initDir.isEmpty());
    EXPECT_EQ(w->cdlg.Filter, QStringLiteral("Note File|*.nte"));
}

// The first Open is cancelled with no file known yet, so nothing changes. With " $ 0 a" and the
// space at index 2 selected, opening "<>" replaces that space to give " $<>0 a". After Close puts
// the caret at 0, a cancelled Open reads the same file again at the start.
TEST_F(NoteView, OpenInsertsInPlaceOfTheSelectionAndCancelRepeatsTheLastFile)
{
    QTemporaryDir dir;
    const QString tune = dir.filePath(QStringLiteral("tune.nte"));
    WriteBytes(tune, "<>");
    frmNote *w = frmNote::instance();

    w->cmdOpen->click(); // Cancel, no file chosen yet: nothing
    EXPECT_TRUE(w->note().isEmpty());

    w->note().setText(u" $ 0 a");
    w->note().setSelStart(2);
    w->note().setSelLength(1);
    answers = {tune};
    w->cmdOpen->click();
    EXPECT_EQ(w->note().text(), QStringLiteral(" $<>0 a"));

    w->cmdClose->click(); // the caret goes to the start
    w->cmdOpen->click();  // Cancel: the name chosen last is read again
    EXPECT_EQ(w->note().text(), QStringLiteral("<> $<>0 a"));
    EXPECT_EQ(dialogs.last().fileName, tune);
}

// The first Save has no answer, so it is cancelled and writes nothing. Next, a folder and a path
// in a missing directory both fail. Each failure shows one box with the program title naming the
// path, the folder is left as a folder, and the text is untouched.
TEST_F(NoteView, SaveCancelledWritesNothingAndAFailedSaveSaysSo)
{
    QTemporaryDir dir;
    frmNote *w = frmNote::instance();
    w->note().setText(u" $ 0");

    w->cmdSave->click();
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    EXPECT_TRUE(boxes.texts.isEmpty());

    const QString folder = dir.filePath(QStringLiteral("a folder"));
    QDir().mkpath(folder);
    const QString nowhere = dir.filePath(QStringLiteral("missing/tune.nte"));
    answers = {folder, nowhere};
    w->cmdSave->click();
    w->cmdSave->click();
    ASSERT_EQ(boxes.texts.size(), 2);
    EXPECT_TRUE(boxes.texts[0].contains(folder)) << boxes.texts[0].toStdString();
    EXPECT_TRUE(boxes.texts[1].contains(nowhere)) << boxes.texts[1].toStdString();
    EXPECT_EQ(boxes.titles, QStringList(2, kProgramTitle));
    EXPECT_EQ(boxes.returns, std::vector<BoxReturn>(2, BoxReturn::AfterOk));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(w->note().text(), QStringLiteral(" $ 0"));
}

// A 50,000-byte text cannot fit under a 1024-byte size limit. The failed save must report the path
// and leave the old six bytes in place. The limit is lifted at the closing brace, before the file
// is read back.
TEST_F(NoteView, ASaveThatCannotFinishKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tune.nte"));
    WriteBytes(path, " 1 2 3");
    frmNote *w = frmNote::instance();
    w->note().setText(QString(50'000, u'$'));

    answers = {path};
    {
        const FileSizeLimit fullDisk(1024);
        ASSERT_TRUE(fullDisk.active());
        w->cmdSave->click();
    }

    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains(path));
    EXPECT_EQ(ReadBytes(path), QByteArray(" 1 2 3"));
}

// A missing file gives one box naming it, and the text is left as it was.
TEST_F(NoteView, AnUnreadableFileIsToldAndChangesNothing)
{
    QTemporaryDir dir;
    frmNote *w = frmNote::instance();
    w->note().setText(u" $");
    const QString missing = dir.filePath(QStringLiteral("gone.nte"));
    answers = {missing};
    w->cmdOpen->click();
    EXPECT_EQ(w->note().text(), QStringLiteral(" $"));
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains(missing));
}

// After press(0) gives " $", typing " 0x", then Backspace and Return, gives " $ 0" and a newline.
// The euro sign is dropped and "}" is added. One Ctrl+Z is expected to restore " $ 0".
TEST_F(NoteView, TheUserMayTypeIntoTheText)
{
    frmNote *w = frmNote::instance();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    w->RTF->setFocus();
    press(0);
    QTest::keyClicks(w->RTF, QStringLiteral(" 0x"));
    QTest::keyClick(w->RTF, Qt::Key_Backspace);
    QTest::keyClick(w->RTF, Qt::Key_Return);
    QKeyEvent euro(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("\u20ac"));
    QApplication::sendEvent(w->RTF, &euro); // the note text holds single bytes only
    QTest::keyClicks(w->RTF, QStringLiteral("}"));
    EXPECT_EQ(w->note().text(), QStringLiteral(" $ 0\n}"));
    QTest::keyClick(w->RTF, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w->note().text(), QStringLiteral(" $ 0"));

    // Enter outside the text is the default button, Play.
    w->optTempo[1]->setFocus();
    QTest::keyClick(w->optTempo[1], Qt::Key_Return);
    EXPECT_TRUE(NotePlaying);

    // During playback the selection is the playback's: typing would replace
    // the token being played, so the text takes no typing then.
    w->Timer1_Timer();
    QTest::keyClicks(w->RTF, QStringLiteral("xy"));
    QTest::keyClick(w->RTF, Qt::Key_Delete);
    EXPECT_EQ(w->note().text(), QStringLiteral(" $ 0"));
    w->cmdStop->click();
    QTest::keyClicks(w->RTF, QStringLiteral("9")); // in place of the token played last
    EXPECT_EQ(w->note().text(), QStringLiteral(" 9 0"));
}

// The frameless window and its text area must keep these exact pixel sizes. Stop starts disabled
// and the middle tempo is chosen.
TEST_F(NoteView, TheWindowIsTheSizeOfItsLayout)
{
    frmNote *w = frmNote::instance();
    EXPECT_EQ(w->size(), QSize(323, 271));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Note View"));
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w->RTF->geometry(), QRect(8, 32, 241, 185));
    EXPECT_EQ(w->cmdPlay->text(), QStringLiteral("&Play"));
    EXPECT_EQ(w->cmdStop->text(), QStringLiteral("St&op"));
    EXPECT_FALSE(w->cmdStop->isEnabled());
    EXPECT_TRUE(w->optTempo[1]->isChecked());
}

// The menu shows the same instance each time, even after Close. It keeps the " 2" written by the
// hidden press of key 4.
TEST_F(NoteView, TheMenuShowsTheOneWindowAndKeepsItsText)
{
    press(4);
    frmNote *w = frmNote::instance();
    frmMenu::instance()->mnuNote->trigger();
    EXPECT_TRUE(w->isVisible());
    frmMenu::instance()->mnuNote->trigger();
    EXPECT_EQ(frmNote::instance(), w);
    EXPECT_TRUE(w->isVisible());
    w->cmdClose->click();
    frmMenu::instance()->mnuNote->trigger();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->note().text(), QStringLiteral(" 2"));
    w->hide();
}

// Every non-delimiter character of each sample tune must be a known symbol. Each must sound once,
// as an on and an off, in text order. The loop calls Timer2 only while a key is held, and stops
// after 10,000 ticks so a tune that never ends fails instead of hanging.
TEST_F(NoteView, TheSampleTunesPlayEverySymbolAndEndByThemselves)
{
    const QStringList tunes = QDir(QStringLiteral(ONDAVEL_TUNES_DIR)).entryList({QStringLiteral("*.nte")}, QDir::Files);
    ASSERT_GE(tunes.size(), 3);
    for (const QString &name : tunes) {
        SCOPED_TRACE(name.toStdString());
        QString text;
        QString error;
        ASSERT_TRUE(ReadNoteFile(QDir(QStringLiteral(ONDAVEL_TUNES_DIR)).filePath(name), text, error));
        std::vector<std::uint32_t> expected;
        for (QChar c : text) {
            if (!IsNoteDelimiter(c)) {
                ASSERT_NE(KeyOfSymbol(c), kNoKey) << "not a symbol: " << int(c.unicode());
                expected.push_back(On(KeyOfSymbol(c)));
                expected.push_back(Off(KeyOfSymbol(c)));
            }
        }

        frmNote *w = frmNote::instance();
        w->note().setText(text);
        ports->log->sent.clear();
        w->cmdPlay->click();
        for (int tick = 0; tick < 10'000 && NotePlaying; ++tick) {
            w->Timer1_Timer();
            if (w->playState() == frmNote::PlayState::Holding)
                w->Timer2_Timer();
            w->Timer3_Timer();
        }
        EXPECT_FALSE(NotePlaying);
        EXPECT_EQ(sent(), expected);
    }
}

// Captions come from the language already applied, not from a later change. Each caption's
// preferred width may exceed its button by at most 12 pixels.
TEST_F(NoteView, ANewWindowTakesTheLanguageAppliedBefore)
{
    LanguageName = QStringLiteral("Indonesia");
    LanguageApplied = true;
    frmNote *w = frmNote::instance();
    EXPECT_EQ(w->cmdPlay->text(), QStringLiteral("&Mainkan"));
    EXPECT_EQ(w->cmdStop->text(), QStringLiteral("&Berhenti"));
    EXPECT_EQ(w->optTempo[0]->text(), QStringLiteral("Lambat"));
    // The captions fit their controls.
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(w->cmdOpen), static_cast<QAbstractButton *>(w->cmdSave),
                               static_cast<QAbstractButton *>(w->cmdPlay), static_cast<QAbstractButton *>(w->cmdStop),
                               static_cast<QAbstractButton *>(w->cmdClear), static_cast<QAbstractButton *>(w->cmdClose)})
        EXPECT_LE(b->sizeHint().width(), b->width() + 12) << b->text().toStdString();
}

// A press on bare background starts a drag and the release ends it. A press inside the text's
// viewport must not start one.
TEST_F(NoteView, TheBackgroundDragsTheWindowAndTheControlsDoNot)
{
    frmNote *w = frmNote::instance();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    const QPoint background(318, 266); // below the Close button
    QTest::mousePress(w, Qt::LeftButton, {}, background);
    EXPECT_TRUE(Dragging);
    QTest::mouseRelease(w, Qt::LeftButton, {}, background);
    EXPECT_FALSE(Dragging);

    QTest::mousePress(w->RTF->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_FALSE(Dragging);
    QTest::mouseRelease(w->RTF->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    w->hide();
}

// A 241 by 185 view is built up with 300 appends and, partway through, a CRLF insert and a
// 60-character deletion. It must give the same line count and carets as a view given the final
// text at once. Each caret must map back to its own position from 1 pixel right and 4 down of its
// corner. No caret may pass the viewport's width by more than 8 pixels.
TEST(NoteTextViewLayout, LinesWrappedPieceByPieceMatchLinesWrappedAtOnce)
{
    // One view follows a session press by press with edits on the way; the
    // other lays out the final text in one go. Every caret must agree.
    NoteTextView growing;
    NoteTextView whole;
    for (NoteTextView *v : {&growing, &whole}) {
        v->resize(241, 185);
        v->show();
    }
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&growing));
    NoteText &g = growing.note();
    for (int i = 0; i < 300; ++i) {
        g.append(QStringLiteral(" ") + SymbolOfKey(i % kPianoKeyCount));
        if (i == 120) {
            g.setSelStart(31);
            g.replaceSelection(u"long,token\r\nhere");
            g.setSelStart(g.length());
        }
        if (i == 200) {
            g.setSelStart(5);
            g.setSelLength(60);
            g.replaceSelection(u"");
            g.setSelStart(g.length());
        }
        // Asking for a caret forces layout after each append, as a visible window would.
        growing.caretRect(g.length()); // lays out as the window would
    }
    whole.note().setText(g.text());
    ASSERT_GT(whole.lineCount(), 10);
    EXPECT_EQ(growing.lineCount(), whole.lineCount());
    growing.verticalScrollBar()->setValue(0);
    whole.verticalScrollBar()->setValue(0);
    for (qsizetype p = 0; p <= g.length(); ++p) {
        const QRect caret = whole.caretRect(p);
        ASSERT_EQ(growing.caretRect(p), caret) << "position " << p;
        ASSERT_EQ(whole.positionAt(caret.topLeft() + QPoint(1, 4)), p) << "position " << p;
        ASSERT_LE(caret.right(), whole.viewport()->width() + 8) << "position " << p;
    }
}
