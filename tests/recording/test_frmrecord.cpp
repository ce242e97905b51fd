/*
 * Drives the recording window frmRecord through the RecordControl fixture, whose record(window,
 * ms, during) starts a take, calls during while it is under way and presses Stop after ms
 * milliseconds unless the take ends first. The fixture also keeps the command strings sent, the
 * message boxes shown and a generated capture input whose behaviour a test can set. Each test then
 * checks what the take left: the WAV file read back with ReadWav and FirstWrongSample, the labels,
 * the button row from RowOf and the messages. The clock, the file dialog and process exit are
 * replaced through SetRecordClock, CommonDialog::setStandIn and ExitStandIn, so the state table,
 * choosing a name and the shutdown paths run without waiting or quitting.
 */
#include "recordcontrol.h"

#include <ostream>

namespace {

TEST_F(RecordControl, SendsTheCommandStringsExactly)
{
    // A name with spaces, to check that the save command carries the path as it stands, unquoted.
    const QString target = path(QStringLiteral("a take with spaces.wav"));
    frmRecord *w = window(target);
    record(w, 300);
    ASSERT_GE(commands.size(), 7);
    EXPECT_EQ(commands[0], QStringLiteral("open new Type waveaudio Alias recsound"));
    // Pinned byte for byte, the two spaces before samplespersec included; bytespersec reads 22500
    // for both stored formats checked here.
    EXPECT_EQ(commands[1], QStringLiteral("set recsound time format ms bitspersample 16 channels 2 bytespersec 22500  "
                                          "samplespersec 44100"));
    EXPECT_EQ(commands[2], QStringLiteral("record  recsound"));
    // Between record and save comes one pair of commands per length poll; i + 2 < size stops
    // before the save and close at the end. With 9 commands, the pairs at 3 and 5 are checked, and
    // 7 and 8 are the save and the close.
    for (qsizetype i = 3; i + 2 < commands.size(); i += 2) {
        EXPECT_EQ(commands[i], QStringLiteral("set recsound time format bytes"));
        EXPECT_EQ(commands[i + 1], QStringLiteral("status recsound length"));
    }
    EXPECT_EQ(commands[commands.size() - 2], QStringLiteral("save recsound ") + target);
    EXPECT_EQ(commands.back(), QStringLiteral("close recsound"));
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('\n'));
    EXPECT_TRUE(ReadWav(target).ok);

    // The stored format goes into the second command.
    delete w;
    // The stored format is read when a window is made, so the old window is deleted and a new one
    // built for this take.
    store("8", "48000");
    commands.clear();
    record(window(target), 100);
    ASSERT_GE(commands.size(), 2);
    EXPECT_EQ(commands[1], QStringLiteral("set recsound time format ms bitspersample 8 channels 2 bytespersec 22500  "
                                          "samplespersec 48000"));
}

struct FormatCase
{
    const char *bits;
    const char *rate;
    // The libsndfile subtype the file must have; 8-bit WAV data is unsigned.
    int subtype;
};

// Shown in the test's name: "16bit_44100" reads better than the bytes.
void PrintTo(const FormatCase &c, std::ostream *out)
{
    *out << c.bits << "bit_" << c.rate;
}

class RecordFormats : public RecordControl, public ::testing::WithParamInterface<FormatCase>
{
};

