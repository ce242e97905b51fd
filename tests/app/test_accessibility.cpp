/*
 * Tests the program's windows through Qt's accessibility interfaces. These cover the roles and
 * names of the piano keys, the menu labels, the About box's OK labels and controls without visible
 * words, in both languages. They also cover press actions and keyboard use: menu keys, Tab order,
 * and Enter and Escape in each dialog. The fixture opens a recording MIDI port so that sent
 * messages can be compared, and shows the piano. Teardown stores English, clears the applied
 * language, deletes the dialogs and closes the device. The piano and the Note View stay alive from
 * test to test.
 */
#include "about/frmabout.h"
#include "app/accessibility.h"
#include "app/frmmenu.h"
#include "app/frmutama.h"
#include "app/keyimage.h"
#include "app/kit/globals.h"
#include "input/frminput.h"
#include "midi/frminstrument.h"
#include "midi/frmvolume.h"
#include "midi/modmidi.h"
#include "notes/frmnote.h"
#include "notes/notetext.h"
#include "notes/notetextview.h"
#include "recording/frmrecord.h"
#include "recordingports.h"
#include "settings/frmoption.h"
#include "settings/modlanguage.h"
#include "settings/settingstable.h"
#include "testsupport.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

QAccessibleInterface *Face(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

QString NameOf(QObject *object)
{
    QAccessibleInterface *face = Face(object);
    return face ? face->text(QAccessible::Name) : QStringLiteral("<none>");
}

// What a screen reader says a control is: its name, or for a list that
// names its current entry, the label it is labelled by.
QString SpokenAs(QObject *object)
{
    QAccessibleInterface *face = Face(object);
    if (!face)
        return QStringLiteral("<none>");
    // A combo box's own Name is its current entry, so it is spoken by its first Label relation,
    // e.g. cmbLanguage as "Language :".
    if (face->role() == QAccessible::ComboBox) {
        const auto labels = face->relations(QAccessible::Label);
        return labels.isEmpty() ? QStringLiteral("<no label>") : labels.first().first->text(QAccessible::Name);
    }
    return face->text(QAccessible::Name);
}

// As the Option dialog's OK does it: stored first, since a new Option
// dialog applies the stored language as it is made.
void UseLanguage(const char *name)
{
    LanguageName = QString::fromLatin1(name);
    // Index 0 for "Indonesia" and 1 for anything else, matching LanguageIndex's range 0..1.
    WriteSetting(Setting::LanguageIndex, LanguageName == QLatin1String("Indonesia") ? 0 : 1);
    WriteSetting(Setting::LanguageName, LanguageName);
    ApplyLanguage(LanguageName);
}

void Press(QObject *object)
{
    QAccessibleActionInterface *actions = Face(object)->actionInterface();
    ASSERT_NE(actions, nullptr);
    // An ASSERT in a void helper returns only from Press; the calling test goes on after the
    // failure is recorded.
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
}

void DeleteDialogs()
{
    DeleteIfThere<frmVolume>();
    DeleteIfThere<frmInstrument>();
    DeleteIfThere<frmOption>();
    DeleteIfThere<frmAbout>();
    DeleteIfThere<frmRecord>();
    DeleteIfThere<frmInput>();
    // Runs the deletions posted by the deletions above, so the next instance() of any of these
    // dialogs builds a new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class Accessible : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OpenFirstRecordingPort(ports);
        // The opened port must leave MidiResult at 0; otherwise the test stops before the piano is
        // shown.
        ASSERT_EQ(MidiResult, 0);
        piano = frmUtama::instance();
        piano->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(piano));
        // Drops whatever was sent while opening and showing, so sent() holds only what the test
        // itself causes.
        ports->log->sent.clear();
    }

    void TearDown() override
    {
        // The piano and the Note View stay for the next test, in English.
        UseLanguage("English");
        LanguageName.clear();
        LanguageApplied = false;
        DeleteDialogs();
        piano->hide();
        CloseMidiDevice();
        SetMidiPortSource(nullptr);
        SetSynthAudioOutput(true);
    }

    std::vector<std::uint32_t> sent() const { return ports->messages(); }

    TempSettings settings;
    std::shared_ptr<RecordingPorts> ports = std::make_shared<RecordingPorts>();
    frmUtama *piano = nullptr;
};

} // namespace

