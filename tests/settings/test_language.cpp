/*
 * Tests the language switch: ChooseLanguage, ApplyLanguage and LoadLanguageSetting, checked
 * against every window's captions through CaptionsShown, the LanguageApplied and LanguageName
 * globals, and window counts. Only "Indonesia" and "English", in any letter case, are accepted;
 * any other name creates no window. Applying a language creates each missing window once, hidden,
 * and windows built afterwards put the applied language on themselves as they load. At startup the
 * stored Name picks the captions and the stored Index picks LanguageName, and InShownLanguage
 * picks one of two texts by the language shown.
 */
#include "windowsfixture.h"

#include "app/frmutama.h"
#include "app/kit/captions.h"
#include "app/kit/globals.h"
#include "midi/frminstrument.h"
#include "midi/frmvolume.h"
#include "notes/frmnote.h"
#include "recording/frmrecord.h"
#include "settings/frmoption.h"
#include "settings/modlanguage.h"
#include "settings/modregistry.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

using Language = WindowsTest;

// Class names given to CountWindows; each must exist exactly once after a language is applied.
const char *const kAllWindows[] = {"frmUtama", "frmVolume", "frmRecord", "frmOption",
                                   "frmNote",  "frmInstrument", "frmMenu"};

TEST_F(Language, NamesMatchWithoutRegardToCaseAndNothingElseMatches)
{
    struct Case
    {
        const char *name;
        bool indonesian;
        bool english;
    };
    const Case cases[] = {
        {"Indonesia", true, false}, {"indonesia", true, false}, {"INDONESIA", true, false},
        {"English", false, true},   {"english", false, true},   {"ENGLISH", false, true},
        {"", false, false},         {" English", false, false}, {"English ", false, false},
        {"Inggris", false, false},  {"Indonesian", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DestroyAllWindows();
        // Starting from the opposite value proves that ChooseLanguage set the flag rather than
        // leaving it as it was.
        LanguageApplied = !(c.indonesian || c.english); // the opposite of what must come out
        ChooseLanguage(QString::fromLatin1(c.name));
        EXPECT_EQ(LanguageApplied, c.indonesian || c.english);
        if (c.indonesian || c.english) {
            EXPECT_EQ(CaptionsShown(), c.indonesian ? IndonesianColumn() : EnglishColumn());
        } else {
            // Not a caption touched, not a window created.
            for (const char *window : kAllWindows)
                EXPECT_EQ(CountWindows(window), 0) << window;
        }
    }
}

TEST_F(Language, ApplyingCreatesEachMissingWindowOnceHiddenAndTheNestingEnds)
{
    // A language applied earlier makes every window created now start a
    // nested application from its load.
    ChooseLanguage(QStringLiteral("English"));
    // LanguageApplied stays true after the windows are destroyed, so each window the Indonesia
    // application creates applies the language again from its load; the counts of 1 show this
    // nesting ends.
    DestroyAllWindows();
    ASSERT_TRUE(LanguageApplied);

    ChooseLanguage(QStringLiteral("Indonesia"));

    for (const char *window : kAllWindows)
        EXPECT_EQ(CountWindows(window), 1) << window;
    EXPECT_FALSE(frmVolume::instance()->isVisible());
    EXPECT_FALSE(frmRecord::instance()->isVisible());
    EXPECT_FALSE(frmOption::instance()->isVisible());
    EXPECT_FALSE(frmNote::instance()->isVisible());
    EXPECT_FALSE(frmInstrument::instance()->isVisible());
    EXPECT_TRUE(LanguageApplied);
    EXPECT_EQ(CaptionsShown(), IndonesianColumn());
}

TEST_F(Language, WindowsCreatedLaterTakeTheAppliedLanguage)
{
    ChooseLanguage(QStringLiteral("Indonesia"));
    ASSERT_EQ(CaptionsShown(), IndonesianColumn());

    // The four windows that come back fresh after closing put the language
    // on themselves as they load.
    delete frmVolume::instance();
    EXPECT_EQ(frmVolume::instance()->lblOption[0]->text(), QStringLiteral("Kanal"));
    EXPECT_EQ(frmVolume::instance()->lblOption[2]->text(), QStringLiteral("Volume"));
    EXPECT_EQ(frmVolume::instance()->cmdOk->text(), QStringLiteral("&Ok"));
    EXPECT_EQ(frmVolume::instance()->cmdCancel->text(), QStringLiteral("&Batal"));

    delete frmInstrument::instance();
    EXPECT_EQ(frmInstrument::instance()->Label1[2]->text(), QStringLiteral("Kunci :"));
    EXPECT_EQ(frmInstrument::instance()->cmdCancel->text(), QStringLiteral("&Batal"));

    delete frmNote::instance();
    EXPECT_EQ(frmNote::instance()->optTempo[1]->text(), QStringLiteral("Sedang"));
    EXPECT_EQ(frmNote::instance()->cmdClose->text(), QStringLiteral("&Tutup"));

    delete frmRecord::instance();
    EXPECT_EQ(frmRecord::instance()->cmdRecord->text(), QStringLiteral("&Rekam"));

    EXPECT_EQ(CaptionsShown(), IndonesianColumn());
}

TEST_F(Language, EnglishDiffersFromTheBuiltInCaptions)
{
    // Before any language every window shows what it was built with.
    EXPECT_EQ(frmVolume::instance()->lblOption[0]->text(), QStringLiteral("Channel  :"));
    EXPECT_EQ(frmVolume::instance()->lblOption[2]->text(), QStringLiteral("Volume   :"));
    EXPECT_EQ(frmVolume::instance()->cmdOk->text(), QStringLiteral("&OK"));
    EXPECT_EQ(frmInstrument::instance()->Label1[1]->text(), QStringLiteral("Select Midi out :"));
    EXPECT_EQ(frmInstrument::instance()->cmdCancel->text(), QStringLiteral("C&ancel"));
    EXPECT_FALSE(LanguageApplied);

    ChooseLanguage(QStringLiteral("English"));
    EXPECT_EQ(frmVolume::instance()->lblOption[0]->text(), QStringLiteral("Channel"));
    EXPECT_EQ(frmVolume::instance()->lblOption[2]->text(), QStringLiteral("Volume"));
    EXPECT_EQ(frmVolume::instance()->cmdOk->text(), QStringLiteral("&Ok"));
    EXPECT_EQ(frmOption::instance()->cmdOk->text(), QStringLiteral("&Ok"));
    EXPECT_EQ(frmInstrument::instance()->Label1[1]->text(), QStringLiteral("Select Midi Out :"));
    EXPECT_EQ(frmInstrument::instance()->cmdCancel->text(), QStringLiteral("&Cancel"));
}

TEST_F(Language, AnUnknownNameKeepsTheCaptionsButLaterWindowsAreBuiltIn)
{
    ChooseLanguage(QStringLiteral("Indonesia"));

    // An unknown name clears LanguageApplied but leaves the Indonesian captions on screen.
    ApplyLanguage(QStringLiteral("Klingon"));
    EXPECT_FALSE(LanguageApplied);
    EXPECT_EQ(CaptionsShown(), IndonesianColumn());

    delete frmVolume::instance();
    // With no language applied, a window built now keeps its built-in captions.
    EXPECT_EQ(frmVolume::instance()->lblOption[0]->text(), QStringLiteral("Channel  :"));
    EXPECT_EQ(frmVolume::instance()->cmdOk->text(), QStringLiteral("&OK"));
}

TEST_F(Language, AClosedRecordControlComesBackHiddenWithTheNewCaptions)
{
    ChooseLanguage(QStringLiteral("English"));
    frmRecord::instance()->show();
    // Closing the window and flushing deletes destroys it, so the next application has to create
    // it again, hidden.
    frmRecord::instance()->close();
    FlushDeletes();
    ASSERT_FALSE(frmRecord::exists());

    ChooseLanguage(QStringLiteral("Indonesia"));
    ASSERT_TRUE(frmRecord::exists());
    EXPECT_FALSE(frmRecord::instance()->isVisible());
    EXPECT_EQ(frmRecord::instance()->cmdRecord->text(), QStringLiteral("&Rekam"));
    EXPECT_EQ(frmRecord::instance()->cmdStop->text(), QStringLiteral("&Berhenti"));
    EXPECT_EQ(CaptionsShown(), IndonesianColumn());
}

TEST_F(Language, StartUpAppliesTheStoredNameAndTakesTheNameFromTheList)
{
    struct Case
    {
        const char *index;
        const char *name;
        const char *languageName;
    };
    // The name picks the captions; the stored position picks the list entry,
    // and LanguageName follows the list.
    const Case cases[] = {
        {"0", "Indonesia", "Indonesia"},
        {"1", "English", "English"},
        {"0", "English", "Indonesia"},
        {"1", "indonesia", "English"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.index) + " " + c.name);
        DestroyAllWindows();
        // Resets the globals so LanguageApplied and LanguageName from the previous case cannot
        // carry over.
        ResetGlobals();
        Store(kKeyLanguage, QStringLiteral("Index"), QString::fromLatin1(c.index));
        Store(kKeyLanguage, QStringLiteral("Name"), QString::fromLatin1(c.name));

        LoadLanguageSetting();

        EXPECT_TRUE(LanguageApplied);
        EXPECT_EQ(LanguageName, QString::fromLatin1(c.languageName));
        ASSERT_TRUE(frmOption::exists());
        EXPECT_FALSE(frmOption::instance()->isVisible());
        // The Option dialog's load applies its own stored name last: the
        // captions end in the stored name's language.
        const bool storedIndonesian = QString::fromLatin1(c.name).toUpper() == QStringLiteral("INDONESIA");
        EXPECT_EQ(CaptionsShown(), storedIndonesian ? IndonesianColumn() : EnglishColumn());
    }
}

