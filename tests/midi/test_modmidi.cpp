#include "app/kit/globals.h"
#include "common/recordingports.h"
#include "common/testsupport.h"
#include "midi/fluidapi.h"
#include "midi/gmnames.h"
#include "midi/midisink.h"
#include "midi/modmidi.h"
#include "settings/modregistry.h"

#include <QSet>

#include <gtest/gtest.h>

#include <climits>

namespace {

using Messages = std::vector<std::uint32_t>;

class MidiEngine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetSynthAudioOutput(false);
        SetMidiPortSource(ports);
    }

    void TearDown() override
    {
        CloseMidiDevice();
        SetMidiPortSource(nullptr);
        SetSoundFontOverride(QString());
        SetFluidLibraryOverride({});
    }

    void openPort(std::int32_t device)
    {
        MidiDeviceId = device;
        OpenCurrentMidiDevice();
        ASSERT_EQ(MidiResult, 0);
        ports->log->sent.clear();
    }

    TempSettings settings;
    ErrorBoxCatcher errors;
    std::shared_ptr<RecordingPorts> ports =
        std::make_shared<RecordingPorts>(QStringList{QStringLiteral("Port A"), QStringLiteral("Port B")});
};

struct NoteCase
{
    std::int16_t key, baseKey, channel, velocity;
    std::uint32_t noteOn, noteOff;
};

TEST_F(MidiEngine, NoteMessagesArePackedAsTheTableSays)
{
    const NoteCase cases[] = {
        {0, 0, 0, 127, 0x7F3090, 0x3080},
        {40, 11, 15, 127, 0x7F639F, 0x638F},
        {9, 0, 0, 100, 0x643990, 0x3980},
        {12, 5, 3, 0, 0x004193, 0x4183}, // velocity 0 still goes out as a note-on
    };
    openPort(0);
    for (const NoteCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " base " << c.baseKey << " channel " << c.channel);
        BaseKey = c.baseKey;
        MidiChannel = c.channel;
        NoteVelocity = c.velocity;
        ports->log->sent.clear();
        StartNote(c.key);
        EXPECT_EQ(LastMidiMessage, c.noteOn);
        StopNote(c.key);
        EXPECT_EQ(LastMidiMessage, c.noteOff);
        EXPECT_EQ(ports->sentTo(0), (Messages{c.noteOn, c.noteOff}));
    }
}

TEST_F(MidiEngine, NoKeySendsNothingAndKeepsTheLastMessage)
{
    openPort(0);
    StartNote(4);
    ports->log->sent.clear();
    const std::uint32_t last = LastMidiMessage;
    StartNote(-1);
    StopNote(-1);
    EXPECT_EQ(LastMidiMessage, last);
    EXPECT_TRUE(ports->log->sent.empty());
}

TEST_F(MidiEngine, SelectInstrumentSendsBankSelectThenProgramChange)
{
    openPort(1);
    const std::uint32_t last = LastMidiMessage;
    SelectInstrument(2, 24);
    EXPECT_EQ(ports->sentTo(1), (Messages{0xB2, 0x20B2, 0x18C2}));
    EXPECT_EQ(LastMidiMessage, last);
}

TEST_F(MidiEngine, ValuesNoMessageCanCarryAreNotSent)
{
    openPort(0);
    MidiChannel = 16;
    StartNote(0);
    MidiChannel = 0;
    BaseKey = 100;
    StartNote(0);
    StopNote(0);
    SelectInstrument(0, 200);
    EXPECT_EQ(ports->sentTo(0), (Messages{0xB0, 0x20B0}));
}

TEST_F(MidiEngine, WireBytesOfEachMessageKind)
{
    using Bytes = std::vector<unsigned char>;
    const std::pair<std::uint32_t, Bytes> cases[] = {
        {0x7F3090, {0x90, 0x30, 0x7F}},
        {0x3080, {0x80, 0x30, 0x00}},
        {0xB2, {0xB2, 0x00, 0x00}},
        {0x20B2, {0xB2, 0x20, 0x00}},
        {0x18C2, {0xC2, 0x18}}, // a program change is two bytes on the wire
        {0x30, {}},             // no status byte
        {0xF8, {}},             // not a channel message
        {0x8090, {}},           // a data byte above 127
    };
    for (const auto &[message, bytes] : cases)
        EXPECT_EQ(MidiMessageBytes(message), bytes) << std::hex << message;
}

TEST_F(MidiEngine, AReleaseEndsTheNoteItsPressStarted)
{
    openPort(0);
    StartNote(5); // note 53 on channel 0
    BaseKey = 3;
    MidiChannel = 2;
    StopNote(5);
    EXPECT_EQ(LastMidiMessage, 0x3580u);
    // Nothing is remembered any more: a second release (playback's own, after
    // a hand's press and release of the key it holds) uses the current values.
    StopNote(5);
    EXPECT_EQ(LastMidiMessage, 0x3882u);
    EXPECT_EQ(ports->sentTo(0), (Messages{0x7F3590, 0x3580, 0x3882}));
}

