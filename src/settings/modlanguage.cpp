#include "settings/modlanguage.h"

#include "app/frmmenu.h"
#include "app/frmutama.h"
#include "app/globals.h"
#include "midi/frminstrument.h"
#include "midi/frmvolume.h"
#include "notes/frmnote.h"
#include "recording/frmrecord.h"
#include "settings/frmoption.h"
#include "settings/modregistry.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Frames carry a title, everything else a text.
template <class Control>
void SetCaption(Control *control, const QString &text)
{
    if (!control)
        return;
    if constexpr (requires { control->setTitle(text); })
        control->setTitle(text);
    else
        control->setText(text);
}

using CaptionSetter = void (*)(const QString &);

struct CaptionRow
{
    CaptionSetter set;
    const char *indonesian;
    const char *english;
};

// Both columns are applied from the top: window by window, and each row
// reaches its window through instance(), so a missing window is created (and
// loaded) right where its first row comes. The English column differs from
// the built-in captions in six places, so applying it changes a fresh window.
const CaptionRow kCaptions[] = {
    {[](const QString &t) { SetCaption(frmUtama::instance()->lblMenu[0], t); }, "MENU", "MENU"},
    {[](const QString &t) { SetCaption(frmUtama::instance()->lblMenu[1], t); }, "TOOL", "TOOL"},
    {[](const QString &t) { SetCaption(frmUtama::instance()->lblMenu[2], t); }, "BANTU", "HELP"},

    {[](const QString &t) { SetCaption(frmVolume::instance()->lblOption[0], t); }, "Kanal", "Channel"},
    {[](const QString &t) { SetCaption(frmVolume::instance()->lblOption[2], t); }, "Volume", "Volume"},
    {[](const QString &t) { SetCaption(frmVolume::instance()->cmdOk, t); }, "&Ok", "&Ok"},
    {[](const QString &t) { SetCaption(frmVolume::instance()->cmdCancel, t); }, "&Batal", "&Cancel"},

    {[](const QString &t) { SetCaption(frmRecord::instance()->cmdRecord, t); }, "&Rekam", "&Record"},
    {[](const QString &t) { SetCaption(frmRecord::instance()->cmdPlay, t); }, "&Mainkan", "&Play"},
    {[](const QString &t) { SetCaption(frmRecord::instance()->cmdStop, t); }, "&Berhenti", "&Stop"},
    {[](const QString &t) { SetCaption(frmRecord::instance()->Frame1, t); }, "Penyimpanan File", "File Save"},

    {[](const QString &t) { SetCaption(frmOption::instance()->Label1, t); }, "Bahasa :", "Language :"},
    {[](const QString &t) { SetCaption(frmOption::instance()->Frame1, t); }, "Jenis rekaman", "Record Options"},
    {[](const QString &t) { SetCaption(frmOption::instance()->cmdOk, t); }, "&Ok", "&Ok"},
    {[](const QString &t) { SetCaption(frmOption::instance()->cmdCancel, t); }, "&Batal", "&Cancel"},

    {[](const QString &t) { SetCaption(frmNote::instance()->cmdOpen, t); }, "&Buka", "&Open"},
    {[](const QString &t) { SetCaption(frmNote::instance()->cmdClear, t); }, "&Hapus", "&Clear"},
    {[](const QString &t) { SetCaption(frmNote::instance()->cmdClose, t); }, "&Tutup", "C&lose"},
    {[](const QString &t) { SetCaption(frmNote::instance()->cmdPlay, t); }, "&Mainkan", "&Play"},
    {[](const QString &t) { SetCaption(frmNote::instance()->cmdSave, t); }, "&Simpan", "&Save"},
    {[](const QString &t) { SetCaption(frmNote::instance()->cmdStop, t); }, "&Berhenti", "St&op"},
    {[](const QString &t) { SetCaption(frmNote::instance()->optTempo[0], t); }, "Lambat", "Slow"},
    {[](const QString &t) { SetCaption(frmNote::instance()->optTempo[1], t); }, "Sedang", "Medium"},
    {[](const QString &t) { SetCaption(frmNote::instance()->optTempo[2], t); }, "Cepat", "Fast"},

    {[](const QString &t) { SetCaption(frmInstrument::instance()->Label1[0], t); }, "Pilih Musik Instrumen :",
     "Select Instrument Music :"},
    {[](const QString &t) { SetCaption(frmInstrument::instance()->Label1[1], t); }, "Pilih Midi Out :",
     "Select Midi Out :"},
    {[](const QString &t) { SetCaption(frmInstrument::instance()->Label1[2], t); }, "Kunci :", "Base Key :"},
    {[](const QString &t) { SetCaption(frmInstrument::instance()->cmdChoose, t); }, "&Pilih", "&Choose"},
    {[](const QString &t) { SetCaption(frmInstrument::instance()->cmdCancel, t); }, "&Batal", "&Cancel"},

    {[](const QString &t) { SetCaption(frmMenu::instance()->mnuAbout, t); }, "&Tentang Program", "&About"},
    {[](const QString &t) { SetCaption(frmMenu::instance()->mnuExit, t); }, "&Keluar", "E&xit"},
    {[](const QString &t) { SetCaption(frmMenu::instance()->mnuInstrument, t); }, "Instrumen &Musik",
     "&Set Instrument"},
    {[](const QString &t) { SetCaption(frmMenu::instance()->mnuNote, t); }, "&Note view", "&Note view"},
    {[](const QString &t) { SetCaption(frmMenu::instance()->mnuOption, t); }, "&Pilihan", "&Option"},
    {[](const QString &t) { SetCaption(frmMenu::instance()->mnuReadme, t); }, "&Baca saya", "Read &Me"},
    {[](const QString &t) { SetCaption(frmMenu::instance()->mnuRecord, t); }, "&Record Kontrol", "&Record Control"},
    {[](const QString &t) { SetCaption(frmMenu::instance()->mnuVolume, t); }, "&Volume Kontrol", "&Volume Control"},
    {[](const QString &t) { SetCaption(frmMenu::instance()->mnuFHelp, t); }, "&Bantuan", "&Help"},
};

void ApplyColumn(const char *CaptionRow::*column)
{
    for (const CaptionRow &row : kCaptions)
        row.set(QString::fromLatin1(row.*column));
}

void ApplyIndonesian()
{
    ApplyColumn(&CaptionRow::indonesian);
}

void ApplyEnglish()
{
    ApplyColumn(&CaptionRow::english);
}

} // namespace

void ApplyLanguage(const QString &name)
{
    // Decided before any window is created: their loads overwrite RegValue,
    // which start-up passes in, and may apply a language themselves.
    const QString upper = name.toUpper();
    if (upper == QLatin1String("INDONESIA")) {
        ApplyIndonesian();
    } else if (upper == QLatin1String("ENGLISH")) {
        ApplyEnglish();
    } else {
        LanguageApplied = false;
        return;
    }
    LanguageApplied = true;
}

void ApplyLanguageOnLoad()
{
    if (LanguageApplied)
        ApplyLanguage(LanguageName);
}

void LoadLanguageSetting()
{
    RegKeyPath = kKeyLanguage;
    RegReadString(RegKeyPath, QStringLiteral("Name"), RegValue);
    if (RegValue.isEmpty())
        return;
    ApplyLanguage(RegValue);
    // Not RegValue: the loads of the windows just created have overwritten it.
    LanguageName = frmOption::instance()->cmbLanguage->currentText();
}
