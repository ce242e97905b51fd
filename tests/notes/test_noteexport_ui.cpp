/*
 * Tests the Export button of the note window, frmNote, from the user's side. A fixture replaces
 * the common file dialog with a function that records each dialog and answers from a queue,
 * catches message boxes, and points the piano at recording ports or at the built-in synthesizer.
 * The tests check the button's place and text, and that its files match what Play sends or sounds.
 * They also check the progress dialog and cancelling, and the error messages. PlayClock drives the
 * window's three timers on a simulated clock so that a live play can be rendered frame by frame
 * and compared with the exported wave.
 */
#include "app/frmutama.h"
#include "app/kit/globals.h"
#include "app/kit/modtransparan.h"
#include "midi/modmidi.h"
#include "midi/synthoutput.h"
#include "notes/frmnote.h"
#include "notes/noteexport.h"
#include "notes/noteschedule.h"
#include "notes/notetext.h"
#include "notes/notetextview.h"
#include "recordingports.h"
#include "settings/settingstable.h"
#include "soundcheck.h"
#include "testsupport.h"

#include <smf.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Low and high keys, a repeated key, a rest, and key 20.
constexpr char16_t kTune[] = u" $ 4 ) ) ,9 ~ f";

// Gives each test a fresh note window, a recorded dialog and a 16-bit, 44100 Hz recording format.
// TearDown puts the MIDI device and synthesizer settings back afterwards.
class NoteExportView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Deletes any window a previous test left, so that settings and text set in one test
        // cannot leak into the next.
        if (frmNote::exists())
            delete frmNote::instance();
        frmUtama::instance(); // the piano whose keys the Note View plays
        // Each file dialog is logged with its mode, filter and offered name. The next queued
        // answer sets the chosen filter index and returns the chosen path; an empty queue returns
        // an empty name.
        CommonDialog::setStandIn([this](CommonDialog &dialog, CommonDialog::Mode mode, const QString &) {
            dialogs << Dialog{mode, dialog.Filter, dialog.FileName};
            if (answers.isEmpty())
                return QString();
            const auto [path, filter] = answers.takeFirst();
            dialog.FilterIndex = filter;
            return path;
        });
        // The wave export takes its format from these recording settings.
        RecordBits = QStringLiteral("16");
        RecordSampleRate = QStringLiteral("44100");
    }

    void TearDown() override
    {
        if (frmNote::exists())
            delete frmNote::instance();
        CommonDialog::setStandIn(nullptr);
        // Closes the device before the port source is cleared, so the open device does not outlive
        // the ports it was opened on.
        CloseMidiDevice();
        SetMidiPortSource(nullptr);
        SetSynthAudioOutput(true);
        SetSoundFontOverride(QString());
    }

    // The piano plays into ports that keep what they are sent.
    void openPorts()
    {
        // Device 0 then opens on the recording ports; a zero handle means the open failed.
        SetMidiPortSource(ports);
        MidiDeviceId = 0;
        OpenCurrentMidiDevice();
        ASSERT_NE(MidiOutHandle, 0);
    }

    // The piano plays through the built-in synthesizer, which sounds only
    // when the test renders it.
    bool openSynth()
    {
        // Turns the synthesizer's own audio output off, so it produces sound only when the test
        // calls render.
        SetSynthAudioOutput(false);
        MidiDeviceId = MIDI_MAPPER;
        OpenCurrentMidiDevice();
        // The built-in synthesizer is reached through MIDI_MAPPER; it opens only when a SoundFont
        // loads.
        return OpenSynth() != nullptr;
    }

    struct Dialog
    {
        CommonDialog::Mode mode;
        QString filter;
        QString fileName;
    };

    TempSettings settings;
    std::shared_ptr<RecordingPorts> ports = std::make_shared<RecordingPorts>();
    QList<Dialog> dialogs;
    QList<std::pair<QString, int>> answers; // the name chosen and the filter it was chosen under
    ErrorBoxCatcher boxes;
    QTemporaryDir dir;

    // Every message the piano has sent to the recording ports, in the order sent.
    std::vector<std::uint32_t> sent() const { return ports->messages(); }
};

// Play as the window's timers would run it, on a clock of frames instead of
// the event loop: each timer fires its interval after it was started, the end
// watcher every 10 ms; the synthesizer is rendered up to each tick.
class PlayClock
{
public:
    PlayClock(frmNote *w, std::function<void(std::int64_t frame)> renderTo, int rate)
        : m_w(w)
        , m_renderTo(std::move(renderTo))
        , m_rate(rate)
    {
    }

