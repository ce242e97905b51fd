/*
 * Resets the program around each test and gives tests ways to inspect its windows. SetUp applies
 * the language, turns synth audio off, installs a MIDI port source without ports and removes every
 * window; TearDown undoes these in reverse order. The other helpers delete and count windows,
 * store settings strings, and switch language the way the Option dialog does. A shared caption
 * table is read back from the live windows and turned into "control=text" lists, so tests can
 * compare what is shown against either language column.
 */
#include "windowsfixture.h"

#include "app/frmmenu.h"
#include "app/frmutama.h"
#include "app/kit/globals.h"
#include "midi/frminstrument.h"
#include "midi/frmvolume.h"
#include "midi/midisink.h"
#include "midi/modmidi.h"
#include "midi/rtmidiports.h"
#include "notes/frmnote.h"
#include "recording/frmrecord.h"
#include "settings/frmoption.h"
#include "settings/modlanguage.h"
#include "settings/modregistry.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {


} // namespace

void WindowsTest::SetUp()
{
    // As the program does at start-up: windows created later take the
    // language applied before them.
    InstallLanguage();
    // Audio off and a portless source keep tests away from real MIDI output; TearDown turns both
    // back.
    SetSynthAudioOutput(false);
    // Kept in the fixture's shared_ptr, so the source outlives every window until TearDown clears
    // it.
    ports = MakeNoMidiPorts();
    SetMidiPortSource(ports);
    // Windows left by an earlier test would still show that test's language and state, so every
    // test starts with none.
    DestroyAllWindows();
}

void WindowsTest::TearDown()
{
    // Windows go first, then the device is closed before its port source is cleared, and audio is
    // restored last.
    DestroyAllWindows();
    CloseMidiDevice();
    SetMidiPortSource(nullptr);
    SetSynthAudioOutput(true);
}

