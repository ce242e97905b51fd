/*
 * Drives the volume dialog with one recording port standing open throughout, so any MIDI it sent
 * would be logged. Each test opens the dialog with instance and moves its channel and volume bars
 * with the plus and minus buttons or by value. It then clicks OK or Cancel and checks the stored
 * Channel and Volume, the MidiChannel and NoteVelocity globals and the notes that follow. Other
 * cases cover bounds, hand-edited values, placement, painting and dragging.
 */
#include "recordingports.h"
#include "testsupport.h"

#include "app/frmutama.h"
#include "app/kit/globals.h"
#include "midi/frminstrument.h"
#include "midi/frmvolume.h"
#include "midi/modmidi.h"
#include "settings/modregistry.h"

#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// An external port stands open throughout, so that anything the dialog sent
// would show.
class VolumeDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetMidiPortSource(ports);
        // Device 0 is opened before each test; TearDown deletes any dialog before closing it.
        MidiDeviceId = 0;
        OpenCurrentMidiDevice();
    }

    void TearDown() override
    {
        if (frmVolume::exists())
            delete frmVolume::instance();
        CloseMidiDevice();
        SetMidiPortSource(nullptr);
    }

    TempSettings settings;
    std::shared_ptr<RecordingPorts> ports = std::make_shared<RecordingPorts>(QStringList{QStringLiteral("Test Synth")});
};