TEST_P(RecordFormats, TheFileHasTheChosenFormatLengthAndSamples)
{
    const FormatCase c = GetParam();
    store(c.bits, c.rate);
    const QString target = path(QStringLiteral("take.wav"));
    frmRecord *w = window(target);
    // Built from the same strings the window reads, and used for the frame bounds and the sample
    // check.
    const WaveFormat format{QString::fromLatin1(c.bits).toInt(), 2, QString::fromLatin1(c.rate).toInt()};
    QString sizeWhileRecording;
    QElapsedTimer clock;
    clock.start();
    // lblSize is read mid-take, while the size count is running.
    record(w, 600, [&] { sizeWhileRecording = w->lblSize->text(); });
    const qint64 ms = clock.elapsed();

    const WavFile wav = ReadWav(target);
    ASSERT_TRUE(wav.ok);
    EXPECT_EQ(wav.major(), SF_FORMAT_WAV);
    EXPECT_EQ(wav.subtype(), c.subtype);
    EXPECT_EQ(wav.info.channels, 2);
    EXPECT_EQ(wav.info.samplerate, format.samplesPerSec);
    // The generator runs in real time: about as many frames as the recording
    // lasted (a loaded machine may lag, never run ahead).
    EXPECT_GT(wav.frames(), format.samplesPerSec * 3 / 10);
    // The upper bound is the frames for the measured time plus 100 ms. At 44100 Hz with 650 ms
    // measured, that is 44100 * 750 / 1000 = 33075 frames at most; the lower bound is 0.3 s, or
    // 13230 frames.
    EXPECT_LE(wav.frames(), format.samplesPerSec * (ms + 100) / 1000);
    EXPECT_EQ(FirstWrongSample(wav, format), -1);
    EXPECT_TRUE(sizeWhileRecording.endsWith(QStringLiteral(" KB"))) << sizeWhileRecording;
    EXPECT_NE(sizeWhileRecording, QStringLiteral(".00 KB"));
    // A take of about 0.6 s may show either second, depending on how long it actually ran.
    EXPECT_TRUE(w->lblTime->text() == QStringLiteral("00:00") || w->lblTime->text() == QStringLiteral("00:01"))
        << w->lblTime->text();
    EXPECT_EQ(RowOf(w), kStopped);
    EXPECT_FALSE(Recording);
    EXPECT_FALSE(w->IsRecording);
}

// PrintToStringParamName calls the PrintTo above, so the cases get names such as 16bit_44100.
INSTANTIATE_TEST_SUITE_P(AllFour, RecordFormats,
                         ::testing::Values(FormatCase{"16", "44100", SF_FORMAT_PCM_16},
                                           FormatCase{"16", "48000", SF_FORMAT_PCM_16},
                                           FormatCase{"8", "44100", SF_FORMAT_PCM_U8},
                                           FormatCase{"8", "48000", SF_FORMAT_PCM_U8}),
                         ::testing::PrintToStringParamName());

TEST_F(RecordControl, AnExistingFileStaysUntilTheNewRecordingReplacesIt)
{
    const QString target = path(QStringLiteral("Recorded.wav"));
    ASSERT_NO_FATAL_FAILURE(WriteBytes(target, "yesterday's take"));
    QByteArray during;
    record(window(target), 300, [&] { during = ReadBytes(target); });
    // Read mid-take: the old file is still untouched, so the take is kept elsewhere until it
    // replaces it.
    EXPECT_EQ(during, QByteArray("yesterday's take"));
    const WavFile wav = ReadWav(target);
    ASSERT_TRUE(wav.ok);
    EXPECT_EQ(FirstWrongSample(wav, WaveFormat{}), -1);
    // Afterwards the folder holds only the take, with nothing left beside it.
    EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("Recorded.wav")});
}

TEST_F(RecordControl, ATargetThatCannotBeWrittenIsSavedInTheHomeFolderAndSaysWhere)
{
    struct Case
    {
        const char *name;
        bool removeFolderWhileRecording;
    };
    // A regular file where the folder should be, and a folder deleted during
    // the recording.
    ASSERT_NO_FATAL_FAILURE(WriteBytes(path(QStringLiteral("plain")), {}));
    for (const Case &c : {Case{"plain/take.wav", false}, Case{"gone/take.wav", true}}) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, and the previous case's fallback file removed, so the checks
        // below see only this case's message and file.
        boxes.texts.clear();
        boxes.titles.clear();
        boxes.returns.clear();
        QFile::remove(home() + QStringLiteral("/take.wav"));
        const QString target = path(QString::fromLatin1(c.name));
        // gone is made again for every case, so the second case starts with the folder present and
        // loses it only during the take.
        QDir().mkpath(path(QStringLiteral("gone")));
        frmRecord *w = window(target);
        record(w, 300, [&] {
            if (c.removeFolderWhileRecording)
                QDir(path(QStringLiteral("gone"))).removeRecursively();
        });
        const QString fallback = home() + QStringLiteral("/take.wav");
        ASSERT_NO_FATAL_FAILURE(expectOneMessage());
        // The one message names both the target that failed and the file written instead.
        EXPECT_TRUE(boxes.texts[0].contains(target)) << boxes.texts[0];
        EXPECT_TRUE(boxes.texts[0].contains(fallback)) << boxes.texts[0];
        const WavFile wav = ReadWav(fallback);
        ASSERT_TRUE(wav.ok);
        EXPECT_GT(wav.frames(), 0);
        EXPECT_EQ(FirstWrongSample(wav, WaveFormat{}), -1);
        // Play now plays what was saved.
        EXPECT_EQ(w->txtFileName->text(), fallback);
        EXPECT_EQ(RowOf(w), kStopped);
        // No temporary recording is left in the cache folder.
        EXPECT_TRUE(FilesIn(CacheFolder()).isEmpty());
    }
}

