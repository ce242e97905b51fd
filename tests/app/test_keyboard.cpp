/*
 * Drives the piano's keyboard window with simulated mouse presses and records the MIDI messages it
 * sends. It then checks start-up: the defaults, the fallback for bad stored settings, saved
 * settings taking effect, the sound module loading after the first frame, and a second instance
 * ending. The Keyboard fixture loads the window with a recording port source and a stored device
 * choice, so the notes it sends land in ports. Globals such as MidiChannel and BaseKey are read at
 * the moment of each press. Exits are caught by an ExitStandIn whose lambda counts them.
 */
#include "app/frmutama.h"
#include "exitstandin.h"
#include "app/kit/globals.h"
#include "app/kit/soundmodule.h"
#include "app/keyimage.h"
#include "midi/modmidi.h"
#include "recordingports.h"
#include "settings/modregistry.h"
#include "testsupport.h"

#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

class Keyboard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Real audio is switched off and the recorder becomes the port source, both before
        // Form_Load opens the device.
        SetSynthAudioOutput(false);
        SetMidiPortSource(ports);
        RegKeyPath = kKeyMidiDevice;
        // Stores device index 1 for the load to choose, instead of the MIDI_MAPPER default an
        // empty store gives.
        RegWriteString(RegKeyPath, QStringLiteral("Index"), QStringLiteral("1"));
        win = frmUtama::instance();
        ASSERT_TRUE(win->Form_Load());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(win));
        // Clears whatever the load sent, such as channel setup, so each test sees only its own
        // notes.
        ports->log->sent.clear();
    }

    QPoint centreOf(int key) const { return win->key(key)->geometry().center(); }
    QWindow *handle() const { return win->windowHandle(); }

    TempSettings settings;
    const ExitStandIn exit{[this] { ++exits; }};
    std::shared_ptr<RecordingPorts> ports = std::make_shared<RecordingPorts>();
    frmUtama *win = nullptr;
    int exits = 0;
};

} // namespace

TEST_F(Keyboard, TheTopmostKeyTakesThePressAndKeepsTheMouseUntilRelease)
{
    // Key 1 lies over the upper parts of keys 0 and 2.
    const QPoint overlap(20, 115);
    // Key 1 sounds as note 49, one above key 0's 48, on channel 0 at velocity 127.
    QTest::mousePress(handle(), Qt::LeftButton, {}, overlap);
    EXPECT_TRUE(win->keyShowsPressed(1));
    EXPECT_FALSE(win->keyShowsPressed(0));
    EXPECT_FALSE(win->keyShowsPressed(2));

    // Sliding over other keys plays nothing new; the release is the first key's.
    QTest::mouseMove(handle(), centreOf(5));
    QTest::mouseMove(handle(), centreOf(9));
    QTest::mouseRelease(handle(), Qt::LeftButton, {}, centreOf(9));
    EXPECT_FALSE(win->keyShowsPressed(1));
    // Only one on/off pair is sent, both for key 1, despite the slide over keys 5 and 9.
    EXPECT_EQ(ports->messages(), (std::vector<std::uint32_t>{NoteOnMessage(0, 49, 127), NoteOffMessage(0, 49)}));
}

TEST_F(Keyboard, AnyButtonPlaysAndTheLowerPartOfAWhiteKeyIsWhite)
{
    const QPoint lowerKey0(18, 175);
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        QTest::mousePress(handle(), b, {}, lowerKey0);
        EXPECT_TRUE(win->keyShowsPressed(0)) << b;
        QTest::mouseRelease(handle(), b, {}, lowerKey0);
        EXPECT_FALSE(win->keyShowsPressed(0)) << b;
    }
    // Each of the three buttons gives one on/off pair for key 0 (note 48), so the log holds that
    // pair three times.
    const std::vector<std::uint32_t> once{NoteOnMessage(0, 48, 127), NoteOffMessage(0, 48)};
    std::vector<std::uint32_t> thrice;
    for (int i = 0; i < 3; ++i)
        thrice.insert(thrice.end(), once.begin(), once.end());
    EXPECT_EQ(ports->messages(), thrice);
}

