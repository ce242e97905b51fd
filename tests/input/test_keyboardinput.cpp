// The computer keyboard's road into the keys, without the piano window: a
// keyboard port that keeps what it is played, and the real MIDI engine on a
// collecting port for the pedal and panic.

#include "app/kit/globals.h"
#include "common/recordingports.h"
#include "common/testsupport.h"
#include "input/keyboardinput.h"
#include "midi/modmidi.h"
#include "playedkeys.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr KeyCode Z = 52, S = 39, X = 53, Q = 24, LEFT = 113, RIGHT = 114, A = 38;

class ComputerKeyboard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OpenFirstRecordingPort(ports);
        ASSERT_EQ(MidiResult, 0);
        input->releaseAll();
        input->load();
        ports->log->sent.clear();
    }
    void TearDown() override
    {
        input->releaseAll();
        CloseMidiDevice();
        SetMidiPortSource(nullptr);
    }

    // A release ends its note once the grace for a repeat is over (however
    // late a busy machine lets its timer run).
    void release(KeyCode code)
    {
        input->keyRelease(code, false);
        waitOutGrace();
    }
    void waitOutGrace()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !input->releasePending(); }, 5000));
    }

    TempSettings settings;
    PlayedKeys keys;
    std::shared_ptr<RecordingPorts> ports = std::make_shared<RecordingPorts>();
    KeyboardInput *input = KeyboardInput::instance();
};

TEST_F(ComputerKeyboard, ChordsAndTheirReleases)
{
    EXPECT_TRUE(input->keyPress(Z, false));
    EXPECT_TRUE(input->keyPress(S, false));
    EXPECT_TRUE(input->keyPress(Q, false));
    EXPECT_FALSE(input->keyPress(A, false)); // not the piano's: the window may use it
    EXPECT_EQ(input->heldKeys(), (QList<int>{12, 1, 0}));
    release(S);
    release(Z);
    release(Q);
    EXPECT_EQ(keys.played, (std::vector<PlayedKey>{Down(0), Down(1), Down(12), Up(1), Up(0), Up(12)}));
}

TEST_F(ComputerKeyboard, AutoRepeatNeverStrikesAgain)
{
    input->keyPress(X, false);
    // Flagged repeats; repeated presses without a release between them (X's
    // detectable auto-repeat); and a repeat sent as a release and a new
    // press a moment later, unflagged.
    input->keyPress(X, true);
    input->keyRelease(X, true);
    input->keyPress(X, false);
    input->keyPress(X, false);
    for (int i = 0; i < 5; ++i) {
        input->keyRelease(X, false);
        input->keyPress(X, false);
    }
    release(X);
    EXPECT_EQ(keys.played, (std::vector<PlayedKey>{Down(2), Up(2)}));
    // Struck again once the release stood.
    input->keyPress(X, false);
    release(X);
    EXPECT_EQ(keys.played.size(), 4u);

    // Too busy to see the repeat's press within the grace: its time stamp,
    // the release's own, still tells it from a new stroke.
    keys.played.clear();
    input->keyPress(X, false, 1000);
    input->keyRelease(X, false, 1500);
    waitOutGrace();
    input->keyPress(X, false, 1500);
    input->keyRelease(X, false, 1540);
    waitOutGrace();
    input->keyPress(X, false, 1700);
    release(X);
    EXPECT_EQ(keys.played, (std::vector<PlayedKey>{Down(2), Up(2), Down(2), Up(2)}));
}

TEST_F(ComputerKeyboard, OctaveKeysShiftTheMapAndHeldKeysEndWhatTheyStarted)
{
    input->keyPress(Z, false);
    input->keyPress(RIGHT, false);
    release(RIGHT);
    input->keyPress(X, false);
    release(Z);  // still key 0, pressed before the shift
    release(X);
    input->keyPress(RIGHT, false); // at the top already: nothing moves
    release(RIGHT);
    input->keyPress(LEFT, false);
    release(LEFT);
    input->keyPress(Z, false);
    release(Z);
    EXPECT_EQ(keys.played, (std::vector<PlayedKey>{Down(0), Down(14), Up(0), Up(14), Down(0), Up(0)}));
}

