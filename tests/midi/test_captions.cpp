/*
 * Checks that the instrument and volume dialogs, each built fresh, take their captions from the
 * language in the store and in the LanguageName and LanguageApplied globals. A recording port
 * source stands in for real MIDI ports.
 */
#include "recordingports.h"
#include "testsupport.h"

#include "app/kit/globals.h"
#include "midi/frminstrument.h"
#include "midi/frmvolume.h"
#include "settings/modlanguage.h"
#include "settings/modregistry.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Applying a language creates every captioned window of the program, so this
// runs the real language module over the real windows.
TEST(DialogCaptions, FreshDialogsTakeTheAppliedLanguage)
{
    TempSettings settings;
    InstallLanguage();
    SetMidiPortSource(std::make_shared<RecordingPorts>(QStringList{QStringLiteral("Test Synth")}));

    struct Case
    {
        const char *language, *index;
        bool applied;
        const char *midiOut, *cancel, *channel, *ok;
    };
    // With LanguageApplied false the dialogs keep their own captions, which differ from the
    // applied English in case, ampersand placement and spacing, so the third case tells the two
    // apart.
    const Case cases[] = {
        {"Indonesia", "0", true, "Pilih Midi Out :", "&Batal", "Kanal", "&Ok"},
        {"English", "1", true, "Select Midi Out :", "&Cancel", "Channel", "&Ok"},
        {"English", "1", false, "Select Midi out :", "C&ancel", "Channel  :", "&OK"},
    };
    for (const Case &c : cases) {
        RegWriteString(kKeyLanguage, "Index", c.index);
        RegWriteString(kKeyLanguage, "Name", c.language);
        LanguageName = c.language;
        LanguageApplied = c.applied;

        frmInstrument *instrument = frmInstrument::instance();
        EXPECT_EQ(instrument->Label1[1]->text(), c.midiOut) << c.language << c.applied;
        EXPECT_EQ(instrument->cmdCancel->text(), c.cancel) << c.language << c.applied;
        // The lists are filled after the captions, and fully.
        EXPECT_EQ(instrument->lstInstrument->count(), 128);
        frmVolume *volume = frmVolume::instance();
        EXPECT_EQ(volume->lblOption[0]->text(), c.channel) << c.language << c.applied;
        EXPECT_EQ(volume->cmdOk->text(), c.ok) << c.language << c.applied;
        // Deleting both lets the next pass's instance calls build new dialogs under the next
        // language.
        delete instrument;
        delete volume;
    }
    SetMidiPortSource(nullptr);
}

} // namespace