TEST_F(Keyboard, TheBoardsMarginsPlayNothingAndDrag)
{
    // Points to the left of, above, below and to the right of the keys. Each starts a window drag
    // while held and ends it on release.
    for (QPoint margin : {QPoint(3, 150), QPoint(250, 99), QPoint(250, 195), QPoint(494, 150)}) {
        QTest::mousePress(handle(), Qt::LeftButton, {}, margin);
        EXPECT_TRUE(Dragging) << margin.x() << "," << margin.y();
        QTest::mouseRelease(handle(), Qt::LeftButton, {}, margin);
        EXPECT_FALSE(Dragging);
    }
    EXPECT_TRUE(ports->messages().empty());
    for (int k = 0; k < frmUtama::kKeyCount; ++k)
        EXPECT_FALSE(win->keyShowsPressed(k));
}

TEST_F(Keyboard, AKeyPressNeverStartsADrag)
{
    QTest::mousePress(handle(), Qt::LeftButton, {}, centreOf(12));
    EXPECT_FALSE(Dragging);
    QTest::mouseRelease(handle(), Qt::LeftButton, {}, centreOf(12));
}

TEST_F(Keyboard, PressesUseTheSoundSettingsOfTheMoment)
{
    MidiChannel = 15;
    BaseKey = 11;
    NoteVelocity = 0;
    win->imgTuts_MouseDown(40, 1, 0, 0, 0);
    win->imgTuts_MouseUp(40, 1, 0, 0, 0);
    // Key 40 with BaseKey 11 sounds note 48 + 11 + 40 = 99 (0x63). The note-on packs status 0x90 |
    // 15 = 0x9F, note 0x63 and velocity 0 into 0x00639F. The note-off uses status 0x8F with note
    // 0x63, giving 0x638F.
    EXPECT_EQ(ports->messages(), (std::vector<std::uint32_t>{0x00639F, 0x638F}));
    EXPECT_EQ(win->LastKey, 40);
}

TEST_F(Keyboard, PlaybackPressesWriteNothingAndKeepLastKey)
{
    win->imgTuts_MouseDown(7, 1, 0, 0, 0);
    win->imgTuts_MouseUp(7, 1, 0, 0, 0);
    // With NotePlaying set, a press still sounds and lights its key but leaves LastKey at 7 and
    // NoteSymbol unchanged. The four messages are the two on/off pairs.
    NotePlaying = true;
    const QString symbolBefore = NoteSymbol;
    win->imgTuts_MouseDown(9, 1, 0, 0, 0);
    EXPECT_TRUE(win->keyShowsPressed(9));
    EXPECT_EQ(win->LastKey, 7);
    EXPECT_EQ(NoteSymbol, symbolBefore);
    win->imgTuts_MouseUp(9, 1, 0, 0, 0);
    EXPECT_EQ(ports->messages().size(), 4u);
}

TEST(StartUp, AnEmptyStoreGivesTheDefaults)
{
    TempSettings settings;
    SetSynthAudioOutput(false);
    const ExitStandIn exit([] {});
    // The globals are first set away from their defaults, so each expectation proves that
    // Form_Load set the value rather than left it.
    MidiChannel = 9;
    NoteVelocity = 1;
    BaseKey = 5;
    RecordBits = QStringLiteral("8");
    RecordSampleRate = QStringLiteral("48000");
    ASSERT_TRUE(frmUtama::instance()->Form_Load());
    EXPECT_EQ(MidiDeviceId, MIDI_MAPPER);
    EXPECT_NE(MidiOutHandle, 0); // the built-in synthesizer opened
    EXPECT_EQ(MidiChannel, 0);
    EXPECT_EQ(NoteVelocity, 127);
    EXPECT_EQ(BaseKey, 0);
    EXPECT_EQ(RecordBits, QStringLiteral("16"));
    EXPECT_EQ(RecordSampleRate, QStringLiteral("44100"));
    EXPECT_TRUE(LanguageName.isEmpty());
    EXPECT_TRUE(frmUtama::instance()->isVisible());
    EXPECT_EQ(frmUtama::instance()->windowTitle(), QStringLiteral("Piano"));
    EXPECT_EQ(frmUtama::instance()->size(), QSize(499, 202));
}

