// Every reader of a stored value takes a text the same way: start-up gives
// what the window that shows the value shows, for hand-edited texts too, so
// that merely opening a dialog and confirming it changes nothing.

#include "recordingports.h"
#include "windowsfixture.h"

#include "app/frmutama.h"
#include "app/kit/globals.h"
#include "midi/frminstrument.h"
#include "midi/frmvolume.h"
#include "midi/modmidi.h"
#include "notes/frmnote.h"
#include "recording/frmrecord.h"
#include "settings/frmoption.h"
#include "settings/modlanguage.h"
#include "settings/modregistry.h"

#include <QComboBox>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>

#include <map>

namespace {

// Settings are compared as text, so whole numbers are formatted the same way everywhere.
QString Number(int n)
{
    return QString::number(n);
}

QString Checked(const QRadioButton *option)
{
    // The flag is spelled as the stored flag texts are, so a window's state compares directly with
    // a stored value.
    return option->isChecked() ? QStringLiteral("True") : QStringLiteral("False");
}

// The program that start-up selects, as it goes out through an open port.
QString ProgramSelectedAtStartUp(const RecordingPorts &ports)
{
    // Opening device 0 gives start-up an open port to send through. Clearing the log leaves only
    // the messages LoadSoundSettings sends.
    MidiDeviceId = 0;
    OpenCurrentMidiDevice();
    ports.log->sent.clear();
    LoadSoundSettings();
    for (const SentMessage &s : ports.log->sent) {
        // A program change has the status nibble 0xC0 in the low byte and the program in the next
        // byte, masked to 7 bits. For example, a message of 0x2AC3 gives 42.
        if ((s.message & 0xF0) == 0xC0)
            return Number(static_cast<int>(s.message >> 8 & 0x7F));
    }
    // The text is "none" when start-up sent no program change at all.
    return QStringLiteral("none");
}

// The language start-up applies: the captions it leaves, or nothing.
QString LanguageAppliedAtStartUp()
{
    LoadLanguageSetting();
    // Without an applied language the result is empty, which is what a stored "Klingon" must give.
    if (!LanguageApplied)
        return QString();
    // Any captions other than the Indonesian column count as English.
    return CaptionsShown() == IndonesianColumn() ? QStringLiteral("Indonesia") : QStringLiteral("English");
}

// How one stored value is read at start-up and by the window that shows it.
struct Readers
{
    QString key;
    QString name;
    std::function<QString()> startUp;
    std::function<QString()> window;
};

class SavedSettings : public WindowsTest
{
protected:
    void SetUp() override
    {
        WindowsTest::SetUp();
        // Installing the recording ports as the MIDI port source means device opening and the
        // program check both go through the logged ports.
        SetMidiPortSource(twoPorts);
    }

    const std::map<QString, Readers> &readers() const
    {
        // The MIDI Device start-up reader adds one to MidiDeviceId so that it counts the way the
        // list rows do. The record readers clear their global before creating the window, so the
        // value seen is the one the window's creation sets.
        static const std::map<QString, Readers> table = {
            {"Channel",
             {kKeyVolume, "Channel", [] { LoadSoundSettings(); return Number(MidiChannel); },
              [] { return Number(frmVolume::instance()->PBChannel->value()); }}},
            {"Volume",
             {kKeyVolume, "Volume", [] { LoadSoundSettings(); return Number(NoteVelocity); },
              [] { return Number(frmVolume::instance()->PBVolume->value()); }}},
            {"Base Key",
             {kKeyInstrument, "Base Key", [] { LoadSoundSettings(); return Number(BaseKey); },
              [] { return Number(frmInstrument::instance()->lstBaseKey->currentRow()); }}},
            {"Instrument",
             {kKeyInstrument, "Index", [this] { return ProgramSelectedAtStartUp(*twoPorts); },
              [] { return Number(frmInstrument::instance()->lstInstrument->currentRow()); }}},
            {"MIDI Device",
             {kKeyMidiDevice, "Index", [] { OpenSavedMidiDevice(); return Number(MidiDeviceId + 1); },
              [] { return Number(frmInstrument::instance()->lstMidi->currentRow()); }}},
            {"SBits",
             {kKeyRecordOption, "SBits", [] { LoadSoundSettings(); return RecordBits; },
              [] { RecordBits.clear(); frmRecord::instance(); return RecordBits; }}},
            {"SSample",
             {kKeyRecordOption, "SSample", [] { LoadSoundSettings(); return RecordSampleRate; },
              [] { RecordSampleRate.clear(); frmRecord::instance(); return RecordSampleRate; }}},
            {"Language Index",
             {kKeyLanguage, "Index", nullptr, [] { return Number(frmOption::instance()->cmbLanguage->currentIndex()); }}},
            {"Language Name",
             {kKeyLanguage, "Name", &LanguageAppliedAtStartUp, [] { frmOption::instance(); return LanguageName; }}},
            {"Freq1", {kKeyRecordOption, "Freq1", nullptr, [] { return Checked(frmOption::instance()->optFreq[0]); }}},
            {"Freq3", {kKeyRecordOption, "Freq3", nullptr, [] { return Checked(frmOption::instance()->optFreq[2]); }}},
            {"Tempo1", {kKeyTempo, "Tempo1", nullptr, [] { return Number(frmNote::instance()->Timer1->interval()); }}},
            {"Tempo2", {kKeyTempo, "Tempo2", nullptr, [] { return Number(frmNote::instance()->Timer2->interval()); }}},
        };
        return table;
    }