TEST_F(RecordControl, AFailingStatusEndsTheRecordingSavesItAndSaysWhatFailed)
{
    // The generated input fails after 11025 frames, a quarter second at 44100 Hz.
    capture.failAfterFrames = 44100 / 4;
    const QString target = path(QStringLiteral("Recorded.wav"));
    frmRecord *w = window(target);
    QElapsedTimer clock;
    clock.start();
    // Stop would come only after ten seconds; the failure must end it first.
    record(w, 10000);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_FALSE(Recording);
    EXPECT_FALSE(w->IsRecording);
    EXPECT_EQ(RowOf(w), kStopped);
    ASSERT_NO_FATAL_FAILURE(expectOneMessage());
    EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("The generated input broke down."))) << boxes.texts[0];
    EXPECT_TRUE(boxes.texts[0].contains(target)) << boxes.texts[0];
    const WavFile wav = ReadWav(target);
    ASSERT_TRUE(wav.ok);
    // Nothing delivered before the failure is lost.
    EXPECT_GE(wav.frames(), capture.failAfterFrames);
    EXPECT_EQ(FirstWrongSample(wav, WaveFormat{}), -1);
}

// Sound the writer could not take in time (a disk far behind the input) is
// missing from the file; the take says how much when it ends.
TEST_F(RecordControl, SoundTheDiskCouldNotTakeIsToldWithItsLength)
{
    // The input delivers twenty seconds of frames at once, far more than the writer keeps up with;
    // delivered is shared so the test can read how many frames it produced.
    capture.burstFrames = 44100 * 20;
    capture.delivered = std::make_shared<std::atomic<std::int64_t>>(0);
    const QString target = path(QStringLiteral("Recorded.wav"));
    record(window(target), 300);
    ASSERT_NO_FATAL_FAILURE(expectOneMessage());
    const QRegularExpressionMatch said =
        QRegularExpression(QStringLiteral("([0-9.]+) seconds of sound are missing")).match(boxes.texts[0]);
    ASSERT_TRUE(said.hasMatch()) << boxes.texts[0];
    const WavFile wav = ReadWav(target);
    ASSERT_TRUE(wav.ok);
    // Missing seconds are frames delivered but absent from the file. For example, 900000 delivered
    // and 13230 written give (900000 - 13230) / 44100 = 20.11 s, which the message must match
    // within 0.05 s.
    const double missing = double(capture.delivered->load() - wav.frames()) / 44100;
    EXPECT_GT(missing, 5);
    EXPECT_NEAR(said.captured(1).toDouble(), missing, 0.05);

    // A take that lost nothing says nothing of it.
    capture.burstFrames = 0;
    // The same target is recorded again with no burst.
    boxes.texts.clear();
    record(window(target), 300);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('\n'));
}

TEST_F(RecordControl, NoInputDeviceIsToldAtOnceAndNothingIsWrittenOrCounted)
{
    // Opening the input fails with this text.
    capture.openFailure = QStringLiteral("No sound input device was found.");
    const QString target = path(QStringLiteral("Recorded.wav"));
    frmRecord *w = window(target);
    QElapsedTimer clock;
    clock.start();
    record(w, 5000);
    // Though Stop is five seconds away, the failure ends the take at once.
    EXPECT_LT(clock.elapsed(), 1000);
    ASSERT_NO_FATAL_FAILURE(expectOneMessage());
    EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("No sound input device was found."))) << boxes.texts[0];
    EXPECT_TRUE(FilesIn(dir.path()).isEmpty());
    EXPECT_TRUE(FilesIn(CacheFolder()).isEmpty());
    // Nothing was counted: the labels keep their first texts and StartSeconds stays 0, yet the
    // device is still closed.
    EXPECT_EQ(w->lblTime->text(), QStringLiteral("00:00"));
    EXPECT_EQ(w->lblSize->text(), QStringLiteral("bytes"));
    EXPECT_EQ(StartSeconds, 0);
    EXPECT_FALSE(Recording);
    EXPECT_EQ(RowOf(w), kStopped);
    EXPECT_EQ(commands.back(), QStringLiteral("close recsound"));
}