TEST_F(ComputerKeyboard, ReleaseAllEndsEveryHeldKeyAtOnce)
{
    input->keyPress(Z, false);
    input->keyPress(Q, false);
    input->keyPress(kSpaceKeyCode, false);
    input->keyRelease(Q, false); // waiting out its grace
    input->releaseAll();
    EXPECT_TRUE(input->heldKeys().isEmpty());
    EXPECT_FALSE(input->sustainHeld());
    const std::vector<PlayedKey> after{Down(0), Down(12), Up(12), Up(0)};
    EXPECT_EQ(keys.played, after);
    // Nothing is left to end later, and repeats of keys still down do not
    // strike them again.
    EXPECT_FALSE(input->releasePending());
    QTest::qWait(KeyboardInput::kReleaseGraceMs + 30);
    input->keyPress(Z, true);
    input->keyRelease(Z, false);
    waitOutGrace();
    EXPECT_EQ(keys.played, after);
    EXPECT_EQ(ports->messages(), (std::vector<std::uint32_t>{0x7F40B0, 0x40B0}));
}

TEST_F(ComputerKeyboard, TheSpaceBarIsTheSustainPedalOnTheCurrentChannel)
{
    MidiChannel = 3;
    input->keyPress(kSpaceKeyCode, false);
    input->keyPress(kSpaceKeyCode, true);
    EXPECT_TRUE(input->sustainHeld());
    MidiChannel = 5; // the pedal comes up where it went down
    release(kSpaceKeyCode);
    EXPECT_FALSE(input->sustainHeld());
    EXPECT_EQ(ports->messages(), (std::vector<std::uint32_t>{0x7F40B3, 0x40B3}));
    EXPECT_TRUE(keys.played.empty());
}

TEST_F(ComputerKeyboard, EscapeSilencesEveryChannelAndHeldKeysForgetTheirNotes)
{
    input->keyPress(Z, false);
    input->keyPress(kSpaceKeyCode, false);
    ports->log->sent.clear();
    int panics = 0;
    const QMetaObject::Connection counting = QObject::connect(input, &KeyboardInput::panicked, [&panics] { ++panics; });
    input->keyPress(kEscapeKeyCode, false);
    EXPECT_EQ(panics, 1);
    std::vector<std::uint32_t> expected;
    for (std::uint32_t channel = 0; channel < 16; ++channel) {
        expected.push_back(0xB0 + channel + (64 << 8));
        expected.push_back(0xB0 + channel + (123 << 8));
        expected.push_back(0xB0 + channel + (120 << 8));
    }
    EXPECT_EQ(ports->messages(), expected);
    release(Z);
    release(kSpaceKeyCode);
    release(kEscapeKeyCode);
    EXPECT_EQ(ports->messages(), expected);
    EXPECT_FALSE(input->sustainHeld());
    // The key pictures are the window's; the keys themselves were pressed once.
    EXPECT_EQ(keys.played, (std::vector<PlayedKey>{Down(0)}));
    QObject::disconnect(counting);
}

TEST(VelocityByPosition, TheFrontEdgeIsTheVolumeAndTheBackAQuarter)
{
    EXPECT_EQ(VelocityAtHeight(80, 80, 127), 127);
    EXPECT_EQ(VelocityAtHeight(0, 80, 127), 32);
    EXPECT_EQ(VelocityAtHeight(40, 80, 100), 63);
    EXPECT_EQ(VelocityAtHeight(0, 80, 2), 1); // never silent while the Volume is not
    EXPECT_EQ(VelocityAtHeight(10, 80, 0), 0);
    EXPECT_EQ(VelocityAtHeight(200, 80, 90), 90);
}

} // namespace
