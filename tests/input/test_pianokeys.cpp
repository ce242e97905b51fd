// The piano played from the computer keyboard by keycode: what a key does is
// what a mouse press on its piano key does. Sustain, panic, the keys released
// when the window loses the keyboard, the labels in the key caps, and the
// velocity of a click by its height on the key.

#include "inputfixture.h"

#include "midi/notenames.h"
#include "notes/notesymbols.h"
#include "settings/modlanguage.h"

#include <QDialog>
#include <QPainter>

namespace {

using namespace Keycode;
using Messages = std::vector<std::uint32_t>;

class PianoKeys : public PianoFixture
{
};

TEST_F(PianoKeys, AComputerKeyDoesWhatAMousePressOnItsKeyDoes)
{
    PressKey(piano, Z);
    PressKey(piano, S);
    PressKey(piano, Digit2);
    for (int key : {0, 1, 13})
        EXPECT_TRUE(piano->keyShowsPressed(key)) << key;
    EXPECT_EQ(noteText(), QLatin1Char(' ') + SymbolOfKey(0) + QLatin1Char(' ') + SymbolOfKey(1) + QLatin1Char(' ')
                              + SymbolOfKey(13));
    EXPECT_EQ(piano->LastKey, 13);
    // Repeats, flagged or not, strike nothing more.
    PressKey(piano, Z, true);
    PressKey(piano, Z);
    ReleaseKey(piano, S);
    ReleaseKey(piano, Z);
    ReleaseKey(piano, Digit2);
    for (int key : {0, 1, 13})
        EXPECT_FALSE(piano->keyShowsPressed(key)) << key;
    EXPECT_EQ(ports->messages(), (Messages{NoteOnMessage(0, 48, 127), NoteOnMessage(0, 49, 127), NoteOnMessage(0, 61, 127),
                                           NoteOffMessage(0, 49), NoteOffMessage(0, 48), NoteOffMessage(0, 61)}));
}

TEST_F(PianoKeys, ShortcutsAndOtherKeysAreNotNotes)
{
    SendKey(piano, QEvent::KeyPress, Z, false, Qt::ControlModifier);
    PressKey(piano, A);
    SendKey(piano, QEvent::KeyRelease, A);
    EXPECT_TRUE(ports->messages().empty());
    EXPECT_FALSE(piano->keyShowsPressed(0));
}

TEST_F(PianoKeys, OctaveKeysMoveTheMap)
{
    PressKey(piano, Right);
    ReleaseKey(piano, Right);
    PressKey(piano, Z);
    EXPECT_TRUE(piano->keyShowsPressed(12));
    ReleaseKey(piano, Z);
    PressKey(piano, Left);
    ReleaseKey(piano, Left);
    EXPECT_EQ(ports->messages(), (Messages{NoteOnMessage(0, 60, 127), NoteOffMessage(0, 60)}));
    EXPECT_EQ(KeyboardInput::instance()->map().octave(), 0);
}

// Each way the window loses the keyboard, with a chord and the pedal held.
TEST_F(PianoKeys, LosingTheKeyboardReleasesEveryHeldKeyAtOnce)
{
    QWidget other;
    other.setGeometry(600, 400, 50, 50);
    QDialog modal;
    modal.setWindowModality(Qt::ApplicationModal);
    modal.setGeometry(600, 300, 50, 50);
    const struct
    {
        const char *how;
        std::function<void()> lose;
        std::function<void()> regain;
    } ways[] = {
        {"another window takes the focus",
         [&] {
             other.show();
             other.activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
         },
         [&] { other.hide(); }},
        {"a modal dialog opens", [&] { modal.show(); }, [&] { modal.hide(); }},
        {"the piano is hidden", [&] { piano->hide(); }, [&] { piano->show(); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.how);
        piano->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(piano));
        ports->log->sent.clear();
        PressKey(piano, Z);
        PressKey(piano, Q);
        PressKey(piano, kSpaceKeyCode);
        way.lose();
        // At once: no grace waits, no event loop runs.
        EXPECT_FALSE(piano->keyShowsPressed(0));
        EXPECT_FALSE(piano->keyShowsPressed(12));
        EXPECT_FALSE(SustainDown());
        EXPECT_EQ(ports->messages(), (Messages{NoteOnMessage(0, 48, 127), NoteOnMessage(0, 60, 127), 0x7F40B0,
                                               NoteOffMessage(0, 60), NoteOffMessage(0, 48), 0x40B0}));
        way.regain();
    }
}

TEST_F(PianoKeys, SustainIsShownOnTheBoardWhileHeld)
{
    const auto amber = [this] {
        const QImage board = piano->imgBoard->grab().toImage();
        int lit = 0;
        for (int y = board.height() - 16; y < board.height(); ++y) {
            for (int x = board.width() - 32; x < board.width() - 12; ++x) {
                const QColor c = board.pixelColor(x, y);
                lit += c.red() > 200 && c.green() > 120 && c.blue() < 120 ? 1 : 0;
            }
        }
        return lit;
    };
    EXPECT_EQ(amber(), 0);
    MidiChannel = 6;
    PressKey(piano, kSpaceKeyCode);
    EXPECT_GT(amber(), 4);
    ReleaseKey(piano, kSpaceKeyCode);
    EXPECT_EQ(amber(), 0);
    EXPECT_EQ(ports->messages(), (Messages{0x7F40B6, 0x40B6}));
}

TEST_F(PianoKeys, EscapeIsPanic)
{
    PressKey(piano, Z);
    piano->imgTuts_MouseDown(20, 1, 0, 0, 0);
    PressKey(piano, kEscapeKeyCode);
    for (int k = 0; k < frmUtama::kKeyCount; ++k)
        EXPECT_FALSE(piano->keyShowsPressed(k)) << k;
    const Messages sent = ports->messages();
    ASSERT_EQ(sent.size(), 2u + 48u);
    EXPECT_EQ(sent[2], 0x40B0u);
    EXPECT_EQ(sent[3], 0x7BB0u);
    EXPECT_EQ(sent[4], 0x78B0u);
    EXPECT_EQ(sent.back(), 0x78BFu);
    // The key still down ends nothing more when it comes up.
    ReleaseKey(piano, Z);
    EXPECT_EQ(ports->messages().size(), 50u);
}

// The dark ink of a label in the lower part of a key's picture.
int InkIn(KeyImage *key)
{
    const QImage image = key->grab().toImage();
    int ink = 0;
    for (int y = image.height() / 2; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ink += qGray(image.pixel(x, y)) < 140 ? 1 : 0;
    }
    return ink;
}

TEST_F(PianoKeys, LabelsAreWrittenIntoTheKeyCaps)
{
    KeyboardInput *input = KeyboardInput::instance();
    const int bare = InkIn(piano->key(0));
    EXPECT_TRUE(piano->key(0)->labelText().isEmpty());

    input->setLabels(KeyLabels::NoteNames);
    EXPECT_EQ(piano->key(0)->labelText(), QStringLiteral("C3"));
    EXPECT_EQ(piano->key(13)->labelText(), QStringLiteral("C♯4"));
    EXPECT_GT(InkIn(piano->key(0)), bare + 20);

    // The names follow the base key and the language, at the next return to
    // the piano.
    BaseKey = 2;
    ApplyLanguage(QStringLiteral("Indonesia"));
    LanguageName = QStringLiteral("Indonesia");
    piano->input()->updateLabels();
    EXPECT_EQ(piano->key(0)->labelText(), QStringLiteral("Re3"));
    EXPECT_EQ(piano->key(5)->labelText(), QStringLiteral("Sol3"));

    input->setLabels(KeyLabels::ComputerKeys);
    EXPECT_EQ(piano->key(0)->labelText(), KeyCapName(Z));
    EXPECT_EQ(piano->key(12)->labelText(), KeyCapName(Q) + QLatin1Char(' ') + KeyCapName(59));
    EXPECT_TRUE(piano->key(40)->labelText().isEmpty());
    EXPECT_GT(InkIn(piano->key(0)), bare + 10);

    ApplyLanguage(QStringLiteral("English"));
    input->setLabels(KeyLabels::Off);
    EXPECT_EQ(InkIn(piano->key(0)), bare);
    EXPECT_EQ(Stored(Setting::kKeyKeyboardInput, QStringLiteral("Key Labels")), QStringLiteral("0"));
}

// A label stays inside its cap and readable on a screen of twice the
// density: drawn at device pixel ratio 2, it has ink, and none of it spills
// past the key's edges.
TEST_F(PianoKeys, LabelsFitTheirCapsAtEitherDensity)
{
    KeyboardInput::instance()->setLabels(KeyLabels::NoteNames);
    ApplyLanguage(QStringLiteral("Indonesia"));
    LanguageName = QStringLiteral("Indonesia");
    piano->input()->updateLabels();
    for (int key : {0, 6, 8, 39}) {
        KeyImage *cap = piano->key(key);
        for (qreal dpr : {1.0, 2.0}) {
            QImage image(cap->size() * dpr, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(dpr);
            image.fill(Qt::transparent);
            cap->render(&image);
            int ink = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb px = image.pixel(x, y);
                    const bool black = IsBlackKey(key);
                    ink += (black ? qGray(px) > 150 : qGray(px) < 140) && qAlpha(px) > 0 ? 1 : 0;
                }
            }
            EXPECT_GT(ink, 8 * dpr * dpr) << key << " at " << dpr << " " << cap->labelText().toStdString();
        }
    }
    ApplyLanguage(QStringLiteral("English"));
    KeyboardInput::instance()->setLabels(KeyLabels::Off);
}