    // "MIDI Mapper", "Port A", "Port B" in the MIDI list.
    std::shared_ptr<RecordingPorts> twoPorts =
        std::make_shared<RecordingPorts>(QStringList{QStringLiteral("Port A"), QStringLiteral("Port B")});
    ErrorBoxCatcher boxes;
};

TEST_F(SavedSettings, StartUpAndTheWindowsReadEveryTextAlike)
{
    struct Case
    {
        const char *value;
        const char *stored;
        const char *startUp; // nullptr: start-up does not read the value
        const char *window;  // nullptr: no window shows it
    };
    const Case cases[] = {
        {"Channel", "15", "15", "15"},
        {"Channel", " 7.0 ", "7", "7"},
        {"Channel", "99", "0", "0"},
        {"Channel", "-3", "0", "0"},
        {"Channel", "sixteen", "0", "0"},
        {"Volume", "0", "0", "0"},
        {"Volume", "200", "127", "127"},
        {"Volume", "-1", "127", "127"},
        {"Volume", "64.5", "127", "127"},
        {"Base Key", "11", "11", "11"},
        {"Base Key", "12", "0", "0"},
        {"Base Key", "-2", "0", "0"},
        {"Instrument", "127", "127", "127"},
        {"Instrument", "128", "0", "0"},
        {"Instrument", "12.5", "0", "0"},
        {"MIDI Device", "2", "2", "2"},
        {"MIDI Device", "2.0", "2", "2"},
        {"MIDI Device", "-4", "0", "0"},
        {"MIDI Device", "1.5", "0", "0"},
        {"SBits", "8", "8", "8"},
        {"SBits", "24", "16", "16"},
        {"SSample", "48000.0", "48000", "48000"},
        {"SSample", "22050", "44100", "44100"},
        {"Language Index", "0.0", nullptr, "0"},
        {"Language Index", "2", nullptr, "1"},
        {"Language Index", "abc", nullptr, "1"},
        {"Language Name", "indonesia", "Indonesia", "indonesia"},
        // Start-up applies no language unless one is stored; the dialog names
        // its default.
        {"Language Name", "Klingon", "", "English"},
        {"Freq1", "False", nullptr, "False"},
        {"Freq1", "yes", nullptr, "True"},
        {"Freq3", "TRUE", nullptr, "True"},
        {"Freq3", "1", nullptr, "False"},
        // An interval that is no valid value changes nothing: the built-in 300.
        {"Tempo1", "500", nullptr, "500"},
        {"Tempo1", "0", nullptr, "300"},
        {"Tempo2", "700", nullptr, "700"},
        {"Tempo2", "65536", nullptr, "300"},
    };
    for (const Case &c : cases) {
        // The trace names the value and its stored text, so a failure shows which case it was.
        SCOPED_TRACE(std::string(c.value) + " = \"" + c.stored + '"');
        const Readers &r = readers().at(QString::fromLatin1(c.value));
        // These checks make the case and the table agree on which readers exist, so a null in a
        // case cannot hide a reader the table has.
        ASSERT_EQ(!c.startUp, !r.startUp);
        ASSERT_EQ(!c.window, !r.window);
        // Fresh windows and a fresh store for each case keep earlier cases from leaking in. The
        // text is written only after the new store exists.
        DestroyAllWindows();
        TempSettings fresh;
        RegWriteString(r.key, r.name, QString::fromLatin1(c.stored));
        if (c.startUp) {
            EXPECT_EQ(r.startUp(), QString::fromLatin1(c.startUp));
        }
        DestroyAllWindows();
        // Resetting globals after the start-up read makes the window read the stored text itself.
        // For example, a stored Volume of "200" must give 127 by both paths, not merely by the
        // first.
        ResetGlobals();
        if (c.window) {
            EXPECT_EQ(r.window(), QString::fromLatin1(c.window));
        }
    }
}

} // namespace