TEST_F(Language, StartUpWithoutAStoredNameLeavesEverythingBuiltIn)
{
    // An Index alone is not enough: without a Name nothing is applied and no window is created.
    Store(kKeyLanguage, QStringLiteral("Index"), QStringLiteral("0"));
    LoadLanguageSetting();
    EXPECT_FALSE(LanguageApplied);
    EXPECT_TRUE(LanguageName.isEmpty());
    for (const char *window : kAllWindows)
        EXPECT_EQ(CountWindows(window), 0) << window;
}

TEST_F(Language, CaptionsMadeWhileRunningFollowTheShownLanguage)
{
    // The English text comes back before any language, after English, and after an unknown name
    // that followed English; the Indonesian text comes back only after Indonesia.
    EXPECT_EQ(InShownLanguage("Cancel", "Batal"), QStringLiteral("Cancel"));
    ChooseLanguage(QStringLiteral("Indonesia"));
    EXPECT_EQ(InShownLanguage("Cancel", "Batal"), QStringLiteral("Batal"));
    ChooseLanguage(QStringLiteral("English"));
    EXPECT_EQ(InShownLanguage("Cancel", "Batal"), QStringLiteral("Cancel"));
    ApplyLanguage(QStringLiteral("Klingon"));
    EXPECT_EQ(InShownLanguage("Cancel", "Batal"), QStringLiteral("Cancel"));
}

} // namespace