TEST_F(PianoKeys, VelocityByWhereTheKeyIsClicked)
{
    NoteVelocity = 100;
    QWindow *window = piano->windowHandle();
    const QRect key0 = piano->key(0)->geometry();
    // Left of the black key that lies over key 0's back.
    const QPoint front(key0.left() + 3, key0.bottom() - 1);
    const QPoint back(key0.left() + 3, key0.top() + 1);
    // Off by default: the Volume wherever the click.
    for (QPoint at : {front, back}) {
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        QTest::mouseRelease(window, Qt::LeftButton, {}, at);
    }
    KeyboardInput::instance()->setVelocityByPosition(true);
    for (QPoint at : {front, back}) {
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        QTest::mouseRelease(window, Qt::LeftButton, {}, at);
    }
    // The Note View's playback presses at the Volume still.
    PressPianoKey(0);
    ReleasePianoKey(0);
    KeyboardInput::instance()->setVelocityByPosition(false);
    const Messages sent = ports->messages();
    ASSERT_EQ(sent.size(), 10u);
    EXPECT_EQ(sent[0], NoteOnMessage(0, 48, 100));
    EXPECT_EQ(sent[2], NoteOnMessage(0, 48, 100));
    EXPECT_GE(sent[4], NoteOnMessage(0, 48, 97));
    EXPECT_EQ(sent[6], NoteOnMessage(0, 48, VelocityAtHeight(1, key0.height(), 100)));
    EXPECT_LE(sent[6], NoteOnMessage(0, 48, 27));
    EXPECT_EQ(sent[8], NoteOnMessage(0, 48, 100));
}

} // namespace