    // Clicks Play and runs until the playback ends by itself.
    void play()
    {
        // Clicking Play starts the timers; the loop then fires whichever is due first, until
        // NotePlaying clears or 600,000 ms (ten minutes) pass.
        m_w->cmdPlay->click();
        std::int64_t now = 0;
        std::int64_t started1 = 0;
        std::int64_t started2 = 0;
        // The end watcher, Timer3, first fires at 10 ms. Its due time also sets the default next
        // tick.
        std::int64_t watcher = 10;
        while (NotePlaying && now < 600'000) {
            std::int64_t due = watcher;
            QTimer *next = m_w->Timer3;
            // Ties go to the watcher, because the comparisons are strict, and Timer1 wins a tie
            // with Timer2. For example, with Timer1 at 100 ms the watcher fires at 10, 20 and so
            // on up to 100, and only then does Timer1 fire at 100.
            if (m_w->Timer1->isActive() && started1 + m_w->Timer1->interval() < due) {
                due = started1 + m_w->Timer1->interval();
                next = m_w->Timer1;
            }
            if (m_w->Timer2->isActive() && started2 + m_w->Timer2->interval() < due) {
                due = started2 + m_w->Timer2->interval();
                next = m_w->Timer2;
            }
            now = due;
            // Renders the synthesizer up to this moment before the timer acts, so any message the
            // timer sends takes effect at that frame.
            m_renderTo(now * m_rate / 1000);
            const bool was1 = m_w->Timer1->isActive();
            const bool was2 = m_w->Timer2->isActive();
            if (next == m_w->Timer1)
                m_w->Timer1_Timer();
            else if (next == m_w->Timer2)
                m_w->Timer2_Timer();
            else
                m_w->Timer3_Timer();
            if (next == m_w->Timer3)
                watcher += 10;
            // A timer's start moves to now when it has just fired and is still running, or when
            // this tick started it. Its next due time is then one interval later.
            if (m_w->Timer1->isActive() && (next == m_w->Timer1 || !was1))
                started1 = now;
            if (m_w->Timer2->isActive() && (next == m_w->Timer2 || !was2))
                started2 = now;
        }
        // The time at which Play stopped by itself.
        m_endMs = now;
    }

    std::int64_t endMs() const { return m_endMs; }

private:
    frmNote *m_w;
    std::function<void(std::int64_t)> m_renderTo;
    int m_rate;
    std::int64_t m_endMs = 0;
};

// The frames by which `b` lags `a` near a frame, and how alike the two are
// there: the lag, within 5 ms either way, at which the normalized
// correlation of 50 ms of sound is highest.
std::pair<int, double> BestLag(const std::vector<float> &a, const std::vector<float> &b, std::int64_t at, int rate)
{
    // At 44100 Hz the window is 2205 frames (50 ms) and lags run from −220 to +220 frames (±5 ms).
    const int span = rate / 20;
    const int most = rate / 200;
    // Starts below −1, so the first lag tried is always taken, since a correlation is never below
    // −1.
    std::pair<int, double> best{0, -2.0};
    for (int lag = -most; lag <= most; ++lag) {
        double ab = 0, aa = 0, bb = 0;
        for (int i = 0; i < span; ++i) {
            const std::int64_t ia = at + i;
            const std::int64_t ib = at + i + lag;
            // Frames outside either signal are skipped, so a window at the very start or end still
            // compares what overlaps.
            if (ia < 0 || ib < 0 || ia >= std::int64_t(a.size()) || ib >= std::int64_t(b.size()))
                continue;
            ab += double(a[ia]) * b[ib];
            aa += double(a[ia]) * a[ia];
            bb += double(b[ib]) * b[ib];
        }
        // A silent stretch gives 0 rather than dividing by zero.
        const double r = aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
        if (r > best.second)
            best = {lag, r};
    }
    return best;
}

