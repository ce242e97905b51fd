#include "settings/modlanguage.h"

#include "app/kit/captions.h"
#include "app/kit/globals.h"
#include "settings/settingstable.h"

#include <QComboBox>

namespace {

struct CaptionRow
{
    const char *window;  // the class name it registered under
    const char *control; // the control's object name
    const char *indonesian;
    const char *english;
};

// Both columns are applied from the top: window by window, and each row
// reaches its window through the caption hook, so a missing window is
// created (and loaded) right where its first row comes. The English column
// differs from the built-in captions in six places, so applying it changes a
// fresh window.
const CaptionRow kCaptions[] = {
    {"frmUtama", "lblMenu0", "MENU", "MENU"},
    {"frmUtama", "lblMenu1", "TOOL", "TOOL"},
    {"frmUtama", "lblMenu2", "BANTU", "HELP"},

    {"frmVolume", "lblOption0", "Kanal", "Channel"},
    {"frmVolume", "lblOption2", "Volume", "Volume"},
    {"frmVolume", "cmdOk", "&Ok", "&Ok"},
    {"frmVolume", "cmdCancel", "&Batal", "&Cancel"},

    {"frmRecord", "cmdRecord", "&Rekam", "&Record"},
    {"frmRecord", "cmdPlay", "&Mainkan", "&Play"},
    {"frmRecord", "cmdStop", "&Berhenti", "&Stop"},
    {"frmRecord", "Frame1", "Penyimpanan File", "File Save"},
    // Where a recording's sound comes from.
    {"frmRecord", "lblSource", "Sumber:", "Source:"},
    {"frmRecord", "mnuSourcePiano", "Piano", "Piano"},
    {"frmRecord", "mnuSourceDesktop", "Suara desktop", "Desktop sound"},
    {"frmRecord", "mnuSourceInput", "Mikrofon / line in", "Microphone / line in"},

    {"frmOption", "Label1", "Bahasa :", "Language :"},
    {"frmOption", "Frame1", "Jenis rekaman", "Record Options"},
    {"frmOption", "cmdOk", "&Ok", "&Ok"},
    {"frmOption", "cmdCancel", "&Batal", "&Cancel"},

    {"frmNote", "cmdOpen", "&Buka", "&Open"},
    {"frmNote", "cmdClear", "&Hapus", "&Clear"},
    {"frmNote", "cmdClose", "&Tutup", "C&lose"},
    {"frmNote", "cmdPlay", "&Mainkan", "&Play"},
    {"frmNote", "cmdSave", "&Simpan", "&Save"},
    {"frmNote", "cmdStop", "&Berhenti", "St&op"},
    {"frmNote", "optTempo0", "Lambat", "Slow"},
    {"frmNote", "optTempo1", "Sedang", "Medium"},
    {"frmNote", "optTempo2", "Cepat", "Fast"},

    {"frmInstrument", "Label10", "Pilih Musik Instrumen :", "Select Instrument Music :"},
    {"frmInstrument", "Label11", "Pilih Midi Out :", "Select Midi Out :"},
    {"frmInstrument", "Label12", "Kunci :", "Base Key :"},
    {"frmInstrument", "cmdChoose", "&Pilih", "&Choose"},
    {"frmInstrument", "cmdCancel", "&Batal", "&Cancel"},

    {"frmMenu", "mnuAbout", "&Tentang Program", "&About"},
    {"frmMenu", "mnuExit", "&Keluar", "E&xit"},
    {"frmMenu", "mnuInstrument", "Instrumen &Musik", "&Set Instrument"},
    {"frmMenu", "mnuNote", "&Note view", "&Note view"},
    {"frmMenu", "mnuOption", "&Pilihan", "&Option"},
    {"frmMenu", "mnuReadme", "&Baca saya", "Read &Me"},
    {"frmMenu", "mnuRecord", "&Record Kontrol", "&Record Control"},
    {"frmMenu", "mnuVolume", "&Volume Kontrol", "&Volume Control"},
    {"frmMenu", "mnuFHelp", "&Bantuan", "&Help"},

    // The Note View's export.
    {"frmNote", "cmdExport", "&Ekspor", "&Export"},

    // Playing from the computer keyboard and MIDI keyboards.
    {"frmMenu", "mnuKeyboardInput", "&Keyboard dan Input MIDI", "&Keyboard and MIDI Input"},
    {"frmInput", "lblTitle", "Keyboard dan Input MIDI", "Keyboard and MIDI Input"},
    {"frmInput", "lblHint", "Klik tuts piano, lalu tekan tombol komputer yang akan memainkannya.",
     "Click a piano key, then press the computer key that is to play it."},
    {"frmInput", "cmdReset", "&Kembalikan Bawaan", "&Reset to Default"},
    {"frmInput", "fraOctave", "Tombol oktaf", "Octave keys"},
    {"frmInput", "lblOctaveDown", "Oktaf turun :", "Octave down :"},
    {"frmInput", "lblOctaveUp", "Oktaf naik :", "Octave up :"},
    {"frmInput", "fraLabels", "Label pada tuts", "Labels on the keys"},
    {"frmInput", "optLabels0", "Tidak ada", "Off"},
    {"frmInput", "optLabels1", "Nama nada", "Note names"},
    {"frmInput", "optLabels2", "Tombol komputer", "Computer keys"},
    {"frmInput", "chkVelocity", "&Kekuatan menurut tempat klik (lebih keras di tepi depan)",
     "&Velocity by where you click (louder at the front edge)"},
    {"frmInput", "fraMidi", "Input MIDI", "MIDI input"},
    {"frmInput", "itmNone", "Tidak ada", "None"},
    {"frmInput", "itmAll", "Semua input", "All inputs"},
    {"frmInput", "itmConnected", "Tersambung:", "Connected:"},
    {"frmInput", "cmdClose", "&Tutup", "&Close"},
};

// What assistive technology calls the controls whose face says nothing in
// words, in each language; applied after the captions, so every window is
// there. The windows give the English names as they are made.
const CaptionRow kSpokenNames[] = {
    {"frmVolume", "cmdMin0", "Kanal turun", "Channel down"},
    {"frmVolume", "cmdPlus0", "Kanal naik", "Channel up"},
    {"frmVolume", "cmdMin2", "Volume turun", "Volume down"},
    {"frmVolume", "cmdPlus2", "Volume naik", "Volume up"},

    {"frmRecord", "picClose", "Tutup", "Close"},
    {"frmRecord", "txtFileName", "Nama file", "File name"},
    {"frmRecord", "cmdChoose", "Pilih file", "Choose file"},

    {"frmNote", "RTF", "Teks not", "Note text"},

    {"frmInstrument", "lstInstrument", "Instrumen", "Instrument"},
    {"frmInstrument", "lstMidi", "Midi Out", "Midi Out"},
    {"frmInstrument", "lstBaseKey", "Kunci", "Base Key"},
};

void ApplyColumn(const char *CaptionRow::*column)
{
    for (const CaptionRow &row : kCaptions)
        SetCaption(CaptionWindowInstance(row.window), row.control, QString::fromLatin1(row.*column));
    for (const CaptionRow &row : kSpokenNames)
        SetSpokenName(CaptionWindowInstance(row.window), row.control, QString::fromLatin1(row.*column));
}

} // namespace

void ApplyLanguage(const QString &name)
{
    // Decided before any window is created: their loads overwrite RegValue,
    // which start-up passes in, and may apply a language themselves.
    const QString upper = name.toUpper();
    if (upper == QLatin1String("INDONESIA")) {
        ApplyColumn(&CaptionRow::indonesian);
    } else if (upper == QLatin1String("ENGLISH")) {
        ApplyColumn(&CaptionRow::english);
    } else {
        LanguageApplied = false;
        return;
    }
    LanguageApplied = true;
}

void InstallLanguage()
{
    InstallLanguageStep(&ApplyLanguage);
}

void LoadLanguageSetting()
{
    const std::optional<QString> name = ReadSavedSetting(Setting::LanguageName);
    if (!name)
        return;
    ApplyLanguage(*name);
    // From the list: the Option dialog's load selected the stored position
    // there, and that entry, not the stored name, is the current language.
    QObject *option = CaptionWindowInstance("frmOption");
    if (auto *list = option ? option->findChild<QComboBox *>(QStringLiteral("cmbLanguage")) : nullptr)
        LanguageName = list->currentText();
}