TEST(StartUp, HandEditedSettingsFallBackToTheDefaults)
{
    TempSettings settings;
    SetSynthAudioOutput(false);
    const ExitStandIn exit([] {});
    // Each stored text is one the load does not take: a word, a number too large, a negative
    // number, a fraction, a bit depth it does not offer, and a word for the rate. Every value
    // falls back to its default, as with an empty store.
    const struct
    {
        QString key, name, text;
    } stored[] = {
        {kKeyVolume, QStringLiteral("Channel"), QStringLiteral("sixteen")},
        {kKeyVolume, QStringLiteral("Volume"), QStringLiteral("300")},
        {kKeyInstrument, QStringLiteral("Base Key"), QStringLiteral("-2")},
        {kKeyInstrument, QStringLiteral("Index"), QStringLiteral("12.5")},
        {kKeyRecordOption, QStringLiteral("SBits"), QStringLiteral("24")},
        {kKeyRecordOption, QStringLiteral("SSample"), QStringLiteral("fast")},
    };
    for (const auto &s : stored)
        RegWriteString(s.key, s.name, s.text);
    ASSERT_TRUE(frmUtama::instance()->Form_Load());
    EXPECT_EQ(MidiChannel, 0);
    EXPECT_EQ(NoteVelocity, 127);
    EXPECT_EQ(BaseKey, 0);
    EXPECT_EQ(RecordBits, QStringLiteral("16"));
    EXPECT_EQ(RecordSampleRate, QStringLiteral("44100"));
}

TEST(StartUp, SavedSettingsTakeEffect)
{
    TempSettings settings;
    auto ports = std::make_shared<RecordingPorts>();
    SetMidiPortSource(ports);
    const ExitStandIn exit([] {});
    RegWriteString(kKeyMidiDevice, QStringLiteral("Index"), QStringLiteral("1"));
    RegWriteString(kKeyVolume, QStringLiteral("Channel"), QStringLiteral("3"));
    RegWriteString(kKeyVolume, QStringLiteral("Volume"), QStringLiteral("100"));
    RegWriteString(kKeyInstrument, QStringLiteral("Base Key"), QStringLiteral("2"));
    RegWriteString(kKeyInstrument, QStringLiteral("Index"), QStringLiteral("24"));
    ASSERT_TRUE(frmUtama::instance()->Form_Load());
    frmUtama::instance()->imgTuts_MouseDown(0, 1, 0, 0, 0);
    // At load, on channel 3, the piano sends controller 0 with value 0 (0xB3) and controller 32
    // with value 0 (0x20B3), the bank select pair. It then sends program change 24 (0x18C3, from
    // Index 24). Pressing key 0 sounds note 48 + 2 = 50 at volume 100.
    EXPECT_EQ(ports->messages(), (std::vector<std::uint32_t>{0xB3, 0x20B3, 0x18C3, NoteOnMessage(3, 50, 100)}));
}

// The sound systems' libraries are the sound module's, loaded behind the
// first frame: by the synthesizer's stream as it opens there.
TEST(StartUp, TheSoundSystemsLoadOnlyBehindTheFirstFrame)
{
    TempSettings settings;
    ErrorBoxCatcher boxes;
    const ExitStandIn exit([] {});
    SetSynthAudioOutput(true);
    SetSynthOpensInBackground(true);
    // The guard closes the device and turns background opening off even when an assertion ends the
    // test early.
    const auto restore = qScopeGuard([] {
        CloseMidiDevice();
        SetSynthOpensInBackground(false);
    });
    ASSERT_TRUE(frmUtama::instance()->Form_Load());
    // Right after the load the module is not yet present. It must appear within 10 seconds as the
    // stream opens.
    EXPECT_FALSE(SoundModuleLoaded());
    EXPECT_TRUE(QTest::qWaitFor([] { return SoundModuleLoaded(); }, 10000));
}

TEST(StartUp, ASecondInstanceEndsSilently)
{
    if (frmUtama::exists())
        GTEST_SKIP() << "an earlier test of this process holds the instance lock; ctest runs each test alone";
    TempSettings settings;
    SetSynthAudioOutput(false);
    ErrorBoxCatcher boxes;
    int exits = 0;
    const ExitStandIn exit([&] { ++exits; });

    // The running instance holds the lock.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QByteArray path = QFile::encodeName(dir + QStringLiteral("/ondavel.lock"));
    // flock locks belong to the open file, so the lock taken here through this descriptor blocks
    // the program's own attempt, even within this same process. LOCK_NB makes this call fail at
    // once, rather than wait, if the lock is already held.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);

    // The load refuses: it calls the exit exactly once, opens no MIDI device, shows no window and
    // raises no error box.
    EXPECT_FALSE(frmUtama::instance()->Form_Load());
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(MidiOutHandle, 0);
    EXPECT_FALSE(frmUtama::instance()->isVisible());
    EXPECT_TRUE(boxes.texts.isEmpty());
    ::close(fd);
}