double Rms(const std::vector<float> &x, std::size_t from, std::size_t to)
{
    double sum = 0;
    // The end is clamped to the signal's size; an empty range gives 0.
    to = std::min(to, x.size());
    for (std::size_t i = from; i < to; ++i)
        sum += double(x[i]) * x[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

} // namespace

// The window's size and every other control's place are fixed in twips. The new button must fit
// above cmdOpen, in the same column and with the same width, without touching any control or
// Label1.
TEST_F(NoteExportView, TheExportButtonJoinsTheTitleRowAndMovesNothing)
{
    frmNote *w = frmNote::instance();
    EXPECT_EQ(w->cmdExport->text(), QStringLiteral("&Export"));
    EXPECT_EQ(w->cmdExport->objectName(), QStringLiteral("cmdExport"));
    const std::vector<std::pair<QWidget *, QRect>> placed = {
        {w->cmdOpen, TwipsRect(3840, 480, 855, 375)},  {w->cmdSave, TwipsRect(3840, 1080, 855, 375)},
        {w->cmdPlay, TwipsRect(3840, 1680, 855, 375)}, {w->cmdStop, TwipsRect(3840, 2280, 855, 375)},
        {w->cmdClear, TwipsRect(3840, 2880, 855, 375)}, {w->cmdClose, TwipsRect(3840, 3480, 855, 375)},
        {w->RTF, TwipsRect(120, 480, 3615, 2775)},
    };
    for (const auto &[control, place] : placed) {
        EXPECT_EQ(control->geometry(), place) << control->objectName().toStdString();
        EXPECT_FALSE(control->geometry().intersects(w->cmdExport->geometry())) << control->objectName().toStdString();
    }
    EXPECT_FALSE(w->Label1->geometry().intersects(w->cmdExport->geometry()));
    EXPECT_TRUE(w->rect().contains(w->cmdExport->geometry()));
    EXPECT_EQ(w->cmdExport->x(), w->cmdOpen->x());
    EXPECT_EQ(w->cmdExport->width(), w->cmdOpen->width());
    EXPECT_LT(w->cmdExport->geometry().bottom(), w->cmdOpen->y());
    EXPECT_EQ(w->size(), QSize(323, 271));

    delete w;
    // After switching to Indonesian, a new window takes the translated label. The label's
    // preferred width may exceed the button by at most 12 pixels.
    LanguageName = QStringLiteral("Indonesia");
    LanguageApplied = true;
    w = frmNote::instance();
    EXPECT_EQ(w->cmdExport->text(), QStringLiteral("&Ekspor"));
    EXPECT_LE(w->cmdExport->sizeHint().width(), w->cmdExport->width() + 12);
}

// For each text, the notes Play sends through the piano must equal the note-on and note-off
// messages of the performance the export would write.
TEST_F(NoteExportView, TheExportHoldsWhatPlayPressesThroughThePiano)
{
    // Every text the walk can meet, those that would never end included:
    // the export's notes are the messages Play sends, up to where the tune is over.
    openPorts();
    MidiChannel = 5;
    NoteVelocity = 90;
    BaseKey = 4;
    const char16_t *texts[] = {u" $ 0 a", u"$ 0", u" 9,, ~ {", u" ,,,,$", u" 12 3", u" $ 0 ,", u" $ 0 ", u" $ ab",
                               u"ab cd", u"$\n@ 0", u" F x ~", kTune};
    for (const char16_t *text : texts) {
        SCOPED_TRACE(QString::fromUtf16(text).toStdString());
        frmNote *w = frmNote::instance();
        w->note().setText(text);
        // The step and hold come from the window's Timer1 and Timer2 intervals, as Play uses them;
        // the program is 0 because only notes are compared.
        const NotePerformance p = PerformNoteText(w->note().text(), w->Timer1->interval(), w->Timer2->interval(),
                                                  {MidiChannel, NoteVelocity, BaseKey, 0});
        // This schedule is used only for its steps and keys, which do not depend on the two times,
        // and for endsByItself.
        const PlaySchedule schedule = BuildPlaySchedule(w->note().text(), 300, 300);
        ports->log->sent.clear();
        w->cmdPlay->click();
        // Each step runs as the timers would: Timer1 presses, Timer2 releases, with the end
        // watcher after each. PlayKey must match the schedule's key.
        for (std::size_t step = 0; step < schedule.steps.size(); ++step) {
            w->Timer1_Timer();
            EXPECT_EQ(w->PlayKey, schedule.steps[step].key) << "step " << step;
            w->Timer3_Timer();
            w->Timer2_Timer();
            w->Timer3_Timer();
        }
        // Where the schedule ends, Play ends, or would play its last step again.
        EXPECT_EQ(NotePlaying, !schedule.endsByItself);
        w->cmdStop->click();
        std::vector<std::uint32_t> exported;
        for (const TimedMessage &m : p.messages) {
            // The mask keeps status bytes 0x80 to 0x9F and drops the bank and program setup
            // messages the export adds at the start.
            if ((m.message & 0xE0) == 0x80) // note-on and note-off
                exported.push_back(m.message);
        }
        EXPECT_EQ(sent(), exported);
    }
}

// Runs three exports with queued answers. A bare "tune" under filter 1 becomes tune.mid. A bare
// "wave" under filter 2 becomes wave.wav. "named.mid" under filter 2 stays MIDI because of its
// extension.
TEST_F(NoteExportView, TheDialogsChoiceDecidesTheKindAndTheFileHoldsThePianosSettings)
{
    openPorts();
    WriteSetting(Setting::InstrumentIndex, 40);
    MidiChannel = 9;
    frmNote *w = frmNote::instance();
    w->note().setText(kTune);
    // The first tempo option, Slow, gives 500 ms steps, which is the 500,000 µs per quarter
    // checked below.
    w->optTempo[0]->click();
    answers = {{dir.filePath(QStringLiteral("tune")), 1},
               {dir.filePath(QStringLiteral("wave")), 2},
               {dir.filePath(QStringLiteral("named.mid")), 2}};
    w->cmdExport->click();
    // The wave export is attempted only when a SoundFont can render it.
    if (!FindSoundFont().isEmpty())
        w->cmdExport->click();
    w->cmdExport->click();
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('\n')).toStdString();
    ASSERT_FALSE(dialogs.isEmpty());
    EXPECT_EQ(dialogs[0].mode, CommonDialog::Mode::Save);
    EXPECT_EQ(dialogs[0].filter, QStringLiteral("MIDI file|*.mid|Wave file|*.wav"));
    ASSERT_GE(dialogs.size(), 2);
    EXPECT_TRUE(dialogs[0].fileName.isEmpty());
    EXPECT_EQ(dialogs[1].fileName, dir.filePath(QStringLiteral("tune.mid"))); // the file written last is offered
    // The dialog object that Open and Save use keeps its own file name.
    EXPECT_TRUE(w->cdlg.FileName.isEmpty()); // Open's and Save's name is their own

    for (const char *name : {"tune.mid", "named.mid"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QString::fromLatin1(name));
        // Every standard MIDI file begins with the "MThd" header chunk.
        EXPECT_TRUE(ReadBytes(path).startsWith("MThd"));
        smf_t *smf = smf_load(QFile::encodeName(path).constData());
        ASSERT_NE(smf, nullptr);
        EXPECT_EQ(smf_get_tempo_by_number(smf, 0)->microseconds_per_quarter_note, 500'000);
        int programs = 0;
        while (smf_event_t *event = smf_get_next_event(smf)) {
            if (smf_event_is_metadata(event))
                continue;
            // Every channel message, setup included, is on channel 9, which is MidiChannel.
            EXPECT_EQ(event->midi_buffer[0] & 0x0F, 9);
            if ((event->midi_buffer[0] & 0xF0) == 0xC0) {
                EXPECT_EQ(event->midi_buffer[1], 40);
                ++programs;
            }
        }
        // Exactly one program change, holding the piano's instrument index 40.
        EXPECT_EQ(programs, 1);
        smf_delete(smf);
    }
    if (!FindSoundFont().isEmpty()) {
        EXPECT_TRUE(ReadWaveSound(dir.filePath(QStringLiteral("wave.wav"))).ok);
    }
}

// Renders a live Play of the tune through the built-in synthesizer on the simulated clock, then
// exports the same text as a wave. It checks that the two agree note by note, in timing, shape and
// loudness.
TEST_F(NoteExportView, AWaveExportSoundsAsALivePlayOfTheSameText)
{
    if (!openSynth())
        GTEST_SKIP() << "the built-in synthesizer did not open (no General MIDI SoundFont?)";
    MidiChannel = 2;
    NoteVelocity = 110;
    BaseKey = 3;
    WriteSetting(Setting::InstrumentIndex, 0);
    SelectInstrument(MidiChannel, 0);
    frmNote *w = frmNote::instance();
    w->note().setText(kTune);
    w->optTempo[2]->click(); // Fast: the notes crowd each other most

    // Live: the window's timers through the real piano into the synthesizer,
    // which renders from the moment of Play, as its sound card would take it.
    SynthOutput *synth = OpenSynth();
    // The export's rate is set to the synthesizer's, so the frames of the two recordings line up
    // one for one.
    const int kRate = static_cast<int>(synth->sampleRate());
    RecordSampleRate = QString::number(kRate); // the export in the same format
    std::vector<float> live;
    std::vector<float> left(4096), right(4096);
    // Renders in pieces of at most 4096 frames, the size of the buffers, and stores the left and
    // right average as mono.
    auto renderTo = [&](std::int64_t frame) {
        while (std::int64_t(live.size()) < frame) {
            const int n = int(std::min<std::int64_t>(4096, frame - std::int64_t(live.size())));
            synth->render(left.data(), right.data(), n);
            for (int i = 0; i < n; ++i)
                live.push_back((left[i] + right[i]) / 2);
        }
    };
    PlayClock clock(w, renderTo, kRate);
    clock.play();
    ASSERT_FALSE(NotePlaying);
    renderTo((clock.endMs() + 3000) * kRate / 1000); // the last release sounds out

    const QString path = dir.filePath(QStringLiteral("tune.wav"));
    answers = {{path, 2}};
    w->cmdExport->click();
    ASSERT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('\n')).toStdString();
    const WaveSound exported = ReadWaveSound(path);
    ASSERT_TRUE(exported.ok);
    ASSERT_EQ(exported.info.samplerate, kRate);

    // Both recordings must show the tune's seven attacks.
    const std::vector<std::int64_t> heard = FindOnsets(live, kRate);
    const std::vector<std::int64_t> onsets = FindOnsets(exported.mono, kRate);
    ASSERT_EQ(heard.size(), 7u);
    ASSERT_EQ(onsets.size(), heard.size());
    const int block = 64; // the synthesizer takes a message at its next block
    for (std::size_t i = 0; i < onsets.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(std::abs(onsets[i] - heard[i]), block);
        // Laid over each other there, the two are the same sound.
        const auto [lag, alike] = BestLag(live, exported.mono, heard[i] - kRate / 200, kRate);
        EXPECT_LE(std::abs(lag), block);
        EXPECT_GT(alike, 0.95);
        if (i > 0) {
            EXPECT_NEAR(1000.0 * double(onsets[i] - onsets[i - 1]) / kRate,
                        1000.0 * double(heard[i] - heard[i - 1]) / kRate, 5.0);
        }
    }
    // As loud, and as long: the export ends where the live sound has died away.
    const double level = Rms(exported.mono, 0, exported.mono.size()) / Rms(live, 0, exported.mono.size());
    // The ratio of whole-export RMS to live RMS over the same span must be 1 to within 5%.
    EXPECT_NEAR(level, 1.0, 0.05);
    // After the export's length the live sound is quieter than one 16-bit step, so the export did
    // not cut the tail short.
    EXPECT_LT(Rms(live, exported.mono.size(), live.size()), 1.0 / 32768);
}