TEST_F(RecordControl, GoesThroughTheStateTableWithTheTimersSecondStop)
{
    double now = 1000.0;
    // The lambda reads now by reference, so assigning now moves the clock the window sees.
    SetRecordClock([&] { return now; });
    const QString file = path(QStringLiteral("Recorded.wav"));
    frmRecord *w = window(file);
    EXPECT_EQ(RowOf(w), kCreated);
    EXPECT_EQ(w->lblTime->text(), QStringLiteral("00:00"));
    EXPECT_EQ(w->lblSize->text(), QStringLiteral("bytes"));
    EXPECT_EQ(w->Label4[0]->text(), QStringLiteral("Time Recording"));
    EXPECT_FALSE(w->Timer1->isActive());

    Row whileRecording{};
    bool closeRefused = false;
    // Mid-take the clock jumps 3.2 s, so the take ends showing 00:03.
    QTimer::singleShot(150, w, [&] { now = 1003.2; });
    record(w, 400, [&] {
        whileRecording = RowOf(w);
        // Both the close picture and close() are tried while recording; the window must still
        // exist and still be recording afterwards.
        w->picClose->click();
        w->close();
        closeRefused = frmRecord::exists() && w->IsRecording;
    });
    EXPECT_EQ(whileRecording, kRecordingRow);
    EXPECT_TRUE(closeRefused);
    EXPECT_EQ(RowOf(w), kStopped);
    EXPECT_EQ(w->lblTime->text(), QStringLiteral("00:03"));

    now = 2000.0;
    w->cmdPlay->click();
    EXPECT_EQ(RowOf(w), kPlaying);
    // Play keeps the shown length in RecordedLength and runs Timer1 to count the playback against
    // it.
    EXPECT_EQ(RecordedLength, QStringLiteral("00:03"));
    EXPECT_EQ(w->Label4[0]->text(), QStringLiteral("Time Playing"));
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_EQ(outputsOpen(), 1);
    Pump(200);
    {
        // What plays is the file just recorded, from its start.
        const WavFile wav = ReadWav(file);
        ASSERT_TRUE(wav.ok);
        QMutexLocker lock(&played->mutex);
        ASSERT_FALSE(played->samples.empty());
        // Compared over the shorter of the two, since 200 ms of playback need not reach the end of
        // the file.
        const std::size_t n = std::min(played->samples.size(), wav.samples.size());
        EXPECT_TRUE(std::equal(wav.samples.begin(), wav.samples.begin() + std::ptrdiff_t(n), played->samples.begin()));
    }

    // Stop during playback: the player stops and closes, the timer counts on.
    now = 2001.0;
    // Stopped at 2001 on the clock, one second after Play, so the next tick shows 00:01.
    w->cmdStop->click();
    EXPECT_EQ(RowOf(w), kStopped);
    EXPECT_EQ(outputsOpen(), 0);
    const std::size_t playedAtStop = samplesPlayed();
    EXPECT_TRUE(w->Timer1->isActive());
    Pump(50);
    EXPECT_EQ(w->lblTime->text(), QStringLiteral("00:01"));
    EXPECT_TRUE(w->Timer1->isActive());

    // When the count reaches the recorded length, Stop's steps run again and
    // the timer stops.
    now = 2003.0;
    Pump(50);
    EXPECT_EQ(w->lblTime->text(), QStringLiteral("00:03"));
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_EQ(RowOf(w), kStopped);
    EXPECT_EQ(outputsOpen(), 0);
    // No more samples were played after Stop.
    EXPECT_EQ(samplesPlayed(), playedAtStop);
}

