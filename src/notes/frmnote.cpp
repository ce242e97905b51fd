/*
 * Gives the program one frameless tool window that holds a note text, plays it token by token on
 * the piano, saves and opens note files, and exports the same performance as a MIDI or wave file.
 * instance() builds the window on first request and runs Form_Load, which restores the saved
 * tempo. Playback uses three timers: Timer1 waits, then selects the next token and presses its
 * key; Timer2 holds that key, releases it and hands back to Timer1; Timer3 polls for the end and
 * calls StopPlayback, which resets everything. A wave export runs as a job that a local event loop
 * polls, and a shutdown hook cancels it if the program ends first.
 */
#include "notes/frmnote.h"

#include "app/kit/captions.h"
#include "app/kit/datafolder.h"
#include "app/kit/globals.h"
#include "app/kit/keyboardport.h"
#include "app/kit/modtransparan.h"
#include "app/kit/shutdown.h"
#include "app/kit/windowkit.h"
#include "notes/noteart.h"
#include "midi/modmidi.h"
#include "notes/noteexport.h"
#include "notes/notefile.h"
#include "notes/noteschedule.h"
#include "notes/notesymbols.h"
#include "notes/notetext.h"
#include "notes/notetextview.h"
#include "settings/settingstable.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace {

// A QPointer turns null when the window is deleted, so instance() builds a new one and exists()
// reports that none is there.
QPointer<frmNote> s_instance;

// The caption tables reach the window through its registration.
const CaptionWindow kCaptionWindow("frmNote", []() -> QObject * { return frmNote::instance(); });

// Slow, Medium and Fast in milliseconds, indexed like optTempo; one value sets both the wait and
// the hold timer.
constexpr std::array<int, 3> kTempoIntervals = {500, 300, 100};

} // namespace

frmNote *frmNote::instance()
{
    // Form_Load runs only after s_instance is set, so the new window is already the instance while
    // its settings load.
    if (!s_instance) {
        auto *w = new frmNote;
        s_instance = w;
        w->Form_Load();
    }
    return s_instance;
}

bool frmNote::exists()
{
    return !s_instance.isNull();
}