// A render of about 100 minutes shows the progress dialog. Pressing its Cancel button stops the
// export with no error box and leaves the older file and no temporary file.
TEST_F(NoteExportView, ALongRenderShowsItsProgressAndCancelLeavesNothing)
{
    if (FindSoundFont().isEmpty())
        GTEST_SKIP() << "no General MIDI SoundFont is installed";
    openPorts();
    frmNote *w = frmNote::instance();
    QString tune;
    for (int i = 0; i < 3000; ++i)
        tune += QStringLiteral(" $ )");
    w->note().setText(tune);
    w->optTempo[0]->click(); // an hour and forty minutes at Slow
    const QString path = dir.filePath(QStringLiteral("long.wav"));
    WriteBytes(path, "an older file");
    answers = {{path, 2}};
    bool shown = false;
    int value = -1;
    bool again = true;
    // The click below blocks until the export ends, so this timer fires inside the progress
    // dialog's event loop 700 ms later and records what it sees there.
    QTimer::singleShot(700, [&] {
        again = w->cmdExport->isEnabled();
        auto *progress = w->findChild<QProgressDialog *>(QStringLiteral("exportProgress"));
        ASSERT_NE(progress, nullptr);
        shown = progress->isVisible();
        value = progress->value();
        auto *cancel = progress->findChild<QPushButton *>();
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
        cancel->click();
    });
    w->cmdExport->click();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(again); // no second export while one runs
    EXPECT_TRUE(w->cmdExport->isEnabled());
    // The value is strictly between 0 and 1000, which shows progress was made but the export was
    // not finished.
    EXPECT_GT(value, 0);
    EXPECT_LT(value, 1000);
    EXPECT_TRUE(boxes.texts.isEmpty()); // a cancel is no failure
    EXPECT_EQ(ReadBytes(path), QByteArray("an older file"));
    EXPECT_EQ(FolderEntries(dir.path()), QStringList{QStringLiteral("long.wav")});
}

