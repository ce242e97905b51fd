/*
 * Drives the instrument dialog through a fixture that installs a recording port source with four
 * named ports and turns the synth's audio output off. The tests open the dialog with instance and
 * set rows in its three lists. They then click Choose or Cancel and check what was stored, which
 * device is open, the MIDI words recorded and that the dialog closed and was deleted. Other cases
 * cover how saved values select rows, tool tips, dragging and keys played after a choice.
 */
#include "recordingports.h"
#include "testsupport.h"

#include "app/frmutama.h"
#include "app/kit/globals.h"
#include "midi/frminstrument.h"
#include "midi/modmidi.h"
#include "midi/synthoutput.h"
#include "settings/modregistry.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Reads every row's text in order, so a whole list can be compared to one QStringList.
QStringList Entries(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

int SelectedCount(const QListWidget *list)
{
    return static_cast<int>(list->selectedItems().size());
}

// Packs a short MIDI message the way the ports record it: status in the low byte, then the two
// data bytes; Msg(0x95, 59, 100) gives 0x643B95.
std::uint32_t Msg(int status, int data1, int data2)
{
    return static_cast<std::uint32_t>(status + data1 * 256 + data2 * 65536);
}

class InstrumentDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetSynthAudioOutput(false);
        SetMidiPortSource(ports);
    }

    // The dialog is deleted before the device is closed and the source removed, and audio output
    // is turned back on for the tests that follow.
    void TearDown() override
    {
        if (frmInstrument::exists())
            delete frmInstrument::instance();
        CloseMidiDevice();
        SetMidiPortSource(nullptr);
        SetSynthAudioOutput(true);
    }

    TempSettings settings;
    ErrorBoxCatcher errors;
    const QStringList portNames{QStringLiteral("Midi Through:Midi Through Port-0 14:0"),
                                QStringLiteral("USB Keystation 61es:USB Keystation 61es MIDI 1 20:0"),
                                QStringLiteral("Hydrogen:Hydrogen Midi-In 129:0"),
                                QStringLiteral("FLUID Synth (qsynth):Synth input port (qsynth:0) 130:0")};
    std::shared_ptr<RecordingPorts> ports = std::make_shared<RecordingPorts>(portNames);
};