TEST_F(Accessible, EveryKeyIsAButtonNamedByItsNoteInTheCurrentNaming)
{
    struct Case
    {
        int key;
        std::int16_t baseKey;
        const char *language;
        QString name;
    };
    // Key 12 is an octave above key 0 (C3 to C4), and key 40 is three octaves plus four keys, E6.
    // Base key 2 moves key 0 up two keys to D3. An empty language leaves LanguageApplied false and
    // still gives letter names.
    const Case cases[] = {
        {0, 0, "", QStringLiteral("C3")},
        {1, 0, "", QStringLiteral("C♯3")},
        {12, 0, "", QStringLiteral("C4")},
        {40, 0, "", QStringLiteral("E6")},
        {0, 2, "", QStringLiteral("D3")},
        {0, 0, "Indonesia", QStringLiteral("Do3")},
        {13, 0, "Indonesia", QStringLiteral("Do♯4")},
        {13, 0, "English", QStringLiteral("C♯4")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        BaseKey = c.baseKey;
        LanguageName = QString::fromLatin1(c.language);
        // LanguageApplied follows the case, so the empty-language cases test the naming used
        // before any language is applied.
        LanguageApplied = !LanguageName.isEmpty();
        QAccessibleInterface *face = Face(piano->key(c.key));
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), QAccessible::Button);
        EXPECT_EQ(face->text(QAccessible::Name), c.name);
    }
    BaseKey = 0;
    LanguageName.clear();
    LanguageApplied = false;
    // A label shown on the key follows the note, and a note name is said once.
    EXPECT_EQ(KeyAccessibleName(12, QStringLiteral("Q")), QStringLiteral("C4 Q"));
    piano->key(12)->setLabel({QStringLiteral("Q")});
    EXPECT_EQ(Face(piano->key(12))->text(QAccessible::Name), QStringLiteral("C4 Q"));
    piano->key(12)->setLabel({QStringLiteral("C4")});
    EXPECT_EQ(Face(piano->key(12))->text(QAccessible::Name), QStringLiteral("C4"));
    piano->key(12)->setLabel({});

    // A screen reader walking the piano window finds all 41.
    QAccessibleInterface *window = Face(piano);
    int keys = 0;
    // Counts the piano window's children that are buttons with a name; all kKeyCount keys must be
    // found this way.
    for (int i = 0; i < window->childCount(); ++i) {
        QAccessibleInterface *child = window->child(i);
        if (child && child->role() == QAccessible::Button && !child->text(QAccessible::Name).isEmpty())
            ++keys;
    }
    EXPECT_EQ(keys, frmUtama::kKeyCount);
}

TEST_F(Accessible, AKeysPressActionPlaysItAsAMousePressAndReleaseDo)
{
    // Cleared first so the note text can be compared whole.
    frmNote::instance()->note().clear();
    Press(piano->key(12));
    EXPECT_TRUE(piano->keyShowsPressed(12));
    EXPECT_TRUE(Face(piano->key(12))->state().pressed);
    // Key 12, named C4, sends note number 60 with velocity 127, and nothing else yet.
    EXPECT_EQ(sent(), (std::vector<std::uint32_t>{NoteOnMessage(0, 60, 127)}));
    // Written down as a key pressed by hand.
    EXPECT_EQ(frmNote::instance()->note().text(), QStringLiteral(" ") + NoteSymbol);

    // The press action holds the key for kKeyActionHoldMs; the test waits up to five times that
    // for the release and its note-off.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !piano->keyShowsPressed(12); }, kKeyActionHoldMs * 5));
    EXPECT_FALSE(Face(piano->key(12))->state().pressed);
    EXPECT_EQ(sent(), (std::vector<std::uint32_t>{NoteOnMessage(0, 60, 127), NoteOffMessage(0, 60)}));
}