// Exercises two failures: a write past a 16 KiB limit, and a SoundFont path that does not exist.
// Each must give one error box with the path and the reason, and keep the old file.
TEST_F(NoteExportView, AFailedExportSaysWhatFailedAndKeepsTheOldFile)
{
    openPorts();
    frmNote *w = frmNote::instance();
    w->note().setText(kTune);
    const QString path = dir.filePath(QStringLiteral("tune.wav"));
    WriteBytes(path, "an older file");

    if (!FindSoundFont().isEmpty()) {
        answers = {{path, 2}};
        {
            const FileSizeLimit fullDisk(16 * 1024);
            ASSERT_TRUE(fullDisk.active());
            w->cmdExport->click();
        }
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_EQ(boxes.texts[0], QStringLiteral("The note text could not be exported to \"%1\": writing it failed: "
                                                 "File too large.").arg(path));
        // The box returns only after its OK is pressed.
        EXPECT_EQ(boxes.returns, std::vector<BoxReturn>{BoxReturn::AfterOk});
    }

    // Where no SoundFont can be loaded, the wave export says so.
    const QString noFont = dir.filePath(QStringLiteral("gone.sf2"));
    // Makes the export load this missing SoundFont instead of the one FindSoundFont would find.
    SetSoundFontOverride(noFont);
    answers = {{path, 2}};
    boxes.texts.clear();
    w->cmdExport->click();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.texts[0], QStringLiteral("The note text could not be exported to \"%1\": no SoundFont could be "
                                             "loaded from \"%2\".").arg(path, noFont));
    EXPECT_EQ(ReadBytes(path), QByteArray("an older file"));
    EXPECT_EQ(FolderEntries(dir.path()), QStringList{QStringLiteral("tune.wav")});
}