void FlushDeletes()
{
    // A null receiver flushes pending deleteLater requests for every object, without needing a
    // running event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void DestroyAllWindows()
{
    // The first flush ends deletions already queued, so no half-gone window is found below; the
    // second ends any queued while these windows were taken down.
    FlushDeletes();
    // Dialogs are removed before frmMenu, and frmUtama last.
    DeleteIfThere<frmOption>();
    DeleteIfThere<frmVolume>();
    DeleteIfThere<frmInstrument>();
    DeleteIfThere<frmRecord>();
    DeleteIfThere<frmNote>();
    DeleteIfThere<frmMenu>();
    DeleteIfThere<frmUtama>();
    FlushDeletes();
}

int CountWindows(const char *className)
{
    int n = 0;
    // Hidden windows count too, and inherits() also matches subclasses of the named class.
    for (QWidget *w : QApplication::topLevelWidgets())
        n += w->inherits(className) ? 1 : 0;
    return n;
}

void Store(const QString &key, const QString &name, const QString &text)
{
    // The status code is dropped, so a failed write goes unnoticed here; tests that care call
    // RegWriteString themselves.
    RegWriteString(key, name, text);
}

void ChooseLanguage(const QString &name)
{
    // Index becomes "0" for any case of "Indonesia" and "1" for every other name: "indonesia"
    // gives "0", "English" gives "1". Name keeps the text as given.
    Store(kKeyLanguage, QStringLiteral("Index"), name.toUpper() == QStringLiteral("INDONESIA") ? "0" : "1");
    Store(kKeyLanguage, QStringLiteral("Name"), name);
    // The global is set before applying, because windows created during ApplyLanguage read the
    // current name.
    LanguageName = name;
    ApplyLanguage(LanguageName);
}

const std::vector<CaptionCheck> &CaptionChecks()
{
    // The tables as the user reads them, letter for letter, in table order.
    static const std::vector<CaptionCheck> rows = {
        {"frmUtama.lblMenu0", [] { return frmUtama::instance()->lblMenu[0]->text(); }, "MENU", "MENU"},
        {"frmUtama.lblMenu1", [] { return frmUtama::instance()->lblMenu[1]->text(); }, "TOOL", "TOOL"},
        {"frmUtama.lblMenu2", [] { return frmUtama::instance()->lblMenu[2]->text(); }, "BANTU", "HELP"},
        {"frmVolume.lblOption0", [] { return frmVolume::instance()->lblOption[0]->text(); }, "Kanal", "Channel"},
        {"frmVolume.lblOption2", [] { return frmVolume::instance()->lblOption[2]->text(); }, "Volume", "Volume"},
        {"frmVolume.cmdOk", [] { return frmVolume::instance()->cmdOk->text(); }, "&Ok", "&Ok"},
        {"frmVolume.cmdCancel", [] { return frmVolume::instance()->cmdCancel->text(); }, "&Batal", "&Cancel"},
        {"frmRecord.cmdRecord", [] { return frmRecord::instance()->cmdRecord->text(); }, "&Rekam", "&Record"},
        {"frmRecord.cmdPlay", [] { return frmRecord::instance()->cmdPlay->text(); }, "&Mainkan", "&Play"},
        {"frmRecord.cmdStop", [] { return frmRecord::instance()->cmdStop->text(); }, "&Berhenti", "&Stop"},
        {"frmRecord.Frame1", [] { return frmRecord::instance()->Frame1->title(); }, "Penyimpanan File", "File Save"},
        {"frmOption.Label1", [] { return frmOption::instance()->Label1->text(); }, "Bahasa :", "Language :"},
        {"frmOption.Frame1", [] { return frmOption::instance()->Frame1->title(); }, "Jenis rekaman", "Record Options"},
        {"frmOption.cmdOk", [] { return frmOption::instance()->cmdOk->text(); }, "&Ok", "&Ok"},
        {"frmOption.cmdCancel", [] { return frmOption::instance()->cmdCancel->text(); }, "&Batal", "&Cancel"},
        {"frmNote.cmdOpen", [] { return frmNote::instance()->cmdOpen->text(); }, "&Buka", "&Open"},
        {"frmNote.cmdClear", [] { return frmNote::instance()->cmdClear->text(); }, "&Hapus", "&Clear"},
        {"frmNote.cmdClose", [] { return frmNote::instance()->cmdClose->text(); }, "&Tutup", "C&lose"},
        {"frmNote.cmdPlay", [] { return frmNote::instance()->cmdPlay->text(); }, "&Mainkan", "&Play"},
        {"frmNote.cmdSave", [] { return frmNote::instance()->cmdSave->text(); }, "&Simpan", "&Save"},
        {"frmNote.cmdStop", [] { return frmNote::instance()->cmdStop->text(); }, "&Berhenti", "St&op"},
        {"frmNote.optTempo0", [] { return frmNote::instance()->optTempo[0]->text(); }, "Lambat", "Slow"},
        {"frmNote.optTempo1", [] { return frmNote::instance()->optTempo[1]->text(); }, "Sedang", "Medium"},
        {"frmNote.optTempo2", [] { return frmNote::instance()->optTempo[2]->text(); }, "Cepat", "Fast"},
        {"frmInstrument.Label1_0", [] { return frmInstrument::instance()->Label1[0]->text(); },
         "Pilih Musik Instrumen :", "Select Instrument Music :"},
        {"frmInstrument.Label1_1", [] { return frmInstrument::instance()->Label1[1]->text(); }, "Pilih Midi Out :",
         "Select Midi Out :"},
        {"frmInstrument.Label1_2", [] { return frmInstrument::instance()->Label1[2]->text(); }, "Kunci :",
         "Base Key :"},
        {"frmInstrument.cmdChoose", [] { return frmInstrument::instance()->cmdChoose->text(); }, "&Pilih", "&Choose"},
        {"frmInstrument.cmdCancel", [] { return frmInstrument::instance()->cmdCancel->text(); }, "&Batal", "&Cancel"},
        {"frmMenu.mnuAbout", [] { return frmMenu::instance()->mnuAbout->text(); }, "&Tentang Program", "&About"},
        {"frmMenu.mnuExit", [] { return frmMenu::instance()->mnuExit->text(); }, "&Keluar", "E&xit"},
        {"frmMenu.mnuInstrument", [] { return frmMenu::instance()->mnuInstrument->text(); }, "Instrumen &Musik",
         "&Set Instrument"},
        {"frmMenu.mnuNote", [] { return frmMenu::instance()->mnuNote->text(); }, "&Note view", "&Note view"},
        {"frmMenu.mnuOption", [] { return frmMenu::instance()->mnuOption->text(); }, "&Pilihan", "&Option"},
        {"frmMenu.mnuReadme", [] { return frmMenu::instance()->mnuReadme->text(); }, "&Baca saya", "Read &Me"},
        {"frmMenu.mnuRecord", [] { return frmMenu::instance()->mnuRecord->text(); }, "&Record Kontrol",
         "&Record Control"},
        {"frmMenu.mnuVolume", [] { return frmMenu::instance()->mnuVolume->text(); }, "&Volume Kontrol",
         "&Volume Control"},
        {"frmMenu.mnuFHelp", [] { return frmMenu::instance()->mnuFHelp->text(); }, "&Bantuan", "&Help"},
    };
    return rows;
}

QStringList CaptionsShown()
{
    QStringList shown;
    // Rows keep table order, so the lists compare element by element. For example, under English
    // the third entry is "frmUtama.lblMenu2=HELP".
    for (const CaptionCheck &row : CaptionChecks())
        shown << QString::fromLatin1(row.control) + QLatin1Char('=') + row.read();
    return shown;
}

QStringList IndonesianColumn()
{
    QStringList column;
    for (const CaptionCheck &row : CaptionChecks())
        column << QString::fromLatin1(row.control) + QLatin1Char('=') + QString::fromLatin1(row.indonesian);
    return column;
}

QStringList EnglishColumn()
{
    QStringList column;
    for (const CaptionCheck &row : CaptionChecks())
        column << QString::fromLatin1(row.control) + QLatin1Char('=') + QString::fromLatin1(row.english);
    return column;
}
