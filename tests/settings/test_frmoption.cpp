/*
 * Tests the Option dialog, which is reached through the frmOption::instance() singleton. The tests
 * cover its cut-away picture and window shape, its layout, dragging, and what OK, Cancel and
 * Escape do to the four format flags, the SBits and SSample values and the language choice. Each
 * test drives the dialog's controls, then checks the store through Stored and StoredFlags, and
 * checks the globals RecordBits, RecordSampleRate, LanguageName and LanguageApplied. ClosedAndGone
 * confirms the dialog is destroyed after closing, so the next instance() call builds it again and
 * reruns its load. Table tests start each case with DestroyAllWindows and a new TempSettings
 * before storing that case's keys.
 */
#include "windowsfixture.h"

#include "app/frmutama.h"
#include "app/kit/globals.h"
#include "app/kit/modtransparan.h"
#include "midi/frmvolume.h"
#include "settings/frmoption.h"
#include "settings/modregistry.h"

#include <QChildEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <vector>

namespace {

using OptionDialog = WindowsTest;

// Value names of the four format flags under kKeyRecordOption, in the same order as optFreq.
const QString kFreq[4] = {QStringLiteral("Freq1"), QStringLiteral("Freq2"), QStringLiteral("Freq3"),
                          QStringLiteral("Freq4")};

// Index i holds the checked state of optFreq[i], so the result can be compared with a literal
// vector such as {true, false, false, false}.
std::vector<bool> Selected(const frmOption *dlg)
{
    std::vector<bool> states;
    for (const QRadioButton *opt : dlg->optFreq)
        states.push_back(opt->isChecked());
    return states;
}

// Reads Freq1..Freq4 under kKeyRecordOption and ignores RegReadString's result; the tests expect
// an unstored flag to come back as "", as in {"", "", "", ""} after a Cancel.
QStringList StoredFlags()
{
    QStringList flags;
    for (const QString &name : kFreq) {
        QString text;
        RegReadString(kKeyRecordOption, name, text);
        flags << text;
    }
    return flags;
}

TEST_F(OptionDialog, PictureIsWhiteExactlyWhereTheWindowIsCutAway)
{
    const QImage &pic = frmOption::Picture();
    ASSERT_EQ(pic.size(), QSize(226, 234));
    // Masking off the top byte ignores alpha, so only the RGB value must be 0xffffff.
    auto white = [&](int x, int y) { return (pic.pixel(x, y) & 0xffffffu) == 0xffffffu; };

    // Every white pixel is reached from the picture's edge through white
    // ones: nothing white is enclosed by the body.
    std::vector<char> outside(static_cast<std::size_t>(pic.width() * pic.height()), 0);
    // Seeds the fill with every border pixel; seeds that are not white are dropped when popped.
    std::vector<QPoint> todo;
    for (int x = 0; x < pic.width(); ++x)
        todo.insert(todo.end(), {QPoint(x, 0), QPoint(x, pic.height() - 1)});
    for (int y = 0; y < pic.height(); ++y)
        todo.insert(todo.end(), {QPoint(0, y), QPoint(pic.width() - 1, y)});
    while (!todo.empty()) {
        const QPoint p = todo.back();
        todo.pop_back();
        // Bounds and colour are checked when a point is popped, not when it is pushed, so the
        // neighbours of an edge pixel can be pushed without range checks.
        if (!QRect(QPoint(), pic.size()).contains(p) || !white(p.x(), p.y()))
            continue;
        char &seen = outside[static_cast<std::size_t>(p.y() * pic.width() + p.x())];
        // Without this mark the fill would bounce between adjacent white pixels forever.
        if (seen)
            continue;
        seen = 1;
        todo.insert(todo.end(), {p + QPoint(1, 0), p - QPoint(1, 0), p + QPoint(0, 1), p - QPoint(0, 1)});
    }
    int whiteCount = 0;
    int outsideCount = 0;
    for (int y = 0; y < pic.height(); ++y) {
        for (int x = 0; x < pic.width(); ++x) {
            whiteCount += white(x, y) ? 1 : 0;
            outsideCount += outside[static_cast<std::size_t>(y * pic.width() + x)];
        }
    }
    // Equal counts mean every white pixel was reached from the edge, so no white hole lies inside
    // the body for the mask to cut out.
    EXPECT_EQ(whiteCount, outsideCount);
    // The rounded corners go; the body and the panel under the controls stay.
    EXPECT_TRUE(white(0, 0));
    EXPECT_TRUE(white(225, 233));
    EXPECT_GT(whiteCount, 0);
    // The bound keeps the cut-away to a small area around the corners rather than a large part of
    // the dialog.
    EXPECT_LT(whiteCount, 1000);
}

TEST_F(OptionDialog, IsShapedLikeItsPictureAndLaidOutAsDesigned)
{
    frmOption *dlg = frmOption::instance();
    EXPECT_EQ(dlg->size(), QSize(226, 234));
    EXPECT_TRUE(dlg->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(dlg->windowModality(), Qt::ApplicationModal);
    EXPECT_FALSE(dlg->isVisible());
    // The shape is the region RegionFromPicture builds with white as the cut colour: the white
    // corner (0,0) falls outside it, and the centre (113,117) falls inside.
    EXPECT_EQ(dlg->mask(), RegionFromPicture(frmOption::Picture(), qRgb(255, 255, 255)));
    EXPECT_FALSE(dlg->mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(dlg->mask().contains(QPoint(113, 117)));

    const QStringList captions = {QStringLiteral("44,100 kHz, 16 Bit, Stereo"),
                                  QStringLiteral("44,100 kHz,  8 Bit, Stereo"),
                                  QStringLiteral("48,000 kHz, 16 Bit, Stereo"),
                                  QStringLiteral("48,000 kHz,  8 Bit, Stereo")};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(dlg->optFreq[i]->text(), captions[i]);
        // The buttons are children of Frame1, so x 8 and the y values checked below are relative
        // to the frame, not to the dialog.
        EXPECT_EQ(dlg->optFreq[i]->parentWidget(), dlg->Frame1);
        EXPECT_EQ(dlg->optFreq[i]->x(), 8);
    }
    EXPECT_EQ(dlg->optFreq[0]->y(), 32);
    EXPECT_EQ(dlg->optFreq[3]->y(), 104);
    ASSERT_EQ(dlg->cmbLanguage->count(), 2);
    EXPECT_EQ(dlg->cmbLanguage->itemText(0), QStringLiteral("Indonesia"));
    EXPECT_EQ(dlg->cmbLanguage->itemText(1), QStringLiteral("English"));
    EXPECT_FALSE(dlg->cmbLanguage->isEditable());
    EXPECT_EQ(dlg->cmdOk->geometry(), QRect(88, 192, 57, 17));
    EXPECT_EQ(dlg->cmdCancel->geometry(), QRect(152, 192, 57, 17));
    EXPECT_TRUE(dlg->cmdOk->isDefault());
    EXPECT_EQ(dlg->Frame1->geometry(), QRect(24, 56, 185, 129));
    EXPECT_EQ(dlg->Label1->geometry(), QRect(24, 27, 54, 13));
    EXPECT_EQ(dlg->cmbLanguage->geometry(), QRect(88, 24, 121, 21));
}

TEST_F(OptionDialog, DragsByItsSurfaceButNotByItsControls)
{
    frmOption *dlg = frmOption::instance();
    // Reports whether a press at a point in dialog coordinates starts a drag of the window.
    auto pressAt = [&](QPoint at) { return PressDrags(dlg, at); };
    EXPECT_TRUE(pressAt(QPoint(113, 4)));   // the rim
    EXPECT_TRUE(pressAt(QPoint(20, 200)));  // the blue panel: a shape takes no mouse
    // A press on a child control goes to that control, so the centres of the combo box, the frame
    // and OK do not drag.
    EXPECT_FALSE(pressAt(dlg->cmbLanguage->geometry().center()));
    EXPECT_FALSE(pressAt(dlg->Frame1->geometry().center()));
    EXPECT_FALSE(pressAt(dlg->cmdOk->geometry().center()));
}

TEST_F(OptionDialog, FirstOpeningAppliesEnglishEvenWhenCancelled)
{
    frmOption *dlg = frmOption::instance();
    // With nothing stored, the first load checks option 0 and sets FormatIndex to 0; it also
    // selects and applies English.
    EXPECT_EQ(Selected(dlg), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(dlg->FormatIndex, 0);
    EXPECT_EQ(dlg->cmbLanguage->currentText(), QStringLiteral("English"));
    EXPECT_EQ(LanguageName, QStringLiteral("English"));
    EXPECT_TRUE(LanguageApplied);
    EXPECT_EQ(CaptionsShown(), EnglishColumn());

    dlg->optFreq[3]->setChecked(true);
    dlg->cmbLanguage->setCurrentIndex(0);
    // Format and language are changed before Cancel, and no value of either is written.
    dlg->cmdCancel->click();
    EXPECT_TRUE(ClosedAndGone<frmOption>());

    EXPECT_EQ(StoredFlags(), QStringList({"", "", "", ""}));
    EXPECT_TRUE(Stored(kKeyRecordOption, QStringLiteral("SBits")).isEmpty());
    EXPECT_TRUE(Stored(kKeyRecordOption, QStringLiteral("SSample")).isEmpty());
    EXPECT_TRUE(Stored(kKeyLanguage, QStringLiteral("Index")).isEmpty());
    EXPECT_TRUE(Stored(kKeyLanguage, QStringLiteral("Name")).isEmpty());
    // These are the 16 bit and 44100 values of format 0, which is the format the load selected.
    EXPECT_EQ(RecordBits, QStringLiteral("16"));
    EXPECT_EQ(RecordSampleRate, QStringLiteral("44100"));
    // The English of the opening stays; the next opening is fresh.
    EXPECT_EQ(frmUtama::instance()->lblMenu[2]->text(), QStringLiteral("HELP"));
    // A fresh load shows that the dialog kept neither option 3 nor the Indonesia entry.
    EXPECT_EQ(frmOption::instance()->optFreq[0]->isChecked(), true);
    EXPECT_EQ(frmOption::instance()->cmbLanguage->currentIndex(), 1);
}

TEST_F(OptionDialog, ChoosingIndonesiaStoresAndAppliesItEverywhere)
{
    frmOption *dlg = frmOption::instance();
    dlg->cmbLanguage->setCurrentIndex(0);
    dlg->cmdOk->click();
    EXPECT_TRUE(ClosedAndGone<frmOption>());

    // "BANTU" shows that OK applied Indonesian to the main window as well as storing it.
    EXPECT_EQ(frmUtama::instance()->lblMenu[2]->text(), QStringLiteral("BANTU"));
    EXPECT_EQ(Stored(kKeyLanguage, QStringLiteral("Index")), QStringLiteral("0"));
    EXPECT_EQ(Stored(kKeyLanguage, QStringLiteral("Name")), QStringLiteral("Indonesia"));
    EXPECT_EQ(LanguageName, QStringLiteral("Indonesia"));
    EXPECT_EQ(CaptionsShown(), IndonesianColumn());

    // The Volume dialog, closed and opened again.
    frmVolume::instance()->cmdCancel->click();
    FlushDeletes();
    ASSERT_FALSE(frmVolume::exists());
    frmVolume *volume = frmVolume::instance();
    EXPECT_EQ(volume->lblOption[0]->text(), QStringLiteral("Kanal"));
    EXPECT_EQ(volume->lblOption[2]->text(), QStringLiteral("Volume"));
    EXPECT_EQ(volume->cmdOk->text(), QStringLiteral("&Ok"));
    EXPECT_EQ(volume->cmdCancel->text(), QStringLiteral("&Batal"));

    // And the next opening of the Option dialog shows the stored choice.
    EXPECT_EQ(frmOption::instance()->cmbLanguage->currentText(), QStringLiteral("Indonesia"));
    // "&Ok" is also the English caption, so this line checks only that a caption was applied, not
    // which language.
    EXPECT_EQ(frmOption::instance()->cmdOk->text(), QStringLiteral("&Ok"));
}

TEST_F(OptionDialog, OkStoresTheFormatTheLoadSelected)
{
    struct Case
    {
        QStringList stored; // Freq1..Freq4, empty = not stored
        // Check states expected once the load has read the stored flags.
        std::vector<bool> selected;
        int formatIndex;
        // The four flags expected after OK.
        QStringList written;
        const char *bits;
        const char *rate;
    };
    // For example, the first case stores only Freq3 = "True": option 2 is checked, FormatIndex is
    // 2, and OK writes False, False, True, False with 16 and 48000, matching the "48,000 kHz, 16
    // Bit" caption. All four "False" leave no option checked. "yes" and "1" leave the default
    // option 0 checked, but lowercase "true" still selects option 2.
    const Case cases[] = {
        {{"", "", "True", ""}, {false, false, true, false}, 2, {"False", "False", "True", "False"}, "16", "48000"},
        {{"False", "False", "False", "True"}, {false, false, false, true}, 3, {"False", "False", "False", "True"}, "8",
         "48000"},
        {{"False", "True", "False", "False"}, {false, true, false, false}, 1, {"False", "True", "False", "False"}, "8",
         "44100"},
        // None selected: four "False", and the format of index 0.
        {{"False", "False", "False", "False"}, {false, false, false, false}, 0,
         {"False", "False", "False", "False"}, "16", "44100"},
        // Hand edits: a flag that is no flag leaves its option alone.
        {{"yes", "", "1", ""}, {true, false, false, false}, 0, {"True", "False", "False", "False"}, "16", "44100"},
        {{"", "", "true", "maybe"}, {false, false, true, false}, 2, {"False", "False", "True", "False"}, "16",
         "48000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.join(QLatin1Char(',')).toStdString());
        // Each case starts with no windows and a new TempSettings, so instance() runs the load
        // against only this case's flags.
        DestroyAllWindows();
        TempSettings fresh;
        for (int i = 0; i < 4; ++i) {
            // An empty entry stays unstored, so the load sees a missing value and not an empty
            // string.
            if (!c.stored[i].isEmpty())
                Store(kKeyRecordOption, kFreq[i], c.stored[i]);
        }
        frmOption *dlg = frmOption::instance();
        EXPECT_EQ(Selected(dlg), c.selected);
        EXPECT_EQ(dlg->FormatIndex, c.formatIndex);

        dlg->cmdOk->click();
        EXPECT_TRUE(ClosedAndGone<frmOption>());
        EXPECT_EQ(StoredFlags(), c.written);
        EXPECT_EQ(Stored(kKeyRecordOption, QStringLiteral("SBits")), QString::fromLatin1(c.bits));
        EXPECT_EQ(Stored(kKeyRecordOption, QStringLiteral("SSample")), QString::fromLatin1(c.rate));
        EXPECT_EQ(RecordBits, QString::fromLatin1(c.bits));
        EXPECT_EQ(RecordSampleRate, QString::fromLatin1(c.rate));
    }
}

TEST_F(OptionDialog, ChoosingAFormatTakesEffectOnOk)
{
    frmOption *dlg = frmOption::instance();
    // A click updates FormatIndex at once; RecordBits and RecordSampleRate are checked only after
    // OK.
    dlg->optFreq[1]->click();
    EXPECT_EQ(dlg->FormatIndex, 1);
    dlg->optFreq[3]->click();
    EXPECT_EQ(dlg->FormatIndex, 3);
    dlg->cmdOk->click();
    // Index 3 is "48,000 kHz, 8 Bit", which gives 8 and 48000.
    EXPECT_EQ(RecordBits, QStringLiteral("8"));
    EXPECT_EQ(RecordSampleRate, QStringLiteral("48000"));
    EXPECT_EQ(StoredFlags(), QStringList({"False", "False", "False", "True"}));
}

TEST_F(OptionDialog, CancelChangesNoStoredValueAndNoFormat)
{
    // The store and globals are seeded so that Cancel has existing values it could overwrite.
    Store(kKeyRecordOption, kFreq[1], QStringLiteral("True"));
    Store(kKeyRecordOption, QStringLiteral("SBits"), QStringLiteral("8"));
    Store(kKeyRecordOption, QStringLiteral("SSample"), QStringLiteral("44100"));
    Store(kKeyLanguage, QStringLiteral("Index"), QStringLiteral("1"));
    Store(kKeyLanguage, QStringLiteral("Name"), QStringLiteral("English"));
    RecordBits = QStringLiteral("8");
    RecordSampleRate = QStringLiteral("44100");

    frmOption *dlg = frmOption::instance();
    dlg->optFreq[2]->click();
    dlg->cmbLanguage->setCurrentIndex(0);
    dlg->cmdCancel->click();
    EXPECT_TRUE(ClosedAndGone<frmOption>());

    // Freq2 is still the only stored flag: Cancel wrote none of the four, not even "False".
    EXPECT_EQ(StoredFlags(), QStringList({"", "True", "", ""}));
    EXPECT_EQ(Stored(kKeyRecordOption, QStringLiteral("SBits")), QStringLiteral("8"));
    EXPECT_EQ(Stored(kKeyRecordOption, QStringLiteral("SSample")), QStringLiteral("44100"));
    EXPECT_EQ(Stored(kKeyLanguage, QStringLiteral("Index")), QStringLiteral("1"));
    EXPECT_EQ(Stored(kKeyLanguage, QStringLiteral("Name")), QStringLiteral("English"));
    EXPECT_EQ(RecordBits, QStringLiteral("8"));
    EXPECT_EQ(RecordSampleRate, QStringLiteral("44100"));
    EXPECT_EQ(frmUtama::instance()->lblMenu[2]->text(), QStringLiteral("HELP"));
}

TEST_F(OptionDialog, EscapeCancels)
{
    frmOption *dlg = frmOption::instance();
    dlg->optFreq[3]->click();
    // The key event is sent straight to the dialog and must act as Cancel, leaving Freq4
    // unwritten.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(dlg, &esc);
    EXPECT_TRUE(ClosedAndGone<frmOption>());
    EXPECT_TRUE(Stored(kKeyRecordOption, kFreq[3]).isEmpty());
}

TEST_F(OptionDialog, StoredLanguageChoiceSelectsTheListAndNamesTheLanguage)
{
    struct Case
    {
        const char *index;
        const char *name;
        int listIndex;
        const char *languageName;
        bool indonesian;
    };
    // An empty Name applies English while the list follows Index 0. The index "7" is out of range,
    // "-1" is negative and "abc" is not a number; each puts the list on entry 1. With "abc", the
    // stored Name still makes LanguageName Indonesia and shows Indonesian captions.
    const Case cases[] = {
        {"0", "Indonesia", 0, "Indonesia", true},
        {"0", "", 0, "English", false}, // the list says Indonesia, English is applied
        {"", "", 1, "English", false},
        {"7", "English", 1, "English", false},
        {"-1", "English", 1, "English", false},
        {"abc", "Indonesia", 1, "Indonesia", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.index) + "/" + c.name);
        DestroyAllWindows();
        TempSettings fresh;
        // An empty field means the value is left unstored.
        if (*c.index)
            Store(kKeyLanguage, QStringLiteral("Index"), QString::fromLatin1(c.index));
        if (*c.name)
            Store(kKeyLanguage, QStringLiteral("Name"), QString::fromLatin1(c.name));
        frmOption *dlg = frmOption::instance();
        EXPECT_EQ(dlg->cmbLanguage->currentIndex(), c.listIndex);
        EXPECT_EQ(LanguageName, QString::fromLatin1(c.languageName));
        EXPECT_TRUE(LanguageApplied);
        EXPECT_EQ(CaptionsShown(), c.indonesian ? IndonesianColumn() : EnglishColumn());
    }
}

// Catches the moment a window is created during OK, through the child event
// its owner (the main window) receives.
class CreationWatcher : public QObject
{
public:
    // Runs for each widget child added to the watched object, so after OK it holds the state seen
    // at the last one.
    std::function<void()> onDialogCreated;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded) {
            QObject *child = static_cast<QChildEvent *>(event)->child();
            // Still being built: known only as a widget by now.
            if (child->isWidgetType() && onDialogCreated)
                onDialogCreated();
        }
        // Returning false lets the event go on to the main window unchanged.
        return false;
    }
};

TEST_F(OptionDialog, OkStoresTheLanguageAppliesItAndOnlyThenWritesTheFormat)
{
    // The main window must exist before the watcher can be installed on it.
    frmUtama::instance();
    frmOption *dlg = frmOption::instance();
    // Applying the language on OK re-creates this one, whose load reads
    // another key of the store.
    delete frmVolume::instance();
    // The Volume dialog is deleted first, so the language application during OK has to create it
    // again, and that creation triggers the watcher.
    ASSERT_FALSE(frmVolume::exists());

    QString nameWhenCreated;
    QString helpWhenCreated;
    QStringList flagsWhenCreated;
    QString bitsWhenCreated;
    CreationWatcher watcher;
    // Takes a snapshot of the store and the main menu at the moment the window is created during
    // OK.
    watcher.onDialogCreated = [&] {
        nameWhenCreated = Stored(kKeyLanguage, QStringLiteral("Name"));
        helpWhenCreated = frmUtama::instance()->lblMenu[2]->text();
        flagsWhenCreated = StoredFlags();
        bitsWhenCreated = Stored(kKeyRecordOption, QStringLiteral("SBits"));
    };
    frmUtama::instance()->installEventFilter(&watcher);

    dlg->cmbLanguage->setCurrentIndex(0);
    dlg->optFreq[2]->click();
    dlg->cmdOk->click();
    // The filter is removed before the asserts, so windows created later cannot overwrite the
    // snapshot.
    frmUtama::instance()->removeEventFilter(&watcher);

    ASSERT_TRUE(frmVolume::exists());
    // At creation the name was already stored and Indonesian already applied, but the flags and
    // SBits were still unwritten, so OK writes the format last.
    EXPECT_EQ(nameWhenCreated, QStringLiteral("Indonesia"));
    EXPECT_EQ(helpWhenCreated, QStringLiteral("BANTU"));
    EXPECT_EQ(flagsWhenCreated, QStringList({"", "", "", ""}));
    EXPECT_TRUE(bitsWhenCreated.isEmpty());

    // Every format value went under its own key, whatever key the re-created
    // window's load read last.
    EXPECT_EQ(StoredFlags(), QStringList({"False", "False", "True", "False"}));
    EXPECT_EQ(Stored(kKeyRecordOption, QStringLiteral("SBits")), QStringLiteral("16"));
    EXPECT_EQ(Stored(kKeyRecordOption, QStringLiteral("SSample")), QStringLiteral("48000"));
    // None of the format names appears under any other key, so the load that read another key did
    // not redirect OK's writes.
    for (const QString &key : {kKeyVolume, kKeyLanguage, kKeyTempo, kKeyInstrument, kKeyMidiDevice}) {
        for (const QString &name : {kFreq[0], kFreq[2], QStringLiteral("SBits"), QStringLiteral("SSample")})
            EXPECT_TRUE(Stored(key, name).isEmpty()) << key.toStdString() << " " << name.toStdString();
    }
}

} // namespace