TEST_F(Accessible, TheMenuLabelsAreMenuButtonsNamedInTheCurrentLanguageThatOpenTheirMenus)
{
    const char *names[] = {"MENU", "TOOL", "HELP"};
    for (int k = 0; k < 3; ++k) {
        QAccessibleInterface *face = Face(piano->lblMenu[k]);
        EXPECT_EQ(face->role(), QAccessible::ButtonMenu);
        EXPECT_EQ(face->text(QAccessible::Name), QString::fromLatin1(names[k]));
    }
    UseLanguage("Indonesia");
    EXPECT_EQ(NameOf(piano->lblMenu[2]), QStringLiteral("BANTU"));

    QMenu *help = frmMenu::instance()->mnuHelp;
    bool shown = false;
    // The menu runs its own event loop, so it is closed from a zero-time timer inside that loop.
    // The connection is removed afterwards because the menu object lives on in frmMenu.
    const auto seen = QObject::connect(help, &QMenu::aboutToShow, [&shown, help] {
        shown = true;
        QTimer::singleShot(0, help, &QMenu::close);
    });
    Press(piano->lblMenu[2]);
    EXPECT_TRUE(QTest::qWaitFor([&shown] { return shown; }, 2000));
    QObject::disconnect(seen);
}

TEST_F(Accessible, TheAboutBoxsOkIsAButtonThatClosesIt)
{
    frmAbout *about = frmAbout::instance();
    about->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
    for (QLabel *ok : {about->Label2, about->Label3}) {
        EXPECT_EQ(Face(ok)->role(), QAccessible::Button);
        EXPECT_EQ(NameOf(ok), QStringLiteral("OK"));
    }
    Press(about->Label2);
    EXPECT_TRUE(QTest::qWaitFor([] { return ClosedAndGone<frmAbout>(); }, 2000));

    // Under the pointer the larger OK covers the resting one; a press on
    // either still closes the box.
    about = frmAbout::instance();
    about->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
    // The pointer look is set up by hand, as in the About box tests. The press goes to the now
    // disabled Label2 and must still close the box.
    about->Label2->setEnabled(false);
    about->Label3->show();
    Press(about->Label2);
    EXPECT_TRUE(QTest::qWaitFor([] { return ClosedAndGone<frmAbout>(); }, 2000));
}