// An empty text, a text with only silent steps, and a lone "$" each give the same message and open
// no file dialog.
TEST_F(NoteExportView, ATextThatPlaysNoKeyIsToldSoBeforeAnyDialog)
{
    frmNote *w = frmNote::instance();
    for (const char16_t *text : {u"", u" x, ,", u"$"}) {
        w->note().setText(text);
        w->cmdExport->click();
    }
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_EQ(boxes.texts,
              QStringList(3, QStringLiteral("The note text plays no key, so there is nothing to export.")));
}

TEST_F(NoteExportView, TheRealSaveDialogGivesANameWithoutExtensionTheChosenFilters)
{
    // Clears the replacement dialog function, so the real file dialog opens.
    CommonDialog::setStandIn(nullptr);
    CommonDialog dialog;
    dialog.Filter = kExportFilter;
    dialog.ExtensionFromFilter = true;
    bool answered = false;
    // The user picks "Wave file", types a bare name and presses Save.
    QTimer::singleShot(0, [&] {
        auto *shown = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->selectedNameFilter(), QStringLiteral("MIDI file (*.mid)"));
        auto *types = shown->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        auto *name = shown->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(types && name);
        // One step down in the type list moves from the first filter, MIDI, to the second, Wave.
        QTest::keyClick(types, Qt::Key_Down);
        EXPECT_EQ(shown->selectedNameFilter(), QStringLiteral("Wave file (*.wav)"));
        name->setText(QStringLiteral("tune"));
        answered = true;
        QMetaObject::invokeMethod(shown, "accept"); // Save
    });
    // ShowSave returns true when the dialog is accepted.
    ASSERT_TRUE(dialog.ShowSave(nullptr, dir.path()));
    EXPECT_TRUE(answered);
    EXPECT_EQ(dialog.FileName, dir.filePath(QStringLiteral("tune.wav")));
    // Because ExtensionFromFilter is set, the bare name gets the chosen filter's .wav extension.
    // FilterIndex is 2, the 1-based index the export uses for wave.
    EXPECT_EQ(dialog.FilterIndex, 2);
}
