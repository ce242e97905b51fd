// The "Keyboard and MIDI Input" window: opened from the end of TOOL without
// blocking the piano, assigning computer keys by a click and a key press,
// the octave keys, the default map, its options, the MIDI input choice by
// name, and its captions in both languages.

#include "inputfixture.h"

#include "app/frmmenu.h"
#include "input/frminput.h"
#include "input/inputpiano.h"
#include "settings/modlanguage.h"
#include "settings/settingstable.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

namespace {

using namespace Keycode;
using Messages = std::vector<std::uint32_t>;

// The piano fixture, with the input window opened as the user opens it and shown before each test
// starts.
class InputWindow : public PianoFixture
{
protected:
    void SetUp() override
    {
        PianoFixture::SetUp();
        frmMenu::instance()->mnuKeyboardInput->trigger();
        window = frmInput::instance();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override
    {
        window->close();
        // The KeyboardInput singleton outlives the fixture, so the map the tests change is set
        // back to the default for the next test.
        KeyboardInput::instance()->setMap(KeyMap::byPosition());
        PianoFixture::TearDown();
    }

    void clickPianoKey(int key)
    {
        // A click at the centre of the key's rectangle in the window's own piano, rounded to a
        // whole point.
        QTest::mouseClick(window->picPiano, Qt::LeftButton, {}, window->picPiano->keyRect(key).center().toPoint());
    }

    frmInput *window = nullptr;
};

TEST_F(InputWindow, TheLastItemOfToolOpensItAndThePianoStillPlays)
{
    const QList<QAction *> items = frmMenu::instance()->mnuTool->actions();
    // TOOL has exactly three items, and the input window is the last of them.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), QStringLiteral("&Set Instrument"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("&Note view"));
    EXPECT_EQ(items[2]->text(), QStringLiteral("&Keyboard and MIDI Input"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);

    piano->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(piano));
    PressKey(piano, X);
    ReleaseKey(piano, X);
    QTest::mouseClick(piano->windowHandle(), Qt::LeftButton, {}, piano->key(4)->geometry().center());
    // On channel 0 at velocity 127, the NoteVelocity that ResetGlobals sets: X sounds note 50 and
    // on-screen key 4 sounds note 52.
    EXPECT_EQ(ports->messages(), (Messages{NoteOnMessage(0, 50, 127), NoteOffMessage(0, 50), NoteOnMessage(0, 52, 127),
                                           NoteOffMessage(0, 52)}));
    // Keys pressed in the window itself play too, while no key waits.
    ports->log->sent.clear();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    PressKey(window, S);
    ReleaseKey(window, S);
    EXPECT_EQ(ports->messages(), (Messages{NoteOnMessage(0, 49, 127), NoteOffMessage(0, 49)}));
}

TEST_F(InputWindow, AClickOnAPianoKeyAndAComputerKeyAssignIt)
{
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Selects piano key 40; it then waits for a computer key.
    clickPianoKey(40);
    EXPECT_EQ(window->selectedKey(), 40);
    // Keys the piano keeps for itself are not taken; the key waits on.
    PressKey(window, kSpaceKeyCode);
    PressKey(window, Right);
    EXPECT_EQ(window->selectedKey(), 40);
    PressKey(window, F1);
    // F1 is taken: the wait ends and the selection goes back to -1.
    EXPECT_EQ(window->selectedKey(), -1);
    ReleaseKey(window, F1);
    const KeyMap &map = KeyboardInput::instance()->map();
    EXPECT_EQ(map.playedKey(F1), 40);
    // A computer key plays one piano key: Z moves from key 0 to key 40.
    clickPianoKey(40);
    PressKey(window, Z);
    ReleaseKey(window, Z);
    // One computer key plays one piano key, so Z is taken from key 0 and now plays key 40 along
    // with F1.
    EXPECT_EQ(map.codesPlaying(40), (QList<KeyCode>{Z, F1}));
    EXPECT_TRUE(map.codesPlaying(0).isEmpty());
    // The stored map already matches the live one: each assignment is saved at once.
    EXPECT_EQ(LoadKeyMap(), map);
    // Keys pressed while a key waits for assignment sound nothing.
    EXPECT_TRUE(ports->messages().empty());

    // Escape lets a waiting key go; the piano plays the new map.
    clickPianoKey(3);
    PressKey(window, kEscapeKeyCode);
    EXPECT_EQ(window->selectedKey(), -1);
    piano->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(piano));
    ports->log->sent.clear();
    PressKey(piano, F1);
    // F1 now presses key 40 on the piano itself.
    EXPECT_TRUE(piano->keyShowsPressed(40));
    ReleaseKey(piano, F1);