TEST_F(Accessible, ControlsWhoseFaceSaysNoWordsAreNamedInTheCurrentLanguage)
{
    struct Case
    {
        const char *what;
        std::function<QWidget *()> control;
        const char *english;
        const char *indonesian;
    };
    const Case cases[] = {
        {"close picture", []() -> QWidget * { return frmRecord::instance()->picClose; }, "Close", "Tutup"},
        {"file name", []() -> QWidget * { return frmRecord::instance()->txtFileName; }, "File name", "Nama file"},
        {"...", []() -> QWidget * { return frmRecord::instance()->cmdChoose; }, "Choose file", "Pilih file"},
        {"channel -", []() -> QWidget * { return frmVolume::instance()->cmdMin[0]; }, "Channel down", "Kanal turun"},
        {"volume +", []() -> QWidget * { return frmVolume::instance()->cmdPlus[2]; }, "Volume up", "Volume naik"},
        {"channel bar", []() -> QWidget * { return frmVolume::instance()->PBChannel; }, "Channel", "Kanal"},
        {"instruments", []() -> QWidget * { return frmInstrument::instance()->lstInstrument; }, "Instrument", "Instrumen"},
        {"base keys", []() -> QWidget * { return frmInstrument::instance()->lstBaseKey; }, "Base Key", "Kunci"},
        {"languages", []() -> QWidget * { return frmOption::instance()->cmbLanguage; }, "Language :", "Bahasa :"},
        {"note text", []() -> QWidget * { return frmNote::instance()->RTF; }, "Note text", "Teks not"},
    };
    // Returning to Indonesian after English checks that the names change on each switch, not only
    // the first time.
    for (const char *language : {"Indonesia", "English", "Indonesia"}) {
        UseLanguage(language);
        // QByteArray compares contents; comparing the two char pointers would compare addresses.
        const bool english = QByteArray(language) == "English";
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + " in " + language);
            EXPECT_EQ(SpokenAs(c.control()), QString::fromUtf8(english ? c.english : c.indonesian));
        }
    }
    // The close picture's tool tip says what its name says; the file name's
    // still shows the whole path.
    EXPECT_EQ(frmRecord::instance()->picClose->toolTip(), QStringLiteral("Tutup"));
    EXPECT_EQ(frmRecord::instance()->txtFileName->toolTip(), frmRecord::instance()->txtFileName->text());

    // A window made afresh takes the language too, and the press of the
    // picture closes its window.
    DeleteDialogs();
    EXPECT_EQ(NameOf(frmRecord::instance()->picClose), QStringLiteral("Tutup"));
    frmRecord::instance()->show();
    Press(frmRecord::instance()->picClose);
    EXPECT_TRUE(QTest::qWaitFor([] { return !frmRecord::exists(); }, 2000));
}

TEST_F(Accessible, EveryControlOfEveryWindowHasAName)
{
    // What a screen reader stops at: anything that acts or says something.
    const QList<QAccessible::Role> controls = {
        QAccessible::Button,      QAccessible::ButtonMenu, QAccessible::CheckBox,    QAccessible::RadioButton,
        QAccessible::ComboBox,    QAccessible::List,       QAccessible::ProgressBar, QAccessible::EditableText,
        QAccessible::StaticText,  QAccessible::Grouping,   QAccessible::Slider,      QAccessible::SpinBox,
    };
    // "" means no language applied at all, as teardown leaves it; the second pass stores and
    // applies Indonesian first.
    for (const char *language : {"", "Indonesia"}) {
        if (*language)
            UseLanguage(language);
        // Each is looked at as it is made; the Option dialog, whose making
        // applies the stored language to every window, comes last.
        const std::function<QWidget *()> windows[] = {
            [this] { return piano; },
            [] { return frmVolume::instance(); },
            [] { return frmInstrument::instance(); },
            [] { return frmNote::instance(); },
            [] { return frmRecord::instance(); },
            [] { return frmAbout::instance(); },
            [] { return frmInput::instance(); },
            [] { return frmOption::instance(); },
        };
        for (const auto &made : windows) {
            QWidget *window = made();
            for (QWidget *w : window->findChildren<QWidget *>()) {
                // Hidden controls are skipped, such as the About box's Label3 at rest.
                if (!w->isVisibleTo(window))
                    continue;
                QAccessibleInterface *face = Face(w);
                if (!face || !controls.contains(face->role()))
                    continue;
                // A frame without a caption only groups; its controls speak.
                if (face->role() == QAccessible::Grouping)
                    continue;
                // The message names the window class, the widget class, its object name, its role
                // and the language, so a failure points at the control.
                EXPECT_FALSE(SpokenAs(w).trimmed().isEmpty())
                    << window->metaObject()->className() << " " << w->metaObject()->className() << " "
                    << w->objectName().toStdString() << " role " << face->role() << " in '" << language << "'";
            }
        }
        DeleteDialogs();
    }
}