TEST_F(MidiEngine, KeyHeldTwiceIsReleasedTwice)
{
    openPort(0);
    StartNote(7); // playback's press
    StartNote(7); // the hand's press of the same key
    StopNote(7);
    StopNote(7);
    EXPECT_EQ(ports->sentTo(0), (Messages{0x7F3790, 0x7F3790, 0x3780, 0x3780}));
}

TEST_F(MidiEngine, ClosingEndsTheNotesStillSounding)
{
    openPort(0);
    StartNote(1);
    StartNote(2);
    StopNote(1);
    MidiChannel = 4; // the close ends what was started, on its own channel
    CloseMidiDevice();
    EXPECT_EQ(MidiResult, 0);
    EXPECT_EQ(MidiOutHandle, 0);
    EXPECT_EQ(ports->sentTo(0), (Messages{0x7F3190, 0x7F3290, 0x3180, 0x3280}));
    EXPECT_EQ(ports->log->closed, (std::vector<std::int32_t>{0}));
}

TEST_F(MidiEngine, ReopeningEndsTheOldDevicesNotesFirst)
{
    openPort(0);
    StartNote(3);
    MidiDeviceId = 1;
    OpenCurrentMidiDevice();
    EXPECT_EQ(MidiResult, 0);
    EXPECT_EQ(ports->sentTo(0), (Messages{0x7F3390, 0x3380}));
    EXPECT_EQ(ports->log->closed, (std::vector<std::int32_t>{0}));
    // The release after the switch is a plain one on the new device.
    StopNote(3);
    EXPECT_EQ(ports->sentTo(1), (Messages{0x3380}));
}

TEST_F(MidiEngine, ReopeningTheOpenDeviceClosesItFirst)
{
    openPort(1);
    const std::int32_t first = MidiOutHandle;
    OpenCurrentMidiDevice();
    EXPECT_EQ(MidiResult, 0);
    EXPECT_NE(MidiOutHandle, 0);
    EXPECT_NE(MidiOutHandle, first);
    EXPECT_EQ(ports->log->opened, (std::vector<std::int32_t>{1, 1}));
    EXPECT_EQ(ports->log->closed, (std::vector<std::int32_t>{1}));
}

TEST_F(MidiEngine, ClosingNothingFailsQuietly)
{
    CloseMidiDevice();
    EXPECT_EQ(MidiResult, kMidiErrInvalidHandle);
    EXPECT_EQ(CloseMidiHandle(0), kMidiErrInvalidHandle);
    openPort(0);
    EXPECT_EQ(CloseMidiHandle(MidiOutHandle + 1), kMidiErrInvalidHandle);
    EXPECT_TRUE(errors.texts.isEmpty());
    // The open device is untouched by the stray close.
    StartNote(0);
    EXPECT_EQ(ports->sentTo(0), (Messages{0x7F3090}));
}

struct OpenFailure
{
    const char *what;
    std::int32_t deviceId;
    std::int32_t failWith;
    const char *soundFont;
    const char *fluidLibrary;
    std::int32_t rc;
};

TEST_F(MidiEngine, FailedOpenShowsTheMessageAndLeavesNothingOpen)
{
    const OpenFailure cases[] = {
        {"no such port", 2, 0, "", "", kMidiErrBadDeviceId},
        {"below the mapper", -2, 0, "", "", kMidiErrBadDeviceId},
        {"port refuses", 0, kMidiErrError, "", "", kMidiErrError},
        {"no SoundFont", MIDI_MAPPER, 0, "/nonexistent/none.sf2", "", kMidiErrNoDevice},
        {"FluidSynth not installed", MIDI_MAPPER, 0, "", "libondavel-test-no-fluidsynth.so.3", kMidiErrNoMem},
    };
    for (const OpenFailure &c : cases) {
        SCOPED_TRACE(c.what);
        openPort(0);
        errors.texts.clear();
        errors.titles.clear();
        errors.returns.clear();
        ports->failWith = c.failWith;
        SetSoundFontOverride(QString::fromUtf8(c.soundFont));
        SetFluidLibraryOverride(c.fluidLibrary);
        MidiDeviceId = c.deviceId;
        OpenCurrentMidiDevice();
        EXPECT_EQ(MidiResult, c.rc);
        EXPECT_EQ(MidiOutHandle, 0);
        const QString text = QStringLiteral("Couldn't Open Current Midi Device (rc = %1)\r\nSelect Another Midi Device !!!").arg(c.rc);
        EXPECT_EQ(errors.texts, QStringList{text});
        EXPECT_EQ(errors.titles, QStringList{QStringLiteral("Ondavel")});
        // The program goes on only once the box is closed.
        EXPECT_EQ(errors.returns, std::vector<BoxReturn>{BoxReturn::AfterOk});
        // The keys still work; they sound nothing.
        const auto sentBefore = ports->log->sent.size();
        StartNote(0);
        StopNote(0);
        EXPECT_EQ(ports->log->sent.size(), sentBefore);
        EXPECT_EQ(LastMidiMessage, 0x3080u);
        ports->failWith = 0;
        SetSoundFontOverride(QString());
        SetFluidLibraryOverride({});
    }
}