TEST_F(InstrumentDialog, FirstOpeningListsEverythingAndSelectsTheDefaults)
{
    frmInstrument *dlg = frmInstrument::instance();

    ASSERT_EQ(dlg->lstInstrument->count(), 128);
    EXPECT_EQ(dlg->lstInstrument->item(3)->text(), "Honkytonk Piano");
    EXPECT_EQ(dlg->lstInstrument->item(24)->text(), "Acoustic Guitar (nylon)");
    EXPECT_EQ(dlg->lstInstrument->item(81)->text(), "Lead 2 (saw tooth)");
    EXPECT_EQ(dlg->lstInstrument->item(99)->text(), "FX 4 (atmo - sphere)");
    EXPECT_EQ(dlg->lstInstrument->item(115)->text(), "Wood block");
    EXPECT_EQ(dlg->lstInstrument->item(127)->text(), "Gunshot");
    EXPECT_EQ(Entries(dlg->lstBaseKey),
              (QStringList{"    C", "    C#", "    D", "    D#", "    E", "    F", "    F#", "    G", "    G#",
                           "    A", "    A#", "    B"}));
    // The device list starts with MIDI Mapper ahead of the ports, while MidiDeviceCount counts
    // only the four ports.
    EXPECT_EQ(Entries(dlg->lstMidi), QStringList{"MIDI Mapper"} + portNames);
    EXPECT_EQ(MidiDeviceCount, 4);

    EXPECT_EQ(dlg->lstInstrument->currentItem()->text(), "Acoustic Grand Piano");
    EXPECT_EQ(dlg->lstMidi->currentItem()->text(), "MIDI Mapper");
    EXPECT_EQ(dlg->lstBaseKey->currentItem()->text(), "    C");
    for (const QListWidget *list : {dlg->lstInstrument, dlg->lstMidi, dlg->lstBaseKey})
        EXPECT_EQ(SelectedCount(list), 1);

    EXPECT_EQ(dlg->windowTitle(), "Instrument");
    EXPECT_EQ(dlg->size(), QSize(290, 225));
    EXPECT_TRUE(dlg->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(dlg->windowModality(), Qt::ApplicationModal);
    EXPECT_FALSE(dlg->isVisible());
    // Opening looks at the devices but opens none and sends nothing.
    EXPECT_TRUE(ports->log->tried.empty());
    EXPECT_TRUE(ports->log->sent.empty());
}

TEST_F(InstrumentDialog, ChooseSavesTheDeviceAndReopensIt)
{
    MidiChannel = 2;
    frmInstrument *dlg = frmInstrument::instance();
    // Row 3 is the third port, device 2: row 0 is the mapper, so a row r stands for device r - 1,
    // while Index stores the row itself.
    dlg->lstMidi->setCurrentRow(3);
    dlg->lstInstrument->setCurrentRow(24);
    dlg->cmdChoose->click();

    EXPECT_EQ(Stored(kKeyMidiDevice, "Index"), "3");
    EXPECT_EQ(Stored(kKeyMidiDevice, "Name"), portNames[2]);
    EXPECT_EQ(MidiDeviceId, 2);
    EXPECT_EQ(ports->log->tried, std::vector<std::int32_t>{2});
    // On channel 2: bank select MSB (controller 0) and LSB (controller 32), both 0, then program
    // change 0x18, which is 24, the nylon guitar row.
    const std::vector<SentMessage> select{{2, 0xB2}, {2, 0x20B2}, {2, 0x18C2}};
    EXPECT_EQ(ports->log->sent, select);
    EXPECT_TRUE(errors.texts.isEmpty());
    EXPECT_TRUE(ClosedAndGone<frmInstrument>());

    // Back fresh, with the choice selected; Choose again changes nothing but
    // still writes, reopens the device and selects the instrument again.
    dlg = frmInstrument::instance();
    EXPECT_EQ(dlg->lstMidi->currentRow(), 3);
    EXPECT_EQ(dlg->lstInstrument->currentRow(), 24);
    // Clearing the stored name shows that the second Choose writes again although nothing changed.
    RegWriteString(kKeyInstrument, "Name", QString());
    dlg->cmdChoose->click();
    EXPECT_EQ(Stored(kKeyInstrument, "Name"), "Acoustic Guitar (nylon)");
    EXPECT_EQ(ports->log->tried, (std::vector<std::int32_t>{2, 2}));
    EXPECT_EQ(ports->log->sent.size(), 6u);
    // The second Choose repeats the same three messages after the first three.
    EXPECT_TRUE(std::equal(select.begin(), select.end(), ports->log->sent.begin() + 3));
    EXPECT_TRUE(ClosedAndGone<frmInstrument>());

    // Start-up reads the same choice.
    CloseMidiDevice();
    OpenSavedMidiDevice();
    EXPECT_EQ(MidiDeviceId, 2);
    EXPECT_EQ(ports->log->tried.back(), 2);

    // The ports come back in another order: start-up opens the chosen port
    // by its name, and the dialog shows that one chosen.
    CloseMidiDevice();
    // Index still says row 3, but the port saved by name is now first in the list, so device 0 is
    // opened.
    ports->names = {portNames[2], portNames[0], portNames[1], portNames[3]};
    OpenSavedMidiDevice();
    EXPECT_EQ(MidiDeviceId, 0);
    EXPECT_EQ(ports->log->tried.back(), 0);
    EXPECT_EQ(frmInstrument::instance()->lstMidi->currentItem()->text(), portNames[2]);
}

TEST_F(InstrumentDialog, GunshotInBSoundsOnTheNextPress)
{
    MidiChannel = 5;
    NoteVelocity = 100;
    frmInstrument *dlg = frmInstrument::instance();
    dlg->lstInstrument->setCurrentRow(127);
    dlg->lstBaseKey->setCurrentRow(11);
    dlg->lstMidi->setCurrentRow(2);
    dlg->cmdChoose->click();

    EXPECT_EQ(Stored(kKeyInstrument, "Index"), "127");
    EXPECT_EQ(Stored(kKeyInstrument, "Name"), "Gunshot");
    EXPECT_EQ(Stored(kKeyInstrument, "Base Key"), "11");
    EXPECT_EQ(BaseKey, 11);

    // Pressed on the piano itself, as the user would.
    frmUtama *piano = frmUtama::instance();
    for (std::int16_t k : {0, 7, 40}) {
        ports->log->sent.clear();
        piano->imgTuts_MouseDown(k, 1, 0, 0, 0);
        piano->imgTuts_MouseUp(k, 1, 0, 0, 0);
        // Channel 5 and velocity 100; the note is 48 plus base key 11 plus the key, so key 7 gives
        // 66; the note-off carries velocity 0, and both go to device 1, the port of row 2.
        const std::vector<SentMessage> expected{{1, Msg(0x95, 48 + 11 + k, 100)}, {1, Msg(0x85, 48 + 11 + k, 0)}};
        EXPECT_EQ(ports->log->sent, expected) << "key " << k;
    }
}

TEST_F(InstrumentDialog, ChoosingTheMapperOpensTheBuiltInSynth)
{
    if (FindSoundFont().isEmpty())
        GTEST_SKIP() << "no General MIDI SoundFont installed";
    // Something else is open first: Choose must close it.
    MidiDeviceId = 0;
    OpenCurrentMidiDevice();
    RegWriteString(kKeyMidiDevice, "Index", "1");

    frmInstrument *dlg = frmInstrument::instance();
    EXPECT_EQ(dlg->lstMidi->currentRow(), 1);
    dlg->lstMidi->setCurrentRow(0);
    dlg->lstInstrument->setCurrentRow(56); // Trumpet
    dlg->cmdChoose->click();

    EXPECT_EQ(Stored(kKeyMidiDevice, "Index"), "0");
    EXPECT_EQ(Stored(kKeyMidiDevice, "Name"), "MIDI Mapper");
    EXPECT_EQ(MidiDeviceId, MIDI_MAPPER);
    EXPECT_TRUE(errors.texts.isEmpty());
    SynthOutput *synth = OpenSynth();
    ASSERT_NE(synth, nullptr);

    // The next key sounds: the synth renders a note where it rendered silence.
    constexpr int kFrames = 4096;
    std::vector<float> left(kFrames), right(kFrames);
    // Renders one block of 4096 frames and returns the largest absolute sample of either channel.
    auto peak = [&] {
        synth->render(left.data(), right.data(), kFrames);
        float p = 0;
        for (int i = 0; i < kFrames; ++i)
            p = std::max({p, std::fabs(left[i]), std::fabs(right[i])});
        return p;
    };
    EXPECT_LT(peak(), 1e-4f);
    StartNote(12);
    float loudest = 0;
    // The loudest of four blocks is taken, so the check does not rest on the note being loud in
    // the first block alone.
    for (int i = 0; i < 4; ++i)
        loudest = std::max(loudest, peak());
    EXPECT_GT(loudest, 1e-3f);
    StopNote(12);
}

TEST_F(InstrumentDialog, AnOutputThatWillNotOpenIsReportedAndTheDialogStillCloses)
{
    // Device 1, the port behind row 2, is set to refuse opening.
    ports->refused = {1};
    frmInstrument *dlg = frmInstrument::instance();
    dlg->lstMidi->setCurrentRow(2);
    dlg->lstBaseKey->setCurrentRow(4);
    dlg->cmdChoose->click();

    // The error box shows MidiOpenErrorText for kMidiErrError, titled with the program's name.
    EXPECT_EQ(errors.texts, QStringList{MidiOpenErrorText(kMidiErrError)});
    EXPECT_EQ(errors.titles, QStringList{"Ondavel"});
    // Saved all the same, so that the next start tries it again.
    EXPECT_EQ(Stored(kKeyMidiDevice, "Index"), "2");
    EXPECT_EQ(MidiDeviceId, 1);
    EXPECT_EQ(BaseKey, 4);
    EXPECT_TRUE(ports->log->sent.empty());
    EXPECT_TRUE(ClosedAndGone<frmInstrument>());
}

TEST_F(InstrumentDialog, CancelChangesNothing)
{
    // An open device 0 before the dialog shows that Cancel leaves it open and untouched.
    MidiDeviceId = 0;
    OpenCurrentMidiDevice();
    frmInstrument *dlg = frmInstrument::instance();
    dlg->lstMidi->setCurrentRow(4);
    dlg->lstInstrument->setCurrentRow(40);
    dlg->lstBaseKey->setCurrentRow(7);
    dlg->cmdCancel->click();

    EXPECT_TRUE(ClosedAndGone<frmInstrument>());
    for (const char *name : {"Index", "Name"})
        EXPECT_TRUE(Stored(kKeyMidiDevice, name).isEmpty()) << name;
    for (const char *name : {"Index", "Name", "Base Key"})
        EXPECT_TRUE(Stored(kKeyInstrument, name).isEmpty()) << name;
    EXPECT_EQ(BaseKey, 0);
    EXPECT_EQ(MidiDeviceId, 0);
    // The only open recorded is the one made before the dialog.
    EXPECT_EQ(ports->log->tried, std::vector<std::int32_t>{0});
    EXPECT_TRUE(ports->log->sent.empty());

    // The device that was open still plays.
    StartNote(0);
    ASSERT_EQ(ports->log->sent.size(), 1u);
    EXPECT_EQ(ports->log->sent.front().device, 0);
}

TEST_F(InstrumentDialog, SavedChoicesThatFitNoEntrySelectTheFirst)
{
    struct Case
    {
        const char *midi, *instrument, *baseKey;
        int midiRow, instrumentRow, baseKeyRow;
    };
    // Saved values that are whole numbers in range select their row, even with spaces around them
    // or a .0 tail; out-of-range, negative, fractional or non-numeric values fall back to row 0.
    // The midi list has five rows and the base key list twelve, so 9 and 12 are past the end.
    const Case cases[] = {
        {"3", "127", "11", 3, 127, 11},
        {" 2 ", "5.0", "4", 2, 5, 4},
        {"9", "128", "12", 0, 0, 0},  // a device unplugged since; beyond the lists
        {"-1", "-5", "-1", 0, 0, 0},
        {"abc", "Gunshot", "B", 0, 0, 0},
        {"1.5", "5.5", "4.0", 0, 0, 4},
        {"1e9", "nan", "inf", 0, 0, 0},
        {"", "", "", 0, 0, 0},
    };
    for (const Case &c : cases) {
        RegWriteString(kKeyMidiDevice, "Index", c.midi);
        RegWriteString(kKeyInstrument, "Index", c.instrument);
        RegWriteString(kKeyInstrument, "Base Key", c.baseKey);
        frmInstrument *dlg = frmInstrument::instance();
        EXPECT_EQ(dlg->lstMidi->currentRow(), c.midiRow) << c.midi;
        EXPECT_EQ(dlg->lstInstrument->currentRow(), c.instrumentRow) << c.instrument;
        EXPECT_EQ(dlg->lstBaseKey->currentRow(), c.baseKeyRow) << c.baseKey;
        for (const QListWidget *list : {dlg->lstInstrument, dlg->lstMidi, dlg->lstBaseKey})
            EXPECT_EQ(SelectedCount(list), 1);
        dlg->cmdCancel->click();
        EXPECT_TRUE(ClosedAndGone<frmInstrument>());
    }
}

TEST_F(InstrumentDialog, ToolTipsNameTheSelectedEntryNotTheOneUnderThePointer)
{
    frmInstrument *dlg = frmInstrument::instance();
    dlg->lstInstrument->setCurrentRow(40);
    dlg->lstMidi->setCurrentRow(2);
    dlg->lstBaseKey->setCurrentRow(10);
    for (QListWidget *list : {dlg->lstInstrument, dlg->lstMidi, dlg->lstBaseKey}) {
        // The pointer rests on row 0 of each list while other rows are selected, so a tool tip
        // taken from the hovered row would differ.
        const QPointF over(5, 3); // the first entry's line
        QMouseEvent move(QEvent::MouseMove, over, list->viewport()->mapToGlobal(over), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &move);
    }
    EXPECT_EQ(dlg->lstInstrument->toolTip(), "Violin");
    EXPECT_EQ(dlg->lstMidi->toolTip(), portNames[1]);
    // Base key tool tips drop the leading spaces of the list entries.
    EXPECT_EQ(dlg->lstBaseKey->toolTip(), "A#");
}

TEST_F(InstrumentDialog, DragsByItsSurfaceButNotByItsLists)
{
    frmInstrument *dlg = frmInstrument::instance();
    auto pressAt = [&](QPoint at) { return PressDrags(dlg, at, Qt::RightButton); };
    EXPECT_TRUE(pressAt(QPoint(100, 210)));
    EXPECT_TRUE(pressAt(QPoint(124, 100))); // between two lists
    EXPECT_FALSE(Dragging);
    // A press that reaches the surface from a list (which would refuse it) is no drag.
    EXPECT_FALSE(pressAt(dlg->lstMidi->geometry().center()));
}

} // namespace
