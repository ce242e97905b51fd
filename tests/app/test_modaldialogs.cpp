/*
 * Opens each of the four modal dialogs over the shown piano window. For each it checks the parent,
 * the frameless flag, application modality, centring within one pixel, and that a mouse press on a
 * piano key is blocked. A blocked press must neither show the key pressed nor send MIDI. MIDI goes
 * to RecordingPorts, whose log counts sent messages. DeleteModalDialogs destroys the dialog
 * singletons before and between cases, so each instance() call builds a new dialog.
 */
#include "about/frmabout.h"
#include "app/frmutama.h"
#include "app/kit/globals.h"
#include "midi/frminstrument.h"
#include "midi/frmvolume.h"
#include "midi/modmidi.h"
#include "recordingports.h"
#include "settings/frmoption.h"
#include "testsupport.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QWindow>

#include <functional>

#include <gtest/gtest.h>

namespace {

void DeleteModalDialogs()
{
    DeleteIfThere<frmVolume>();
    DeleteIfThere<frmInstrument>();
    DeleteIfThere<frmOption>();
    DeleteIfThere<frmAbout>();
    // Processing the posted DeferredDelete events carries out pending deleteLater requests now,
    // instead of at some later turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(ModalDialogs, AreOwnedByThePianoShowCentredOverItAndKeepItsKeysFromTheMouse)
{
    TempSettings settings;
    SetSynthAudioOutput(false);
    auto ports = std::make_shared<RecordingPorts>();
    SetMidiPortSource(ports);
    MidiDeviceId = 0;
    OpenCurrentMidiDevice();
    ASSERT_EQ(MidiResult, 0);
    // Dialogs left over from earlier tests are cleared, so none carries an earlier parent or
    // position into these checks.
    DeleteModalDialogs();

    frmUtama *piano = frmUtama::instance();
    piano->move(100, 120);
    piano->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(piano));
    // An earlier test in this process may have left the key down.
    piano->imgTuts_MouseUp(0, 1, 0, 0, 0);
    // Earlier output is cleared so that the emptiness checks below see only this test's presses.
    ports->log->sent.clear();
    // The lower part of the first white key, left of every dialog.
    const QPoint key(18, 175);

    struct Case
    {
        const char *name;
        std::function<QDialog *()> open;
    };
    const Case cases[] = {
        {"Volume", [] { return frmVolume::instance(); }},
        {"Instrument", [] { return frmInstrument::instance(); }},
        {"Option", [] { return frmOption::instance(); }},
        {"About", [] { return frmAbout::instance(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDialog *dlg = c.open();
        EXPECT_EQ(dlg->parentWidget(), piano);
        EXPECT_TRUE(dlg->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(dlg->windowModality(), Qt::ApplicationModal);
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
        // A tolerance of one pixel allows for rounding when the dialog and piano sizes differ by
        // an odd number.
        EXPECT_LE((dlg->geometry().center() - piano->geometry().center()).manhattanLength(), 1);
        EXPECT_EQ(QApplication::activeModalWidget(), dlg);

        QTest::mousePress(piano->windowHandle(), Qt::LeftButton, {}, key);
        EXPECT_FALSE(piano->keyShowsPressed(0));
        QTest::mouseRelease(piano->windowHandle(), Qt::LeftButton, {}, key);
        EXPECT_TRUE(ports->log->sent.empty());
        DeleteModalDialogs();
    }

    // With none open, the same press plays.
    QTest::mousePress(piano->windowHandle(), Qt::LeftButton, {}, key);
    EXPECT_TRUE(piano->keyShowsPressed(0));
    QTest::mouseRelease(piano->windowHandle(), Qt::LeftButton, {}, key);
    // With no dialog open, one press and one release together send two messages.
    EXPECT_EQ(ports->log->sent.size(), 2u);

    // The piano, device, port source and synth output are put back for later tests in the same
    // process.
    piano->hide();
    CloseMidiDevice();
    SetMidiPortSource(nullptr);
    SetSynthAudioOutput(true);
}

} // namespace