TEST_F(RecordControl, PlaybackStopsByItselfAtTheRecordedLength)
{
    // A recording stopped within half a second shows 00:00; so does the first
    // tick of its playback.
    const double now = 500.0;
    // now is const, so the injected clock stands still through both the take and the playback.
    SetRecordClock([&] { return now; });
    frmRecord *w = window(path(QStringLiteral("Recorded.wav")));
    record(w, 300);
    ASSERT_EQ(w->lblTime->text(), QStringLiteral("00:00"));
    w->cmdPlay->click();
    EXPECT_EQ(RowOf(w), kPlaying);
    EXPECT_EQ(outputsOpen(), 1);
    Pump(100);
    EXPECT_EQ(RowOf(w), kStopped);
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_EQ(outputsOpen(), 0);
}

TEST_F(RecordControl, ChooseTakesTheNameAndCancelInAFreshWindowEmptiesIt)
{
    frmRecord *w = window();
    // Without a target, the window starts with Recorded.wav in the home folder, in native
    // separators.
    EXPECT_EQ(w->txtFileName->text(), QDir::toNativeSeparators(home() + QStringLiteral("/Recorded.wav")));
    QString filter;
    CommonDialog::setStandIn([&](const CommonDialog &d, CommonDialog::Mode mode, const QString &) {
        filter = d.Filter;
        EXPECT_EQ(mode, CommonDialog::Mode::Save);
        return QString(); // Cancel: the name stays as it was, empty at first
    });
    w->cmdChoose->click();
    EXPECT_EQ(filter, QStringLiteral("Wav File|*.wav"));
    // Cancel in a fresh window leaves the field empty, although it showed the default name before.
    EXPECT_TRUE(w->txtFileName->text().isEmpty());
    // With no name, Record sends no command and the row stays as created.
    w->cmdRecord->click();
    EXPECT_TRUE(commands.isEmpty());
    EXPECT_EQ(RowOf(w), kCreated);

    const QString chosen = path(QStringLiteral("chosen.wav"));
    CommonDialog::setStandIn([&](const CommonDialog &, CommonDialog::Mode, const QString &) { return chosen; });
    w->cmdChoose->click();
    EXPECT_EQ(w->txtFileName->text(), chosen);
    // A later Cancel keeps the name chosen before.
    CommonDialog::setStandIn([](const CommonDialog &, CommonDialog::Mode, const QString &) { return QString(); });
    w->cmdChoose->click();
    EXPECT_EQ(w->txtFileName->text(), chosen);
}

TEST_F(RecordControl, TheClosePictureDestroysTheWindowAndTheNextOneIsFresh)
{
    frmRecord *w = window(path(QStringLiteral("other.wav")));
    record(w, 200);
    ASSERT_NE(w->lblSize->text(), QStringLiteral("bytes"));
    w->picClose->click();
    EXPECT_FALSE(frmRecord::exists());
    // Runs the pending deferred deletes, so the old window is really gone before instance() is
    // asked for a new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    frmRecord *fresh = frmRecord::instance();
    EXPECT_EQ(fresh->txtFileName->text(), QDir::toNativeSeparators(home() + QStringLiteral("/Recorded.wav")));
    EXPECT_EQ(fresh->lblTime->text(), QStringLiteral("00:00"));
    EXPECT_EQ(fresh->lblSize->text(), QStringLiteral("bytes"));
    EXPECT_EQ(fresh->Label4[0]->text(), QStringLiteral("Time Recording"));
    EXPECT_EQ(RowOf(fresh), kCreated);
}

TEST_F(RecordControl, ReadsTheStoredFormatAndFallsBackOnWhatItCannotUse)
{
    struct Case
    {
        const char *bits;
        const char *rate;
        const char *wantBits;
        const char *wantRate;
    };
    // Worked cases: empty strings give 16 and 44100. "eight" is no number and 22050 is refused, so
    // both fall back. " 8" is read as 8, while -1 falls back to 44100.
    for (const Case &c : {Case{"", "", "16", "44100"}, Case{"8", "48000", "8", "48000"},
                          Case{"16", "44100", "16", "44100"}, Case{"eight", "22050", "16", "44100"},
                          Case{" 8", "-1", "8", "44100"}}) {
        store(c.bits, c.rate);
        // These are values no case expects, so a pass proves the new window wrote both.
        RecordBits = QStringLiteral("x");
        RecordSampleRate = QStringLiteral("y");
        // Deleting and recreating the window makes it read the stored format again.
        delete frmRecord::instance();
        frmRecord::instance();
        EXPECT_EQ(RecordBits, QString::fromLatin1(c.wantBits)) << c.bits;
        EXPECT_EQ(RecordSampleRate, QString::fromLatin1(c.wantRate)) << c.rate;
    }
}

