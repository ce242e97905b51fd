// What a MIDI keyboard plays: the engine's player messages (a velocity of
// its own, notes beyond the keys, controllers, the pedal, panic) on a
// collecting port, and the routing of a source's messages into the keys.

#include "app/kit/globals.h"
#include "common/recordingports.h"
#include "common/testsupport.h"
#include "input/midiinput.h"
#include "input/midisources.h"
#include "midi/modmidi.h"
#include "playedkeys.h"

#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using Messages = std::vector<std::uint32_t>;
using Bytes = std::vector<unsigned char>;

class PlayerMessages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OpenFirstRecordingPort(ports);
        ASSERT_EQ(MidiResult, 0);
        ports->log->sent.clear();
    }
    void TearDown() override
    {
        AllNotesOff();
        CloseMidiDevice();
        SetMidiPortSource(nullptr);
    }

    TempSettings settings;
    ErrorBoxCatcher errors;
    std::shared_ptr<RecordingPorts> ports = std::make_shared<RecordingPorts>();
};

TEST_F(PlayerMessages, NotesOfTheirOwnVelocityAndBeyondTheKeysAreOwedTheirNoteOffs)
{
    MidiChannel = 2;
    StartNoteAtVelocity(5, 40);
    StartMidiNote(30, 90);  // below the keys
    StartMidiNote(100, 1);  // above
    MidiChannel = 4;        // the note-offs go where the notes went
    StopNote(5);
    StopMidiNote(30);
    StopMidiNote(30);       // owed once only
    EXPECT_EQ(ports->messages(), (Messages{NoteOnMessage(2, 53, 40), NoteOnMessage(2, 30, 90), NoteOnMessage(2, 100, 1),
                                           NoteOffMessage(2, 53), NoteOffMessage(2, 30)}));
    // The one still sounding is ended as the output closes, with the pedal.
    ports->log->sent.clear();
    SetSustain(true);
    CloseMidiDevice();
    EXPECT_EQ(ports->messages(), (Messages{0x7F40B4, NoteOffMessage(2, 100), 0x40B4}));
}

TEST_F(PlayerMessages, ControllersBendAndPressurePassOnToTheCurrentChannel)
{
    MidiChannel = 9;
    SendControlChange(1, 64);
    SendControlChange(64, 127);
    SendPitchBend(0x2000);
    SendPitchBend(16383);
    SendPressure(0xD0, 77, 0);
    SendPressure(0xA0, 60, 33);
    // Out of range: not sent.
    SendControlChange(128, 0);
    SendPitchBend(16384);
    SendPressure(0x90, 60, 33);
    StartMidiNote(128, 10);
    StartNoteAtVelocity(0, 128);
    EXPECT_EQ(ports->messages(),
              (Messages{0x4001B9, 0x7F40B9, 0x4000E9, 0x7F7FE9, 0x4DD9, 0x213CA9}));
}

TEST_F(PlayerMessages, PanicSilencesEveryChannelAndForgetsTheOwedNoteOffs)
{
    StartNote(0);
    StartMidiNote(20, 100);
    SetSustain(true);
    ports->log->sent.clear();
    AllNotesOff();
    EXPECT_EQ(ports->messages().size(), 48u);
    EXPECT_FALSE(SustainDown());
    ports->log->sent.clear();
    StopMidiNote(20);
    CloseMidiDevice();
    EXPECT_TRUE(ports->messages().empty());
}

class Routing : public PlayerMessages
{
protected:
    PlayedKeys keys;
    MidiRouter router;
};

TEST_F(Routing, NotesOnTheKeysPressThemAndOthersOnlySound)
{
    BaseKey = 2;
    router.play(1, {0x93, 50, 99});  // key 0 at the base key, from channel 4
    router.play(1, {0x90, 90, 64});  // key 40
    router.play(1, {0x90, 91, 64});  // beyond
    router.play(1, {0x90, 49, 64});  // below
    BaseKey = 0;                     // ends what each note-on started
    router.play(1, {0x80, 50, 0});
    router.play(1, {0x90, 90, 0});   // a note-on of velocity 0 is a note-off
    router.play(1, {0x80, 91, 64});
    router.play(1, {0x80, 49, 64});
    router.play(1, {0x80, 49, 64});  // nothing held
    EXPECT_EQ(keys.played, (std::vector<PlayedKey>{Down(0, 99), Down(40, 64), Up(0), Up(40)}));
    EXPECT_EQ(ports->messages(),
              (Messages{NoteOnMessage(0, 91, 64), NoteOnMessage(0, 49, 64), NoteOffMessage(0, 91), NoteOffMessage(0, 49)}));
}

TEST_F(Routing, ASourceThatGoesEndsItsOwnNotesOnly)
{
    router.play(1, {0x90, 60, 100});
    router.play(1, {0x90, 60, 100});  // twice, held twice
    router.play(1, {0x90, 20, 100});
    router.play(2, {0x90, 62, 100});
    router.endNotesOf(1);
    EXPECT_FALSE(router.holds(1));
    EXPECT_TRUE(router.holds(2));
    EXPECT_EQ(keys.played, (std::vector<PlayedKey>{Down(12, 100), Down(12, 100), Down(14, 100), Up(12), Up(12)}));
    EXPECT_EQ(ports->messages(), (Messages{NoteOnMessage(0, 20, 100), NoteOffMessage(0, 20)}));
}

TEST_F(Routing, ControllersPassAndProgramChangesDoNot)
{
    MidiChannel = 1;
    router.play(3, {0xB5, 64, 127});
    router.play(3, {0xE0, 0, 64});
    router.play(3, {0xC0, 5});
    router.play(3, {0xD0, 90});
    router.play(3, {0xB0});  // cut short
    EXPECT_EQ(ports->messages(), (Messages{0x7F40B1, 0x4000E1, 0x5AD1}));
    EXPECT_TRUE(keys.played.empty());
}

// The sequencer path needs the kernel's sequencer device, which containers
// and CI machines often lack.
TEST(MidiSources, AlsaSequencerListsNoneOfOurOwnPorts)
{
    if (::access("/dev/snd/seq", R_OK | W_OK) != 0)
        GTEST_SKIP() << "no ALSA sequencer here (/dev/snd/seq is missing or not ours)";
    TempSettings settings;
    ErrorBoxCatcher errors;
    SetMidiPortSource(nullptr);
    // An output of ours on the sequencer: its port is readable, so a listing
    // by name alone would offer it as an input, and what we play would come
    // back. The kernel's Midi Through is always there to open.
    const QStringList outputs = MidiOutputNames();
    int through = -1;
    for (int i = 0; i < outputs.size() && through < 0; ++i) {
        if (outputs[i].startsWith(QStringLiteral("Midi Through")))
            through = i;
    }
    if (through < 0)
        GTEST_SKIP() << "the sequencer has no Midi Through port to open";
    MidiDeviceId = through;
    OpenCurrentMidiDevice();
    ASSERT_EQ(MidiResult, 0);
    MidiSourceList list;
    bool throughListed = false;
    for (const MidiSource &s : list.list()) {
        EXPECT_FALSE(s.name.startsWith(QStringLiteral("Ondavel:"))) << s.name.toStdString();
        if (s.name.startsWith(QStringLiteral("Midi Through:"))) {
            throughListed = true;
            EXPECT_TRUE(s.echoes); // chosen by name only, never by "All inputs"
        }
    }
    EXPECT_TRUE(throughListed);
    CloseMidiDevice();
}

} // namespace