frmNote::frmNote()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint)
{
    setWindowTitle(QStringLiteral("Note View"));
    setObjectName(QStringLiteral("frmNote"));
    setFixedSize(TwipsToPixels(4845), TwipsToPixels(4065));
    setStyleSheet(NoteArt::WindowStyle());

    Label1 = new QLabel(QStringLiteral("NOTE VIEW"), this);
    QFont title = FontOf({"PanRoman", "DejaVu Serif"}, 14.25);
    title.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    Label1->setFont(title);
    Label1->setStyleSheet(NoteArt::TitleStyle());
    Label1->move(TwipsToPixels(120), TwipsToPixels(120) - 3);
    Label1->adjustSize();

    RTF = new NoteTextView(this);
    RTF->setObjectName(QStringLiteral("RTF"));
    RTF->setAccessibleName(QStringLiteral("Note text"));
    RTF->setGeometry(TwipsRect(120, 480, 3615, 2775));
    RTF->verticalScrollBar()->setStyleSheet(NoteArt::ScrollBarStyle());

    // Tahoma is a narrow face; DejaVu Sans's condensed cut is the closest free one.
    const QFont captions = FontOf({"Tahoma", "DejaVu Sans Condensed", "DejaVu Sans"}, 8);
    const QFont buttonFont = FontOf({"Tahoma", "DejaVu Sans Condensed", "DejaVu Sans"}, 8, true);

    auto button = [this, &buttonFont](const char *name, const QString &caption, int top) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setFont(buttonFont);
        b->setGeometry(TwipsRect(3840, top, 855, 375));
        b->setCursor(Qt::PointingHandCursor);
        return b;
    };
    cmdOpen = button("cmdOpen", QStringLiteral("&Open"), 480);
    cmdSave = button("cmdSave", QStringLiteral("&Save"), 1080);
    cmdPlay = button("cmdPlay", QStringLiteral("&Play"), 1680);
    cmdStop = button("cmdStop", QStringLiteral("St&op"), 2280);
    cmdClear = button("cmdClear", QStringLiteral("&Clear"), 2880);
    cmdClose = button("cmdClose", QStringLiteral("C&lose"), 3480);
    cmdPlay->setDefault(true);
    // Stop is enabled only while playback runs; cmdPlay_Click and StopPlayback swap it with Play.
    cmdStop->setEnabled(false);
    // The title row's action: the column's width, a little lower than a
    // column button, centred on the title's letters.
    cmdExport = button("cmdExport", QStringLiteral("&Export"), 0);
    // Replaces the geometry the button helper gave it with top 0.
    cmdExport->setGeometry(TwipsRect(3840, 105, 855, 285));

    Label2 = new QLabel(QStringLiteral("Tempo"), this);
    Label2->setFont(buttonFont);
    Label2->setStyleSheet(NoteArt::TempoCaptionStyle());
    Label2->setGeometry(TwipsRect(180, 3480, 735, 255));
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    auto *tempoGroup = new QButtonGroup(this);
    const std::array<const char *, 3> tempoCaptions = {"Slow", "Medium", "Fast"};
    const std::array<int, 3> tempoLeft = {960, 1920, 2880};
    const std::array<int, 3> tempoWidth = {855, 855, 735};
    for (int i = 0; i < 3; ++i) {
        auto *option = new QRadioButton(QString::fromLatin1(tempoCaptions[i]), this);
        option->setObjectName(QStringLiteral("optTempo%1").arg(i));
        option->setFont(captions);
        option->setGeometry(TwipsRect(tempoLeft[i], 3480, tempoWidth[i], 255));
        tempoGroup->addButton(option, i);
        optTempo[i] = option;
        // The button id i is also the index into kTempoIntervals.
        connect(option, &QRadioButton::clicked, this, [this, i] { optTempo_Click(i); });
    }
    // Medium matches the 300 ms the wait and hold timers start with.
    optTempo[1]->setChecked(true);

    Timer1 = new QTimer(this);
    Timer2 = new QTimer(this);
    Timer3 = new QTimer(this);
    // Only the two timers that pace the notes need precise timing; Timer3 merely polls for the
    // end.
    for (QTimer *timer : {Timer1, Timer2})
        timer->setTimerType(Qt::PreciseTimer);
    Timer1->setInterval(300);
    Timer2->setInterval(300);
    Timer3->setInterval(10);
    connect(Timer1, &QTimer::timeout, this, &frmNote::Timer1_Timer);
    connect(Timer2, &QTimer::timeout, this, &frmNote::Timer2_Timer);
    connect(Timer3, &QTimer::timeout, this, &frmNote::Timer3_Timer);

    connect(cmdOpen, &QPushButton::clicked, this, &frmNote::cmdOpen_Click);
    connect(cmdSave, &QPushButton::clicked, this, &frmNote::cmdSave_Click);
    connect(cmdPlay, &QPushButton::clicked, this, &frmNote::cmdPlay_Click);
    connect(cmdStop, &QPushButton::clicked, this, &frmNote::cmdStop_Click);
    connect(cmdClear, &QPushButton::clicked, this, &frmNote::cmdClear_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmNote::cmdClose_Click);
    connect(cmdExport, &QPushButton::clicked, this, &frmNote::cmdExport_Click);

    cdlg.Filter = QStringLiteral("Note File|*.nte");
    cdlgExport.Filter = kExportFilter;
    cdlgExport.ExtensionFromFilter = true;
    DragHandle::attach(this);
}

frmNote::~frmNote()
{
    // Never leave a key sounding behind the window.
    StopPlayback();
}

void frmNote::Form_Load()
{
    LoadTempo();
    ApplyLanguageOnLoad();
    RefreshTwipsPerPixel(this);
}

void frmNote::ApplyLanguageOnLoad()
{
    ::ApplyLanguageOnLoad();
}

NoteText &frmNote::note() const
{
    return RTF->note();
}

void frmNote::appendNoteSymbol(const QString &symbol)
{
    QString added;
    added.reserve(symbol.size() + 1);
    added += u' ';
    added += symbol;
    note().append(added);
}