TEST_F(RecordControl, TheShutdownHookSavesARecordingUnderWayWithoutAQuestion)
{
    const QString target = path(QStringLiteral("Recorded.wav"));
    bool savedInHook = false;
    record(window(target), 300, [&] {
        FinishRecordingForShutdown();
        // The file must be complete as soon as the hook returns, before record() presses Stop.
        savedInHook = ReadWav(target).ok;
    });
    EXPECT_TRUE(savedInHook);
    EXPECT_FALSE(Recording);
    EXPECT_TRUE(boxes.texts.isEmpty());
    EXPECT_EQ(commands.back(), QStringLiteral("close recsound"));
    // There is only one save, the hook's; the Stop that follows does not save again.
    EXPECT_EQ(commands.filter(QStringLiteral("save recsound")).size(), 1);
    EXPECT_EQ(FirstWrongSample(ReadWav(target), WaveFormat{}), -1);
}

TEST_F(RecordControl, ExitDuringARecordingSavesItBeforeTheProcessEnds)
{
    const QString target = path(QStringLiteral("Recorded.wav"));
    bool savedAtExit = false;
    // ExitStandIn runs this in place of ending the process and notes whether the take was saved
    // and recording had ended at that moment.
    const ExitStandIn exit([&] { savedAtExit = ReadWav(target).ok && !Recording; });
    record(window(target), 300, [] { frmUtama::instance()->Form_Unload(); });
    EXPECT_TRUE(savedAtExit);
    EXPECT_EQ(FirstWrongSample(ReadWav(target), WaveFormat{}), -1);
    EXPECT_TRUE(boxes.texts.isEmpty());
}

// Losing the display ends the program through exit(), whose handler saves the
// recording. The child process is fresh, so, as in the program, the handler
// is registered before the first recording makes the wave device.
class RecordingAtProcessExit : public RecordingTest
{
};

TEST_F(RecordingAtProcessExit, ARecordingUnderWayIsSavedWhenTheProcessCallsExit)
{
    // The threadsafe style runs the test binary again for the child instead of forking a process
    // that already has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this test again from its start: it takes the parent's
    // target from the environment, and makes its temporary folders inside
    // the parent's, which go when the parent's test ends.
    const char *kTargetVariable = "ONDAVEL_TEST_EXIT_TARGET";
    const bool inChild = qEnvironmentVariableIsSet(kTargetVariable);
    const QString target = inChild ? qEnvironmentVariable(kTargetVariable) : path(QStringLiteral("Recorded.wav"));
    // Kept so that TMPDIR can be restored, or unset if it was unset, after the child has run.
    const QByteArray oldTemp = qgetenv("TMPDIR");
    if (!inChild) {
        qputenv(kTargetVariable, QFile::encodeName(target));
        qputenv("TMPDIR", QFile::encodeName(dir.path()));
    }
    // The child registers the exit handler first, starts a take and calls exit(1) after 300 ms;
    // the parent then checks the file the handler saved.
    EXPECT_EXIT(
        {
            std::atexit(RunShutdownOnProcessExit);
            frmRecord *w = frmRecord::instance();
            w->txtFileName->setText(QDir::toNativeSeparators(target));
            QTimer::singleShot(300, w, [] { std::exit(1); });
            w->cmdRecord->click();
        },
        ::testing::ExitedWithCode(1), "");
    qunsetenv(kTargetVariable);
    if (oldTemp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTemp);

    const WavFile wav = ReadWav(target);
    ASSERT_TRUE(wav.ok);
    // More than a tenth of a second was recorded before exit.
    EXPECT_GT(wav.frames(), 44100 / 10);
    EXPECT_EQ(FirstWrongSample(wav, WaveFormat{}), -1);
    EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("Recorded.wav")});
}