    // Reset brings back the default map, both the live one and the stored one.
    QTest::mouseClick(window->cmdReset, Qt::LeftButton);
    EXPECT_EQ(KeyboardInput::instance()->map(), KeyMap::byPosition());
    EXPECT_EQ(LoadKeyMap(), KeyMap::byPosition());
}

TEST_F(InputWindow, TheOctaveKeysAreChosenByPressingThem)
{
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::mouseClick(window->cmdOctaveUp, Qt::LeftButton);
    EXPECT_EQ(window->waiting(), frmInput::Waiting::OctaveUp);
    // Left is not taken, because it is already the other octave key.
    PressKey(window, Left); // the other octave key: not taken
    EXPECT_EQ(window->waiting(), frmInput::Waiting::OctaveUp);
    PressKey(window, Z);    // a note key becomes the octave key
    ReleaseKey(window, Z);
    EXPECT_EQ(window->waiting(), frmInput::Waiting::Nothing);
    EXPECT_EQ(KeyboardInput::instance()->map().octaveUpKey(), Z);
    // A key that becomes an octave key no longer plays a note.
    EXPECT_EQ(KeyboardInput::instance()->map().mappedKey(Z), -1);
    EXPECT_EQ(window->cmdOctaveUp->text(), KeyCapName(Z));
    // Saved as the keycode in text form: Z is 52.
    EXPECT_EQ(Stored(Setting::kKeyKeyboardInput, QStringLiteral("Octave Up Key")), QStringLiteral("52"));
}

TEST_F(InputWindow, TheOptionsReachThePianoAndTheStore)
{
    // Label option 1 shows note names, so key 12 reads C4; option 2 shows key caps, so key 0 reads
    // Z.
    QTest::mouseClick(window->optLabels[1], Qt::LeftButton);
    EXPECT_EQ(piano->key(12)->labelText(), QStringLiteral("C4"));
    QTest::mouseClick(window->optLabels[2], Qt::LeftButton);
    EXPECT_EQ(piano->key(0)->labelText(), KeyCapName(Z));
    QTest::mouseClick(window->chkVelocity, Qt::LeftButton);
    EXPECT_TRUE(KeyboardInput::instance()->velocityByPosition());
    // Saved as the option's index and as "True" for the box.
    EXPECT_EQ(Stored(Setting::kKeyKeyboardInput, QStringLiteral("Key Labels")), QStringLiteral("2"));
    EXPECT_EQ(Stored(Setting::kKeyKeyboardInput, QStringLiteral("Velocity By Position")), QStringLiteral("True"));
    // The options go back to no labels and velocity off, as the test found them.
    QTest::mouseClick(window->optLabels[0], Qt::LeftButton);
    QTest::mouseClick(window->chkVelocity, Qt::LeftButton);
    EXPECT_TRUE(piano->key(0)->labelText().isEmpty());
}

TEST_F(InputWindow, TheMidiInputIsSavedByName)
{
    QComboBox *list = window->cmbMidiIn;
    EXPECT_EQ(list->itemText(0), QStringLiteral("None"));
    EXPECT_EQ(list->itemText(1), QStringLiteral("All inputs"));
    // Index 0 is None, because SetUp stored Input as 0.
    EXPECT_EQ(list->currentIndex(), 0); // as the fixture stored it
    MidiInput::instance()->choose(MidiInputMode::OnePort, QStringLiteral("Keystation 49:MIDI 1"));
    // A single port is saved as mode 2, together with the port's name.
    EXPECT_EQ(Stored(Setting::kKeyMidiInput, QStringLiteral("Input")), QStringLiteral("2"));
    EXPECT_EQ(Stored(Setting::kKeyMidiInput, QStringLiteral("Port")), QStringLiteral("Keystation 49:MIDI 1"));
    // Not plugged in: still shown as the choice.
    emit MidiInput::instance()->sourcesChanged();
    EXPECT_EQ(list->currentText(), QStringLiteral("Keystation 49:MIDI 1"));
    EXPECT_EQ(list->currentIndex(), 2);
    list->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt sends only on a user's choice, so the
    // signal is emitted here by hand.
    emit list->activated(1);
    EXPECT_EQ(MidiInput::instance()->mode(), MidiInputMode::AllInputs);
    EXPECT_EQ(Stored(Setting::kKeyMidiInput, QStringLiteral("Input")), QStringLiteral("1"));
    // Under All inputs the saved port name is cleared.
    EXPECT_EQ(Stored(Setting::kKeyMidiInput, QStringLiteral("Port")), QString());
}

TEST_F(InputWindow, CaptionsFollowTheLanguage)
{
    // The open window and the menu change their captions at once, with no reopening.
    ApplyLanguage(QStringLiteral("Indonesia"));
    EXPECT_EQ(window->lblTitle->text(), QStringLiteral("Keyboard dan Input MIDI"));
    EXPECT_EQ(window->fraLabels->title(), QStringLiteral("Label pada tuts"));
    EXPECT_EQ(window->optLabels[1]->text(), QStringLiteral("Nama nada"));
    EXPECT_EQ(window->cmdClose->text(), QStringLiteral("&Tutup"));
    EXPECT_EQ(window->cmbMidiIn->itemText(0), QStringLiteral("Tidak ada"));
    EXPECT_EQ(window->cmbMidiIn->itemText(1), QStringLiteral("Semua input"));
    EXPECT_EQ(frmMenu::instance()->mnuKeyboardInput->text(), QStringLiteral("&Keyboard dan Input MIDI"));
    // Switching back shows the captions also follow the language back to English.
    ApplyLanguage(QStringLiteral("English"));
    EXPECT_EQ(window->lblTitle->text(), QStringLiteral("Keyboard and MIDI Input"));
    EXPECT_EQ(window->cmbMidiIn->itemText(1), QStringLiteral("All inputs"));
    EXPECT_EQ(frmMenu::instance()->mnuKeyboardInput->text(), QStringLiteral("&Keyboard and MIDI Input"));
}

} // namespace