frmNote::PlayState frmNote::playState() const
{
    // Each of Timer1 and Timer2 stops itself before starting the other, so at most one of them
    // runs, and Timer2 running means a key is held.
    if (Timer2->isActive())
        return PlayState::Holding;
    if (Timer1->isActive())
        return PlayState::Waiting;
    return PlayState::Idle;
}

void frmNote::SelectToken()
{
    NoteText &n = note();
    const TokenSpan token = TokenSpanAt(n.text(), n.selStart());
    TokenStart = token.start;
    n.setSelection(token.start, token.start + token.length);
}

void frmNote::TokenToKey()
{
    PlayKey = TokenToKeyOf(note().selectedText());
}

void frmNote::LoadTempo()
{
    if (const auto interval = ReadSavedSetting(Setting::Tempo1)) {
        // Any step the system does not write itself is taken as Fast.
        const auto known = std::find(kTempoIntervals.begin(), kTempoIntervals.end(), *interval);
        // A saved 300 finds index 1, Medium; a saved 250 is not in the table and gives 2, Fast.
        const int option = known == kTempoIntervals.end() ? 2 : static_cast<int>(known - kTempoIntervals.begin());
        optTempo[option]->setChecked(true);
        // This sets both timers, so the saved hold time below must be applied after it or it would
        // be overwritten.
        optTempo_Click(option);
    }
    if (const auto interval = ReadSavedSetting(Setting::Tempo2))
        Timer2->setInterval(*interval);
}

void frmNote::SaveTempo()
{
    WriteSetting(Setting::Tempo1, Timer1->interval());
    WriteSetting(Setting::Tempo2, Timer2->interval());
}

void frmNote::optTempo_Click(int index)
{
    // Indexes outside the three options are ignored.
    if (index < 0 || index > 2)
        return;
    const int interval = kTempoIntervals[static_cast<std::size_t>(index)];
    // setInterval restarts a running timer, so the new period counts from now.
    Timer1->setInterval(interval);
    Timer2->setInterval(interval);
}

void frmNote::cmdPlay_Click()
{
    // A click while either timer runs is ignored, so a second playback cannot start alongside the
    // first.
    if (note().isEmpty() || playState() != PlayState::Idle)
        return;
    NotePlaying = true;
    // Timer1 steps on from selStart plus selLength plus one, so playback starts from the caret at
    // 0.
    note().setSelStart(0);
    // Read-only during playback, so editing cannot shift the positions the tokens are read from.
    RTF->setReadOnly(true);
    const bool playHadFocus = cmdPlay->hasFocus();
    cmdStop->setEnabled(true);
    cmdPlay->setEnabled(false);
    // Focus moves only if Play had it, because disabling Play drops its focus.
    if (playHadFocus)
        cmdStop->setFocus();
    Timer1->start();
    // The end watcher runs with the playback only: the window lives as long
    // as the program, and most of that time nothing plays.
    Timer3->start();
}

void frmNote::Timer1_Timer()
{
    NoteText &n = note();
    // The last token is a single character just after the caret: nothing
    // more to play; the end watcher ends the playback.
    if (PlaybackAtEnd(n.length(), n.selStart()))
        return;
    // Skips the current token and one separator: a selection at 0 with length 1 moves the caret to
    // 2.
    n.setSelStart(n.selStart() + n.selLength() + 1);
    SelectToken();
    TokenToKey();
    // A token that maps to no key still takes a hold period, which sounds as a rest.
    if (PlayKey != kNoKey) {
        RTF->setLitSpan(n.selStart(), n.selLength());
        PressPianoKey(PlayKey, 1, 0, 0, 0);
    }
    Timer1->stop();
    Timer2->start();
}

void frmNote::Timer2_Timer()
{
    // Releases the key that Timer1_Timer pressed; PlayKey is unchanged until the next token is
    // read.
    if (PlayKey != kNoKey)
        ReleasePianoKey(PlayKey, 1, 0, 0, 0);
    RTF->setLitSpan(0, 0);
    Timer2->stop();
    Timer1->start();
}

void frmNote::Timer3_Timer()
{
    const NoteText &n = note();
    // Waiting until Timer2 is idle lets the last key finish its hold and be released before
    // playback stops.
    if (PlaybackAtEnd(n.length(), n.selStart()) && !Timer2->isActive())
        StopPlayback();
}