struct SavedIndex
{
    const char *text;
    bool stored;
    std::int32_t deviceId;
    std::int32_t rc;
};

TEST_F(MidiEngine, SavedIndexChoosesTheDevice)
{
    const SavedIndex cases[] = {
        {"", false, MIDI_MAPPER, 0}, {"", true, MIDI_MAPPER, 0},     {"0", true, MIDI_MAPPER, 0},
        {"1", true, 0, 0},           {"2", true, 1, 0},              {"3", true, 2, kMidiErrBadDeviceId},
        {"abc", true, MIDI_MAPPER, 0}, {"-4", true, MIDI_MAPPER, 0},
        // Read as the Instrument dialog reads it, so both mean the same device.
        {" 2.0 ", true, 1, 0},         {"1.5", true, MIDI_MAPPER, 0},
    };
    for (const SavedIndex &c : cases) {
        SCOPED_TRACE(testing::Message() << "Index \"" << c.text << "\"");
        errors.texts.clear();
        if (c.stored)
            RegWriteString(kKeyMidiDevice, QStringLiteral("Index"), QString::fromUtf8(c.text));
        else
            RegDeleteNamedValue(kKeyMidiDevice, QStringLiteral("Index"));
        OpenSavedMidiDevice();
        EXPECT_EQ(MidiDeviceId, c.deviceId);
        EXPECT_EQ(MidiResult, c.rc);
        EXPECT_EQ(errors.texts.size(), c.rc == 0 ? 0 : 1);
        if (c.rc == 0 && c.deviceId == MIDI_MAPPER) {
            EXPECT_NE(OpenSynth(), nullptr);
        }
        if (c.rc == 0 && c.deviceId >= 0) {
            EXPECT_EQ(ports->log->opened.back(), c.deviceId);
            EXPECT_EQ(OpenSynth(), nullptr);
        }
    }
}

// The ports came back in another order since the device was saved: the
// saved name finds the port, wherever it is now. The position still counts
// when its port has the saved name, when no port has it, and when no name is
// saved.
TEST_F(MidiEngine, TheSavedNameFindsAPortThatMoved)
{
    struct Case
    {
        QStringList ports;
        const char *index;
        const char *name; // nullptr: none saved
        std::int32_t deviceId;
    };
    const QString a = QStringLiteral("Port A");
    const QString b = QStringLiteral("Port B");
    const QString c = QStringLiteral("Port C");
    const Case cases[] = {
        {{b, a}, "2", "Port B", 0},       // moved forward
        {{c, a, b}, "1", "Port B", 2},    // moved back
        {{a, b}, "2", "Port B", 1},       // where it was
        {{a, c}, "2", "Port B", 1},       // gone: the position, as before
        {{a, b}, "2", nullptr, 1},        // no name saved
        {{c}, "3", "Port A", 2},          // gone, and the position too: the open fails
        {{a, b}, "0", "MIDI Mapper", MIDI_MAPPER},
        {{b, b}, "1", "Port B", 0},       // the first of two of that name
        {{a, {}}, "2", "MIDI Out 2", 1},  // a port without a name is named by its place
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.ports.join(',').toStdString() << " Index " << k.index << " Name "
                                        << (k.name ? k.name : "none"));
        ports->names = k.ports;
        RegWriteString(kKeyMidiDevice, QStringLiteral("Index"), QString::fromLatin1(k.index));
        if (k.name)
            RegWriteString(kKeyMidiDevice, QStringLiteral("Name"), QString::fromLatin1(k.name));
        else
            RegDeleteNamedValue(kKeyMidiDevice, QStringLiteral("Name"));
        OpenSavedMidiDevice();
        EXPECT_EQ(MidiDeviceId, k.deviceId);
        if (MidiResult == kMidiOk && k.deviceId >= 0) {
            EXPECT_EQ(ports->log->opened.back(), k.deviceId);
        }
        // The position stored stays as the user chose it.
        EXPECT_EQ(Stored(kKeyMidiDevice, QStringLiteral("Index")), QString::fromLatin1(k.index));
    }
}

TEST_F(MidiEngine, OutputNamesComeFromThePortSource)
{
    EXPECT_EQ(MidiOutputNames(), (QStringList{QStringLiteral("Port A"), QStringLiteral("Port B")}));
}

} // namespace

TEST(GeneralMidiNames, EveryProgramHasANameOfItsOwnAndNothingOutside)
{
    QSet<QString> names;
    for (int program = 0; program < kGeneralMidiProgramCount; ++program) {
        const QString name = GeneralMidiName(program);
        EXPECT_FALSE(name.trimmed().isEmpty()) << program;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 128);
    EXPECT_EQ(GeneralMidiName(0), "Acoustic Grand Piano");
    EXPECT_EQ(GeneralMidiName(56), "Trumpet");
    EXPECT_EQ(GeneralMidiName(127), "Gunshot");
    for (int program : {-1, 128, INT_MIN, INT_MAX})
        EXPECT_TRUE(GeneralMidiName(program).isEmpty()) << program;
}