TEST_F(VolumeDialog, FirstOpeningShowsChannelOneAtFullVolume)
{
    MidiChannel = 7;
    NoteVelocity = 20;
    frmVolume *dlg = frmVolume::instance();

    // With an empty store, loading puts channel 0 and velocity 127 into effect, overwriting the 7
    // and 20 set above; the channel label shows the channel plus one.
    EXPECT_EQ(dlg->PBChannel->value(), 0);
    EXPECT_EQ(dlg->PBVolume->value(), 127);
    EXPECT_EQ(dlg->lblStatus[0]->text(), "1");
    EXPECT_EQ(dlg->lblStatus[2]->text(), "127");
    EXPECT_EQ(MidiChannel, 0);
    EXPECT_EQ(NoteVelocity, 127);

    // These control arrays use indexes 0 and 2 only; index 1 is left null.
    EXPECT_EQ(dlg->lblStatus[1], nullptr);
    EXPECT_EQ(dlg->cmdPlus[1], nullptr);
    EXPECT_EQ(dlg->cmdMin[1], nullptr);
    EXPECT_EQ(dlg->lblOption[1], nullptr);
    EXPECT_EQ(dlg->lblOption[0]->text(), "Channel  :");
    EXPECT_EQ(dlg->lblOption[2]->text(), "Volume   :");
    EXPECT_EQ(dlg->windowTitle(), "Volume Control");
    EXPECT_EQ(dlg->size(), QSize(216, 144));
    EXPECT_TRUE(dlg->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(dlg->windowModality(), Qt::ApplicationModal);
}

TEST_F(VolumeDialog, BarsStopAtTheirEnds)
{
    struct Case
    {
        int row;
        bool plus;
        int start, presses, end;
        const char *label;
    };
    // The channel bar runs 0 to 15 and the volume bar 0 to 127, and presses past an end change
    // nothing: from 13, five plus presses stop at 15, labelled 16.
    const Case cases[] = {
        {0, true, 13, 5, 15, "16"},
        {0, false, 2, 5, 0, "1"},
        {2, true, 125, 4, 127, "127"},
        {2, false, 1, 3, 0, "0"},
        {0, true, 8, 1, 9, "10"},
    };
    frmVolume *dlg = frmVolume::instance();
    for (const Case &c : cases) {
        const auto i = static_cast<std::size_t>(c.row);
        QProgressBar *bar = c.row == 0 ? dlg->PBChannel : dlg->PBVolume;
        bar->setValue(c.start);
        for (int n = 0; n < c.presses; ++n)
            (c.plus ? dlg->cmdPlus[i] : dlg->cmdMin[i])->click();
        EXPECT_EQ(bar->value(), c.end) << c.row << (c.plus ? " +" : " -") << " from " << c.start;
        EXPECT_EQ(dlg->lblStatus[i]->text(), c.label);
    }
}

TEST_F(VolumeDialog, OkSavesAndTheNextNoteGoesOutOnTheNewChannel)
{
    frmVolume *dlg = frmVolume::instance();
    // Three plus presses take channel 0 to 3, and 27 minus presses take volume 127 to 100.
    for (int n = 0; n < 3; ++n)
        dlg->cmdPlus[0]->click();
    for (int n = 0; n < 27; ++n)
        dlg->cmdMin[2]->click();
    EXPECT_EQ(dlg->lblStatus[0]->text(), "4");
    dlg->cmdOk->click();

    EXPECT_EQ(Stored(kKeyVolume, "Channel"), "3");
    EXPECT_EQ(Stored(kKeyVolume, "Volume"), "100");
    EXPECT_EQ(MidiChannel, 3);
    EXPECT_EQ(NoteVelocity, 100);
    EXPECT_TRUE(ClosedAndGone<frmVolume>());
    // No program change follows a change of channel: nothing was sent at all.
    EXPECT_TRUE(ports->log->sent.empty());

    frmUtama::instance()->imgTuts_MouseDown(0, 1, 0, 0, 0);
    ASSERT_EQ(ports->log->sent.size(), 1u);
    // Note-on on channel 3 for note 48, key 0 with no base key, at velocity 100.
    EXPECT_EQ(ports->log->sent.front().message, 0x93u + 48 * 256 + 100 * 65536);
    frmUtama::instance()->imgTuts_MouseUp(0, 1, 0, 0, 0);

    // And the next opening shows the saved values.
    dlg = frmVolume::instance();
    EXPECT_EQ(dlg->PBChannel->value(), 3);
    EXPECT_EQ(dlg->PBVolume->value(), 100);
}

TEST_F(VolumeDialog, VelocityZeroIsSavedAndSent)
{
    frmVolume *dlg = frmVolume::instance();
    dlg->PBVolume->setValue(1);
    dlg->cmdMin[2]->click();
    dlg->cmdOk->click();
    EXPECT_EQ(Stored(kKeyVolume, "Volume"), "0");
    StartNote(5);
    ASSERT_EQ(ports->log->sent.size(), 1u);
    // From 1 a minus press gives 0, and the note-on still goes out with its velocity byte 0: note
    // 53 is 48 plus key 5, on channel 0.
    EXPECT_EQ(ports->log->sent.front().message, 0x90u + 53 * 256);
}

TEST_F(VolumeDialog, LoadPutsTheSavedValuesIntoEffectAndCancelKeepsThem)
{
    RegWriteString(kKeyVolume, "Channel", "9");
    RegWriteString(kKeyVolume, "Volume", "64");
    frmVolume *dlg = frmVolume::instance();
    // Opening the dialog already puts the stored 9 and 64 into the globals, before OK or Cancel.
    EXPECT_EQ(MidiChannel, 9);
    EXPECT_EQ(NoteVelocity, 64);
    EXPECT_EQ(dlg->lblStatus[0]->text(), "10");

    for (int n = 0; n < 4; ++n) {
        dlg->cmdPlus[0]->click();
        dlg->cmdPlus[2]->click();
    }
    dlg->cmdCancel->click();
    EXPECT_TRUE(ClosedAndGone<frmVolume>());
    EXPECT_EQ(Stored(kKeyVolume, "Channel"), "9");
    EXPECT_EQ(Stored(kKeyVolume, "Volume"), "64");
    EXPECT_EQ(MidiChannel, 9);
    EXPECT_EQ(NoteVelocity, 64);
    EXPECT_TRUE(ports->log->sent.empty());
}

TEST_F(VolumeDialog, CancelOnAnEmptyStoreWritesNothing)
{
    frmVolume *dlg = frmVolume::instance();
    dlg->cmdPlus[0]->click();
    dlg->cmdCancel->click();
    EXPECT_TRUE(ClosedAndGone<frmVolume>());
    EXPECT_TRUE(Stored(kKeyVolume, "Channel").isEmpty());
    EXPECT_TRUE(Stored(kKeyVolume, "Volume").isEmpty());
    // Channel 0 here is the default the load put into effect, not the result of the plus press.
    EXPECT_EQ(MidiChannel, 0);
}

TEST_F(VolumeDialog, HandEditedValuesOutsideTheBarsGiveTheDefaults)
{
    struct Case
    {
        const char *channel, *volume;
        int channelValue, volumeValue;
    };
    // As start-up reads them, so that OK on an untouched dialog changes nothing.
    const Case cases[] = {
        {"20", "200", 0, 127},
        {"-3", "-1", 0, 127},
        {" 7 ", "99.0", 7, 99},
        {"32768", "1e9", 0, 127},
        {"abc", "loud", 0, 127}, // not numbers
        {"3.5", "64.5", 0, 127}, // nor are fractions
        {"", "", 0, 127},
    };
    // A channel must be a whole number from 0 to 15 and a volume from 0 to 127, with spaces and a
    // .0 tail allowed; anything else gives 0 and 127, and those defaults also reach the globals.
    for (const Case &c : cases) {
        RegWriteString(kKeyVolume, "Channel", c.channel);
        RegWriteString(kKeyVolume, "Volume", c.volume);
        frmVolume *dlg = frmVolume::instance();
        EXPECT_EQ(dlg->PBChannel->value(), c.channelValue) << c.channel;
        EXPECT_EQ(dlg->PBVolume->value(), c.volumeValue) << c.volume;
        EXPECT_EQ(MidiChannel, c.channelValue) << c.channel;
        EXPECT_EQ(NoteVelocity, c.volumeValue) << c.volume;
        dlg->cmdCancel->click();
        EXPECT_TRUE(ClosedAndGone<frmVolume>());
    }
}

TEST_F(VolumeDialog, ShowsCentredOverItsOwner)
{
    QWidget owner(nullptr, Qt::Window | Qt::FramelessWindowHint);
    // An odd width and height cannot be centred to the pixel, so a distance of 1 is allowed.
    owner.setGeometry(100, 120, 499, 202);
    owner.show();
    frmVolume *dlg = frmVolume::instance();
    dlg->setParent(&owner, dlg->windowFlags());
    dlg->show();
    EXPECT_LE((dlg->geometry().center() - owner.geometry().center()).manhattanLength(), 1);
    delete dlg;
}

// Every opening creates the dialog afresh; its panel is the same picture each
// time, and not the one of the other dialog painted in between.
TEST_F(VolumeDialog, EveryOpeningShowsTheSamePanel)
{
    const QImage first = frmVolume::instance()->grab().toImage();
    frmVolume::instance()->cmdCancel->click();
    ASSERT_TRUE(ClosedAndGone<frmVolume>());
    // The instrument dialog is grabbed and deleted between the two volume grabs, so a panel left
    // over from its painting would show as a difference.
    const QImage instrument = frmInstrument::instance()->grab().toImage();
    delete frmInstrument::instance();

    const QImage again = frmVolume::instance()->grab().toImage();
    EXPECT_TRUE(again == first);
    // One sample point on each: light grey on the volume panel and near-black on the instrument
    // dialog, so the two panels really differ.
    EXPECT_GT(qGray(again.pixel(20, 135)), 150);     // brushed aluminium
    EXPECT_LT(qGray(instrument.pixel(160, 212)), 60); // black lacquer
}

TEST_F(VolumeDialog, DragsByItsSurfaceAndItsPlateButNotByItsControls)
{
    frmVolume *dlg = frmVolume::instance();
    auto pressAt = [&](QPoint at) { return PressDrags(dlg, at); };
    EXPECT_TRUE(pressAt(QPoint(40, 130)));  // the panel below the plate
    EXPECT_TRUE(pressAt(QPoint(120, 100))); // the plate: a shape takes no mouse
    // Pressing on a bar or a button starts no drag.
    EXPECT_FALSE(pressAt(dlg->PBChannel->geometry().center()));
    EXPECT_FALSE(pressAt(dlg->cmdOk->geometry().center()));
}

} // namespace