// The record source sits above the Record button: the output decides it
// until the user chooses, the choice is stored and holds while a take runs,
// its captions follow the language, and the next take records from it.
TEST_F(RecordControl, TheSourceIsChosenAboveTheRecordButtonAndTheNextTakeUsesIt)
{
    // Before any choice the source follows MidiDeviceId: the MIDI mapper gives Piano, and device 0
    // gives Desktop sound when the window is shown.
    MidiDeviceId = MIDI_MAPPER;
    frmRecord *w = window(path(QStringLiteral("Recorded.wav")));
    EXPECT_EQ(w->cmdSource->text(), QStringLiteral("Piano"));
    EXPECT_EQ(w->lblSource->text(), QStringLiteral("Source:"));
    MidiDeviceId = 0;
    w->show();
    EXPECT_EQ(w->cmdSource->text(), QStringLiteral("Desktop sound"));
    EXPECT_TRUE(Stored(kKeyRecordOption, QStringLiteral("Source")).isEmpty());

    w->cmdSource->click();
    EXPECT_TRUE(w->mnuSource->isVisible());
    w->mnuSource->hide();
    // Triggering the item stores the choice, which then holds whatever MidiDeviceId becomes.
    w->mnuSourceItem[std::size_t(RecordSource::Microphone)]->trigger();
    EXPECT_EQ(Stored(kKeyRecordOption, QStringLiteral("Source")), QStringLiteral("Microphone"));
    EXPECT_EQ(w->cmdSource->text(), QStringLiteral("Microphone / line in"));
    MidiDeviceId = MIDI_MAPPER;
    w->hide();
    w->show();
    EXPECT_EQ(w->cmdSource->text(), QStringLiteral("Microphone / line in"));

    // Stored as well: a window the language step creates applies the stored
    // language as it loads.
    RegWriteString(kKeyLanguage, QStringLiteral("Name"), QStringLiteral("Indonesia"));
    ApplyLanguage(QStringLiteral("Indonesia"));
    EXPECT_EQ(w->lblSource->text(), QStringLiteral("Sumber:"));
    EXPECT_EQ(w->cmdSource->text(), QStringLiteral("Mikrofon / line in"));
    RegWriteString(kKeyLanguage, QStringLiteral("Name"), QStringLiteral("English"));
    ApplyLanguage(QStringLiteral("English"));
    EXPECT_EQ(w->lblSource->text(), QStringLiteral("Source:"));
    EXPECT_EQ(w->cmdSource->text(), QStringLiteral("Microphone / line in"));

    bool choiceOpenWhileRecording = true;
    // The source button is disabled during the take and enabled again after it.
    record(w, 200, [&] { choiceOpenWhileRecording = w->cmdSource->isEnabled(); });
    EXPECT_FALSE(choiceOpenWhileRecording);
    EXPECT_TRUE(w->cmdSource->isEnabled());

    // The piano with nothing played: the take is the silence of its length,
    // whatever the generated input would have given.
    SetCaptureFactory(nullptr);
    w->mnuSourceItem[std::size_t(RecordSource::Piano)]->trigger();
    const QString target = path(QStringLiteral("piano.wav"));
    w->txtFileName->setText(target);
    record(w, 600);
    ASSERT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('\n'));
    const WavFile wav = ReadWav(target);
    ASSERT_TRUE(wav.ok);
    EXPECT_GT(wav.frames(), 44100 / 2);
    EXPECT_TRUE(std::all_of(wav.samples.begin(), wav.samples.end(), [](short v) { return v == 0; }));
}

TEST_F(RecordControl, DragsByItsBackgroundButNotByItsFrames)
{
    frmRecord *w = window();
    w->show();
    // A right-button press where the window system would deliver it: to the
    // control under the pointer, in its own coordinates.
    auto press = [w](QPoint at) { return PressDrags(w, at, Qt::RightButton, PressTarget::WidgetUnderPoint); };
    // PressDrags reports whether the press would start dragging the window.
    EXPECT_TRUE(press(QPoint(3, 3)));     // the window's own edge
    EXPECT_TRUE(press(QPoint(12, 100)));  // the red shape beside the frames
    EXPECT_TRUE(press(QPoint(100, 170))); // the shape below them
    EXPECT_FALSE(press(QPoint(100, 90))); // inside the time and size frame
    EXPECT_FALSE(press(QPoint(30, 30)));  // a button
    // The presses alone leave Dragging off.
    EXPECT_FALSE(Dragging);
}

} // namespace