namespace {

// Shows a modal dialog as the menu would (without waiting in its loop) and
// makes it the active window, so that keys go where the user's would.
bool ShowActive(QDialog *dialog)
{
    // show() rather than exec(), so the test keeps running while the dialog is up; activation is
    // awaited for up to two seconds.
    dialog->show();
    if (!QTest::qWaitForWindowExposed(dialog))
        return false;
    dialog->activateWindow();
    return QTest::qWaitFor([dialog] { return QApplication::activeWindow() == dialog; }, 2000);
}

// A key as the window system delivers it: to the focus widget, through the
// access keys of the window.
void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Sent to the active window's QWindow, so focus handling and shortcuts route the key as for a
    // real key press.
    QTest::keyClick(QApplication::activeWindow()->windowHandle(), static_cast<Qt::Key>(key), modifiers);
}

QString Focused()
{
    QWidget *w = QApplication::focusWidget();
    return w ? w->objectName() : QStringLiteral("<none>");
}

} // namespace

// The menus open from the keyboard: F10 the first, Alt with a label's first
// letter that label's, whatever the language.
TEST_F(Accessible, TheMenusOpenFromTheKeyboard)
{
    piano->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(piano));
    piano->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == piano; }, 2000));
    struct Case
    {
        const char *language;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int menu;
    };
    const Case cases[] = {
        {"", Qt::Key_F10, Qt::NoModifier, 0},        {"", Qt::Key_T, Qt::AltModifier, 1},
        {"", Qt::Key_H, Qt::AltModifier, 2},          {"Indonesia", Qt::Key_B, Qt::AltModifier, 2},
        {"Indonesia", Qt::Key_M, Qt::AltModifier, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.language) + " menu " + std::to_string(c.menu));
        if (*c.language)
            UseLanguage(c.language);
        // The menu runs its own loop; it is looked at, and closed, from there.
        QMenu *opened = nullptr;
        QTimer watch;
        int ticks = 0;
        // Polls every 10 ms from inside the menu's loop. It stops once a menu is found, or after
        // 100 ticks, so a menu that never opens does not leave it firing.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            opened = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (opened)
                opened->close();
            if (opened || ++ticks > 100)
                watch.stop();
        });
        watch.start(10);
        // keyClick returns only after the menu's loop ends, which the timer brings about by
        // closing the menu.
        QTest::keyClick(piano->windowHandle(), c.key, c.modifiers);
        watch.stop();
        EXPECT_EQ(opened, frmMenu::instance()->menuForLabel(c.menu));
    }
}

// The Record Control closes from the keyboard alone: Tab reaches its close
// picture, and Space presses it.
TEST_F(Accessible, TheRecordControlClosesFromTheKeyboard)
{
    frmRecord *w = frmRecord::instance();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }, 2000));
    // At most eight Tabs; the assertion fails if picClose is never reached.
    for (int i = 0; i < 8 && Focused() != QStringLiteral("picClose"); ++i)
        Key(Qt::Key_Tab);
    ASSERT_EQ(Focused(), QStringLiteral("picClose"));
    Key(Qt::Key_Space);
    EXPECT_TRUE(QTest::qWaitFor([] { return !frmRecord::exists(); }, 2000));
}