void frmNote::StopPlayback()
{
    // A key held by the playback goes up with it, picture and note-off.
    if (Timer2->isActive() && PlayKey != kNoKey)
        ReleasePianoKey(PlayKey, 1, 0, 0, 0);
    Timer1->stop();
    Timer2->stop();
    Timer3->stop();
    RTF->setLitSpan(0, 0);
    RTF->setReadOnly(false);
    const bool stopHadFocus = cmdStop->hasFocus();
    cmdPlay->setEnabled(true);
    if (stopHadFocus)
        cmdPlay->setFocus();
    cmdStop->setEnabled(false);
    // The flag is cleared only after every timer has stopped and the buttons are reset.
    NotePlaying = false;
}

void frmNote::cmdStop_Click()
{
    StopPlayback();
}

void frmNote::cmdClose_Click()
{
    StopPlayback();
    // The caret goes back to the start and the tempo is saved before the window hides.
    note().setSelStart(0);
    SaveTempo();
    hide();
}

void frmNote::cmdClear_Click()
{
    note().clear();
}

QString frmNote::tunesFolder()
{
    const QString program = ProgramFolder();
    const QString tunes = program + QStringLiteral("/tunes");
    // Uses the tunes subfolder when it exists, otherwise the program folder itself.
    return QFileInfo(tunes).isDir() ? tunes : program;
}

void frmNote::cmdSave_Click()
{
    // Cleared first, so the save dialog never offers a name chosen earlier.
    cdlg.FileName.clear();
    if (!cdlg.ShowSave(this))
        return;
    QString error;
    // A failed write is reported only when an error box handler is set.
    if (!WriteNoteFile(cdlg.FileName, note().text(), error) && ShowErrorBox) {
        ShowErrorBox(tr("The note file \"%1\" could not be saved: %2.").arg(QDir::toNativeSeparators(cdlg.FileName), error),
                     kProgramTitle, BoxReturn::AfterOk);
    }
}

void frmNote::cmdOpen_Click()
{
    cdlg.ShowOpen(this, tunesFolder());
    // A Cancel keeps the name chosen last, which is read again.
    if (cdlg.FileName.isEmpty())
        return;
    OpenNoteFile(cdlg.FileName);
}

void frmNote::OpenNoteFile(const QString &path)
{
    QString text;
    QString error;
    if (!ReadNoteFile(path, text, error)) {
        if (ShowErrorBox) {
            ShowErrorBox(tr("The note file \"%1\" could not be opened: %2.").arg(QDir::toNativeSeparators(path), error),
                         kProgramTitle, BoxReturn::AfterOk);
        }
        return;
    }
    // The file's text replaces the current selection; the rest of the note stays.
    note().replaceSelection(text);
}

namespace {

// The wave export under way, if any: the program's end cancels it and waits,
// so that no half-made file is left behind.
WaveExportJob *s_runningExport = nullptr;

// Waiting after the cancel keeps the export's end inside this hook; the job's error text is
// discarded.
void CancelRunningExport()
{
    if (s_runningExport) {
        s_runningExport->cancel();
        QString ignored;
        s_runningExport->wait(ignored);
    }
}

void CancelExportAtShutdown()
{
    // The hook is registered once, on the first wave export.
    static bool added = false;
    if (!added) {
        AddShutdownHook(&CancelRunningExport);
        added = true;
    }
}

// The record format as chosen in the Option dialog.
WaveRenderFormat CurrentRecordFormat()
{
    WaveRenderFormat format;
    format.soundFont = CurrentSoundFont();
    // Any bit depth other than 8 becomes 16, and any rate other than 48000 becomes 44100.
    format.bits = RecordBits.toInt() == 8 ? 8 : 16;
    format.sampleRate = RecordSampleRate.toInt() == 48000 ? 48000 : 44100;
    return format;
}

} // namespace

void frmNote::cmdExport_Click()
{
    // What Play would sound now: this text at this tempo, on the piano's
    // channel with its volume, base key and instrument.
    NoteSound sound;
    sound.channel = MidiChannel;
    sound.velocity = NoteVelocity;
    sound.baseKey = BaseKey;
    sound.program = ReadSetting(Setting::InstrumentIndex);
    // Uses the wait and hold intervals the timers have now, so the export keeps the tempo Play
    // would use.
    const NotePerformance performance = PerformNoteText(note().text(), Timer1->interval(), Timer2->interval(), sound);
    // A text with no playable token would give an empty file, so the user is told and no dialog
    // opens.
    if (performance.noteCount == 0) {
        if (ShowErrorBox)
            ShowErrorBox(tr("The note text plays no key, so there is nothing to export."), kProgramTitle,
                         BoxReturn::AfterOk);
        return;
    }
    // The name chosen last is offered again, in its folder.
    if (!cdlgExport.ShowSave(this))
        return;
    QString path = cdlgExport.FileName;
    // The name as it stands after the kind is chosen goes back into the dialog, so it is offered
    // next time.
    const ExportKind kind = ExportKindForName(path, cdlgExport.FilterIndex);
    cdlgExport.FileName = path;
    QString error;
    ExportResult result = ExportResult::Failed;
    // MIDI is written directly; a wave goes through the progress-tracked job.
    if (kind == ExportKind::Midi)
        result = ExportMidiFile(performance, path, error) ? ExportResult::Done : ExportResult::Failed;
    else
        result = ExportWave(performance, path, error);
    if (result == ExportResult::Failed && ShowErrorBox) {
        ShowErrorBox(tr("The note text could not be exported to \"%1\": %2.").arg(QDir::toNativeSeparators(path), error),
                     kProgramTitle, BoxReturn::AfterOk);
    }
}

ExportResult frmNote::ExportWave(const NotePerformance &performance, const QString &path, QString &error)
{
    CancelExportAtShutdown();
    // The job lives in this frame, so the shutdown hook may reach it only until s_runningExport is
    // cleared below.
    WaveExportJob job(performance, CurrentRecordFormat(), path);
    s_runningExport = &job;
    // Until the progress shows, the windows take clicks: no second export
    // starts meanwhile.
    cmdExport->setEnabled(false);

    // The render runs far faster than the tune plays; a long one shows how
    // far it got and offers Cancel, and the windows keep painting meanwhile.
    QProgressDialog progress(InShownLanguage("Exporting \"%1\"...", "Mengekspor \"%1\"...").arg(QFileInfo(path).fileName()),
                             InShownLanguage("Cancel", "Batal"), 0, 1000, this);
    progress.setObjectName(QStringLiteral("exportProgress"));
    progress.setWindowTitle(kProgramTitle);
    progress.setWindowModality(Qt::ApplicationModal);
    // The dialog appears only if the export takes longer than 400 ms.
    progress.setMinimumDuration(400);
    // With auto close and reset off, reaching the maximum does not close the dialog; only the
    // job's end stops the loop.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(20);
    // Every 20 ms the loop ends if the job is done, otherwise progress from 0 to 1 is scaled to
    // 1000 steps, so 0.25 shows 250. Updates stop after Cancel.
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (job.finished())
            loop.quit();
        else if (!progress.wasCanceled())
            progress.setValue(static_cast<int>(job.progress() * 1000));
    });
    // Cancel only asks the job to stop; the loop goes on until the job reports it has finished.
    connect(&progress, &QProgressDialog::canceled, &loop, [&] { job.cancel(); });
    poll.start();
    loop.exec();
    // Gives the job's final result and fills in the error text on failure.
    const ExportResult result = job.wait(error);
    s_runningExport = nullptr;
    cmdExport->setEnabled(true);
    return result;
}

void frmNote::paintEvent(QPaintEvent *)
{
    // Shape1 is the tempo panel.
    NoteArt::PaintWindow(this, RTF->geometry(), TwipsRect(120, 3360, 3615, 495));
}

void frmNote::keyPressEvent(QKeyEvent *event)
{
    // Play is the window's default button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && cmdPlay->isEnabled()) {
        cmdPlay->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmNote::closeEvent(QCloseEvent *event)
{
    // A close request from the desktop is the Close button: hide, keep the text.
    event->ignore();
    cmdClose_Click();
}