TEST_F(Accessible, TabGoesThroughEachDialogAsItsControlsRead)
{
    struct Case
    {
        const char *dialog;
        std::function<QDialog *()> open;
        // Each list ends with its first control, which checks that Tab wraps around inside the
        // dialog.
        QStringList order; // from the control that has the focus when the dialog opens
    };
    const Case cases[] = {
        {"Volume", [] { return frmVolume::instance(); },
         {"cmdOk", "cmdCancel", "cmdMin0", "cmdPlus0", "cmdMin2", "cmdPlus2", "cmdOk"}},
        {"Instrument", [] { return frmInstrument::instance(); },
         {"lstInstrument", "lstMidi", "lstBaseKey", "cmdChoose", "cmdCancel", "lstInstrument"}},
        {"Option", [] { return frmOption::instance(); },
         {"cmbLanguage", "optFreq0", "cmdOk", "cmdCancel", "cmbLanguage"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dialog);
        QDialog *dialog = c.open();
        ASSERT_TRUE(ShowActive(dialog));
        QStringList order{Focused()};
        // The first entry is read before any Tab, so a list of n names takes n-1 Tabs.
        for (int i = 1; i < c.order.size(); ++i) {
            Key(Qt::Key_Tab);
            order << Focused();
        }
        EXPECT_EQ(order, c.order);
        DeleteDialogs();
    }
}

TEST_F(Accessible, EnterAndEscapeDoInEachDialogWhatItsButtonsSay)
{
    struct Case
    {
        const char *what;
        std::function<QDialog *()> open;
        std::function<void()> keys;
        bool closes;
        std::function<bool()> stored; // what the keys left in the store
    };
    const Case cases[] = {
        // Volume and Instrument: Enter is OK and Choose; Esc is not Cancel.
        {"Volume, Esc", [] { return frmVolume::instance(); }, [] { Key(Qt::Key_Escape); }, false,
         [] { return !ReadSavedSetting(Setting::Channel); }},
        {"Volume, + then Enter", [] { return frmVolume::instance(); },
         [] {
             // From OK, three Tabs reach channel "+". Space raises the channel from 0 to 1, and
             // Enter then acts as OK and stores 1.
             for (int tab = 0; tab < 3; ++tab) // OK, Cancel, channel "-", channel "+"
                 Key(Qt::Key_Tab);
             Key(Qt::Key_Space);
             Key(Qt::Key_Enter);
         },
         true, [] { return ReadSavedSetting(Setting::Channel) == 1; }},
        {"Volume, Tab to Cancel and Space", [] { return frmVolume::instance(); },
         [] {
             Key(Qt::Key_Tab);
             Key(Qt::Key_Space);
         },
         true, [] { return !ReadSavedSetting(Setting::Channel); }},
        {"Instrument, Esc", [] { return frmInstrument::instance(); }, [] { Key(Qt::Key_Escape); }, false,
         [] { return !ReadSavedSetting(Setting::InstrumentIndex); }},
        {"Instrument, Down then Enter in the list", [] { return frmInstrument::instance(); },
         [] {
             // Down moves the list from instrument 0 to 1, and Return acts as Choose and stores 1.
             Key(Qt::Key_Down);
             Key(Qt::Key_Return);
         },
         true, [] { return ReadSavedSetting(Setting::InstrumentIndex) == 1; }},
        // Option: Enter is OK, Esc is Cancel.
        {"Option, Esc", [] { return frmOption::instance(); }, [] { Key(Qt::Key_Escape); }, true,
         [] { return !ReadSavedSetting(Setting::LanguageName); }},
        {"Option, Enter", [] { return frmOption::instance(); }, [] { Key(Qt::Key_Return); }, true,
         [] { return ReadSavedSetting(Setting::LanguageName) == QStringLiteral("English"); }},
        // About: both close it, as its OK does.
        {"About, Esc", [] { return frmAbout::instance(); }, [] { Key(Qt::Key_Escape); }, true, [] { return true; }},
        {"About, Enter", [] { return frmAbout::instance(); }, [] { Key(Qt::Key_Return); }, true, [] { return true; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own TempSettings; the checks that expect nothing stored rely on not
        // seeing what earlier cases wrote.
        TempSettings fresh;
        // QPointer becomes null if the dialog is deleted, so a close counts whether the dialog was
        // hidden or destroyed.
        const QPointer<QDialog> dialog = c.open();
        ASSERT_TRUE(ShowActive(dialog));
        c.keys();
        // Runs posted deletions so that a dialog whose deletion was posted shows up as null before
        // the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(dialog.isNull() || !dialog->isVisible(), c.closes);
        EXPECT_TRUE(c.stored());
        DeleteDialogs();
    }
}

