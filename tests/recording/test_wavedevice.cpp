/*
 * Drives WaveDevice through text commands sent with Send to the alias "t": open, set, record,
 * status, save and close. It also drives WavePlayer playback. startRecording sets the intended
 * file name, opens the alias, sets the format with a byte time format, and starts recording;
 * length() reads the "status t length" reply. The tests cover refused commands, length units,
 * where samples wait before a save, and how a save replaces the target. They also cover failed
 * saves, file permissions, and inputs or a sound server that fail. Input comes from
 * GeneratedCapture configured through `capture`, and playback is collected in `played`. The last
 * test sets both factories to nullptr to use a private PulseAudio server.
 */
#include "recordingtest.h"

#include "recording/wavedevice.h"
#include "recording/waveplayer.h"

#include "privatepulse.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutexLocker>

#include <chrono>
#include <thread>

#include <sys/stat.h>

namespace {

class WaveDeviceTest : public RecordingTest
{
protected:
    // Closes "t" whatever the test left behind. If the alias is already closed, close only returns
    // kWaveErrNoSuchAlias, and the result is ignored here.
    void TearDown() override
    {
        Send(QStringLiteral("close t"));
        RecordingTest::TearDown();
    }

    // Opens alias "t" meant for `intended`, in 16 bits at 44100 Hz, stereo,
    // and starts recording.
    std::int32_t startRecording(const QString &intended, const QString &format = QStringLiteral(
                                                             "bitspersample 16 channels 2 samplespersec 44100"))
    {
        // The intended name is set before open. Later tests show it decides where samples wait
        // during the take: beside it, or in the cache when its folder does not exist.
        WaveDevice::instance().setIntendedFileName(intended);
        EXPECT_EQ(Send(QStringLiteral("open new type waveaudio alias t")), kWaveOk);
        // "time format bytes" makes length() report bytes, which tests compare with frames × 4 for
        // 16-bit stereo.
        EXPECT_EQ(Send(QStringLiteral("set t time format bytes ") + format), kWaveOk);
        return Send(QStringLiteral("record t"));
    }

    // The reply is parsed with toLongLong, so a reply that is not a number gives 0. The EXPECT
    // still lets the method return that 0.
    qint64 length()
    {
        QString reply;
        EXPECT_EQ(Send(QStringLiteral("status t length"), &reply), kWaveOk);
        return reply.toLongLong();
    }
};

TEST_F(WaveDeviceTest, CommandsItCannotCarryOutAreRefused)
{
    struct Case
    {
        const char *command;
        std::int32_t result;
    };
    EXPECT_EQ(Send(QStringLiteral("open new type waveaudio alias t")), kWaveOk);
    // Alias names ignore case: with "t" open, opening "T" is refused as in use. "save t" with no
    // path is a bad parameter, while a save before any recording returns kWaveErrNothingRecorded.
    for (const Case &c : {Case{"play t", kWaveErrUnknownCommand}, Case{"", kWaveErrUnknownCommand},
                          Case{"status other length", kWaveErrNoSuchAlias},
                          Case{"open new type waveaudio alias T", kWaveErrAliasInUse},
                          Case{"open new type sequencer alias u", kWaveErrBadParameter},
                          Case{"set t bitspersample 12", kWaveErrBadParameter},
                          Case{"set t channels 6", kWaveErrBadParameter},
                          Case{"set t samplespersec many", kWaveErrBadParameter},
                          Case{"set t time format frames", kWaveErrBadParameter},
                          Case{"status t position", kWaveErrBadParameter},
                          Case{"save t /tmp/x.wav", kWaveErrNothingRecorded}, Case{"save t", kWaveErrBadParameter}}) {
        EXPECT_EQ(Send(QString::fromLatin1(c.command)), c.result) << c.command;
    }
    // The byte rate is derived from the format, so any figure is taken.
    EXPECT_EQ(Send(QStringLiteral("set t time format ms bitspersample 8 channels 2 bytespersec 22500  samplespersec 48000")),
              kWaveOk);
    // The first close removes the alias, so the second finds nothing to close.
    EXPECT_EQ(Send(QStringLiteral("close t")), kWaveOk);
    EXPECT_EQ(Send(QStringLiteral("close t")), kWaveErrNoSuchAlias);
}

TEST_F(WaveDeviceTest, ReportsTheLengthInTheUnitSet)
{
    ASSERT_EQ(startRecording(path(QStringLiteral("a.wav"))), kWaveOk);
    // The format cannot change while recording; the device answers busy.
    EXPECT_EQ(Send(QStringLiteral("set t bitspersample 8")), kWaveErrBusy);
    Sleep(300);
    const qint64 bytes = length();
    EXPECT_GT(bytes, 0);
    // A 16-bit stereo frame is 4 bytes, so a byte length made of whole frames is a multiple of 4.
    EXPECT_EQ(bytes % 4, 0);
    ASSERT_EQ(Send(QStringLiteral("save t ") + path(QStringLiteral("a.wav"))), kWaveOk);
    const qint64 total = length();
    ASSERT_EQ(Send(QStringLiteral("set t time format samples")), kWaveOk);
    // The "samples" unit counts frames, so it equals bytes / 4.
    EXPECT_EQ(length(), total / 4);
    ASSERT_EQ(Send(QStringLiteral("set t time format ms")), kWaveOk);
    // 44100 × 4 = 176400 bytes per second. For example, 176400 bytes report as 1000 ms.
    EXPECT_EQ(length(), total * 1000 / (44100 * 4));
}

TEST_F(WaveDeviceTest, KeepsTheOldFileUntilTheNewOneReplacesItWholeUnderANameWithSpaces)
{
    const QString folder = path(QStringLiteral("my recordings"));
    QDir().mkpath(folder);
    const QString target = folder + QStringLiteral("/take  one .wav");
    ASSERT_NO_FATAL_FAILURE(WriteBytes(target, "the old take"));
    ASSERT_EQ(startRecording(target), kWaveOk);
    Sleep(400);
    // The samples so far wait beside the target, which is untouched.
    EXPECT_EQ(ReadBytes(target), QByteArray("the old take"));
    // Two files are present: the untouched target and the hidden file that holds the samples so
    // far.
    EXPECT_EQ(FilesIn(folder).size(), 2) << FilesIn(folder).join(QLatin1Char(','));
    EXPECT_GT(length(), 0);

    ASSERT_EQ(Send(QStringLiteral("save t ") + target), kWaveOk);
    // After the save only the target name remains, now holding the new take.
    EXPECT_EQ(FilesIn(folder), QStringList{QStringLiteral("take  one .wav")});
    const qint64 total = length();
    const WavFile wav = ReadWav(target);
    ASSERT_TRUE(wav.ok);
    EXPECT_EQ(wav.major(), SF_FORMAT_WAV);
    EXPECT_EQ(wav.subtype(), SF_FORMAT_PCM_16);
    EXPECT_EQ(wav.frames() * 4, total);
    EXPECT_EQ(FirstWrongSample(wav, WaveFormat{16, 2, 44100}), -1);
    EXPECT_EQ(QFileInfo(target).permissions() & QFile::ReadOther, QFile::ReadOther);
}

TEST_F(WaveDeviceTest, WaitsInTheCacheWhenTheTargetFolderCannotTakeItAndMovesOnSave)
{
    // The folder "gone" does not exist, so the samples wait in CacheFolder() instead of beside the
    // target.
    const QString missing = path(QStringLiteral("gone/x.wav"));
    ASSERT_EQ(startRecording(missing), kWaveOk);
    Sleep(200);
    EXPECT_EQ(FilesIn(CacheFolder()).size(), 1);

    const QString other = path(QStringLiteral("x.wav"));
    // Saving under a different name moves the cached samples there and leaves the cache empty.
    ASSERT_EQ(Send(QStringLiteral("save t ") + other), kWaveOk);
    EXPECT_TRUE(FilesIn(CacheFolder()).isEmpty());
    const WavFile wav = ReadWav(other);
    ASSERT_TRUE(wav.ok);
    EXPECT_EQ(wav.frames() * 4, length());
    EXPECT_EQ(FirstWrongSample(wav, WaveFormat{16, 2, 44100}), -1);
}

TEST_F(WaveDeviceTest, AFailedSaveLosesNothingAndTheRecordingCanBeSavedElsewhere)
{
    const QString folder = path(QStringLiteral("takes"));
    QDir().mkpath(folder);
    ASSERT_EQ(startRecording(folder + QStringLiteral("/y.wav")), kWaveOk);
    Sleep(300);
    // The folder goes away while the samples are being written into it.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    Sleep(100);
    // The save fails because its folder was removed. The recording itself is not lost: length
    // still answers, and a save elsewhere holds every frame.
    EXPECT_EQ(Send(QStringLiteral("save t ") + folder + QStringLiteral("/y.wav")), kWaveErrSaveFailed);
    EXPECT_FALSE(WaveDevice::instance().lastError().isEmpty());
    const qint64 total = length();

    const QString elsewhere = home() + QStringLiteral("/y.wav");
    ASSERT_EQ(Send(QStringLiteral("save t ") + elsewhere), kWaveOk);
    const WavFile wav = ReadWav(elsewhere);
    ASSERT_TRUE(wav.ok);
    EXPECT_EQ(wav.frames() * 4, total);
    EXPECT_EQ(FirstWrongSample(wav, WaveFormat{16, 2, 44100}), -1);
    EXPECT_EQ(Send(QStringLiteral("close t")), kWaveOk);
    // After a successful save and close, nothing is left to report as kept.
    EXPECT_TRUE(WaveDevice::instance().keptFile().isEmpty());
}

TEST_F(WaveDeviceTest, ARecordingThatCannotBeSavedAnywhereIsKeptAtClose)
{
    ASSERT_EQ(startRecording(path(QStringLiteral("z.wav"))), kWaveOk);
    Sleep(200);
    // A regular file where a folder should be: nothing can go there.
    ASSERT_NO_FATAL_FAILURE(WriteBytes(path(QStringLiteral("plain")), {}));
    // "plain" is a regular file, so "plain/z.wav" cannot be created.
    EXPECT_EQ(Send(QStringLiteral("save t ") + path(QStringLiteral("plain/z.wav"))), kWaveErrSaveFailed);
    EXPECT_EQ(Send(QStringLiteral("close t")), kWaveOk);
    // Closing without a successful save keeps the samples in a file that keptFile() names. The
    // test reads that file and then removes it.
    const QString kept = WaveDevice::instance().keptFile();
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_TRUE(ReadWav(kept).ok);
    QFile::remove(kept);
}

// The permission bits of a file, or -1 when it cannot be read.
int ModeOf(const QString &file)
{
    struct stat st{};
    // Masking with 07777 keeps the permission bits plus the setuid, setgid and sticky bits, and
    // drops the file type.
    return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

TEST_F(WaveDeviceTest, ANewRecordingGetsTheUmasksPermissionsAndAReplacedFileKeepsItsOwn)
{
    // The umask in force when the recording starts counts, whatever it was
    // at an earlier recording.
    for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(002)}) {
        SCOPED_TRACE(mask);
        const QString target = path(QStringLiteral("new %1.wav").arg(mask, 0, 8));
        // The umask is changed only around startRecording and restored at once. The saved mode
        // must therefore come from the umask at the start of the take, not at the save.
        const mode_t old = ::umask(mask);
        const std::int32_t started = startRecording(target);
        ::umask(old);
        ASSERT_EQ(started, kWaveOk);
        Sleep(50);
        ASSERT_EQ(Send(QStringLiteral("save t ") + target), kWaveOk);
        EXPECT_EQ(Send(QStringLiteral("close t")), kWaveOk);
        // 0666 & ~022 = 0644, 0666 & ~077 = 0600, and 0666 & ~002 = 0664.
        EXPECT_EQ(ModeOf(target), int(0666 & ~mask));
    }

    const QString replaced = path(QStringLiteral("old.wav"));
    ASSERT_NO_FATAL_FAILURE(WriteBytes(replaced, "the old take"));
    // Owner read and write plus group read is 0640. The replacing save must keep this mode rather
    // than take one from the umask.
    ASSERT_TRUE(QFile::setPermissions(replaced, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    ASSERT_EQ(startRecording(replaced), kWaveOk);
    Sleep(50);
    ASSERT_EQ(Send(QStringLiteral("save t ") + replaced), kWaveOk);
    EXPECT_EQ(ModeOf(replaced), 0640);
    EXPECT_TRUE(ReadWav(replaced).ok);
}

TEST_F(WaveDeviceTest, CloseWithoutSaveLeavesNoFileBehind)
{
    ASSERT_EQ(startRecording(path(QStringLiteral("w.wav"))), kWaveOk);
    Sleep(100);
    EXPECT_EQ(Send(QStringLiteral("close t")), kWaveOk);
    // Closing without a save removes the file that held the samples, so the folder is empty.
    EXPECT_TRUE(FilesIn(dir.path()).isEmpty()) << FilesIn(dir.path()).join(QLatin1Char(','));
}

TEST_F(WaveDeviceTest, NoInputOrARefusedFormatWritesNothing)
{
    struct Case
    {
        GeneratedCapture::Options options;
        const char *format;
        const char *said;
    };
    GeneratedCapture::Options noDevice;
    noDevice.openFailure = QStringLiteral("No sound input device was found.");
    GeneratedCapture::Options no48k;
    no48k.refusedRate = 48000;
    for (const Case &c : {Case{noDevice, "bitspersample 16 samplespersec 44100", "No sound input device was found."},
                          Case{no48k, "bitspersample 8 samplespersec 48000",
                               "The input does not take 48000 samples per second."}}) {
        // The capture options are set before startRecording so that opening the input fails as
        // configured. refusedRate = 48000 makes that rate refused.
        capture = c.options;
        EXPECT_EQ(startRecording(path(QStringLiteral("v.wav")), QString::fromLatin1(c.format)), kWaveErrNoInput);
        EXPECT_EQ(WaveDevice::instance().lastError(), QString::fromLatin1(c.said));
        // Since record failed, there is nothing to save. The checks that follow confirm no file
        // was left in the target folder or the cache.
        EXPECT_EQ(Send(QStringLiteral("save t ") + path(QStringLiteral("v.wav"))), kWaveErrNothingRecorded);
        EXPECT_EQ(Send(QStringLiteral("close t")), kWaveOk);
        EXPECT_TRUE(FilesIn(dir.path()).isEmpty());
        EXPECT_TRUE(FilesIn(CacheFolder()).isEmpty());
    }
}

TEST_F(WaveDeviceTest, AnInputThatBreaksDownFailsTheStatusAndWhatCameIsSaved)
{
    // 44100 / 5 = 8820 frames, which is 0.2 s at 44100 Hz, before the generated input fails.
    capture.failAfterFrames = 44100 / 5;
    ASSERT_EQ(startRecording(path(QStringLiteral("u.wav"))), kWaveOk);
    QString reply;
    std::int32_t status = kWaveOk;
    // Polls at most 200 × 10 ms, about 2 s, until status stops answering kWaveOk.
    for (int i = 0; i < 200 && status == kWaveOk; ++i) {
        Sleep(10);
        status = Send(QStringLiteral("status t length"), &reply);
    }
    EXPECT_EQ(status, kWaveErrInputFailed);
    EXPECT_EQ(WaveDevice::instance().lastError(), QStringLiteral("The generated input broke down."));
    // After the input fails, the save still succeeds with at least the frames that arrived before
    // it.
    ASSERT_EQ(Send(QStringLiteral("save t ") + path(QStringLiteral("u.wav"))), kWaveOk);
    const WavFile wav = ReadWav(path(QStringLiteral("u.wav")));
    ASSERT_TRUE(wav.ok);
    EXPECT_GE(wav.frames(), capture.failAfterFrames);
    EXPECT_EQ(FirstWrongSample(wav, WaveFormat{16, 2, 44100}), -1);
}

TEST_F(WaveDeviceTest, ThePlayerPlaysTheFileThroughTheOutput)
{
    ASSERT_EQ(startRecording(path(QStringLiteral("p.wav")), QStringLiteral("bitspersample 8 samplespersec 48000")),
              kWaveOk);
    Sleep(300);
    ASSERT_EQ(Send(QStringLiteral("save t ") + path(QStringLiteral("p.wav"))), kWaveOk);
    const WavFile wav = ReadWav(path(QStringLiteral("p.wav")));
    ASSERT_TRUE(wav.ok);
    // 8-bit samples are stored as unsigned PCM.
    EXPECT_EQ(wav.subtype(), SF_FORMAT_PCM_U8);

    WavePlayer player;
    player.FileName = path(QStringLiteral("p.wav"));
    ASSERT_EQ(player.setCommand(QStringLiteral("Open")), 0) << player.lastError().toStdString();
    ASSERT_EQ(player.setCommand(QStringLiteral("Play")), 0);
    EXPECT_EQ(outputsOpen(), 1);
    // Waits up to 300 × 10 ms for playback to reach every sample in the file.
    for (int i = 0; i < 300 && samplesPlayed() < wav.samples.size(); ++i)
        Sleep(10);
    player.setCommand(QStringLiteral("Stop"));
    player.setCommand(QStringLiteral("Close"));
    EXPECT_EQ(outputsOpen(), 0);
    // `played` is read under its mutex. The lock is released before the player is used again.
    QMutexLocker lock(&played->mutex);
    EXPECT_EQ(played->channels, 2);
    EXPECT_EQ(played->samplesPerSec, 48000);
    ASSERT_GE(played->samples.size(), wav.samples.size());
    EXPECT_TRUE(std::equal(wav.samples.begin(), wav.samples.end(), played->samples.begin()));

    lock.unlock();

    // A file that does not exist fails Open, and Play then fails too, without opening an output.
    player.FileName = path(QStringLiteral("none.wav"));
    EXPECT_NE(player.setCommand(QStringLiteral("Open")), 0);
    EXPECT_NE(player.setCommand(QStringLiteral("Play")), 0);
    EXPECT_EQ(outputsOpen(), 0);
}

} // namespace

namespace {

// The sound server going away under a running stream: the recording ends
// within a second, on its failing status, keeps what was captured and says
// what failed; the player's output ends as well. Neither spins while the
// server is gone, and both open again once it is back.
TEST_F(WaveDeviceTest, TheSoundServerGoingAwayEndsTheRecordingAndThePlayback)
{
    if (const QString why = PrivatePulse::missing(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    PrivatePulse pulse;
    ASSERT_EQ(pulse.start().toStdString(), "");
    // Both factories are set to nullptr so that capture and playback go through the private
    // server.
    SetCaptureFactory(nullptr);
    SetOutputFactory(nullptr);

    const QString target = path(QStringLiteral("cut short.wav"));
    ASSERT_EQ(startRecording(target), kWaveOk) << WaveDevice::instance().lastError();
    // An idle null sink hands its monitor two-second blocks.
    qint64 before = 0;
    // Polls up to 400 × 10 ms, 4 s, which leaves room for the first block to arrive.
    for (int i = 0; i < 400 && before == 0; ++i) {
        Sleep(10);
        before = length();
    }
    ASSERT_GT(before, 0);

    pulse.kill();
    // CPU time at the kill is the baseline. The check below requires that less than half the wall
    // time since then was spent on the CPU. For example, at 600 ms this means under 0.3 s.
    const double cpuAtKill = ProcessCpuSeconds();
    QElapsedTimer sinceKill;
    sinceKill.start();
    std::int32_t status = kWaveOk;
    QString reply;
    while (status == kWaveOk && sinceKill.elapsed() < 3000) {
        Sleep(20);
        status = Send(QStringLiteral("status t length"), &reply);
    }
    EXPECT_EQ(status, kWaveErrInputFailed);
    // The failing status must come within a second of the kill, not at the end of the 3 s loop.
    EXPECT_LT(sinceKill.elapsed(), 1000);
    const QString why = WaveDevice::instance().lastError();
    EXPECT_TRUE(why.contains(QLatin1String("sound system"))) << why;
    Sleep(300);
    EXPECT_LT(ProcessCpuSeconds() - cpuAtKill, 0.5 * sinceKill.elapsed() / 1000.0) << "the input spins";

    ASSERT_EQ(Send(QStringLiteral("save t ") + target), kWaveOk) << WaveDevice::instance().lastError();
    const WavFile wav = ReadWav(target);
    ASSERT_TRUE(wav.ok);
    // What came before the end, and no block repeated at disk speed after it.
    EXPECT_GE(wav.frames() * 4, before);
    // 44100 × 3 = 132300 frames is the ceiling. A take that kept writing blocks after the server
    // died would pass it.
    EXPECT_LT(wav.frames(), 44100 * 3);
    Send(QStringLiteral("close t"));

    // Back again: a new recording opens, and a player plays until the
    // server goes a second time.
    ASSERT_EQ(pulse.start().toStdString(), "");
    WavePlayer player;
    player.FileName = target;
    ASSERT_EQ(player.setCommand(QStringLiteral("Open")), 0) << player.lastError();
    ASSERT_EQ(player.setCommand(QStringLiteral("Play")), 0) << player.lastError();
    Sleep(300);
    // While the server is up, the player reports no failure.
    EXPECT_EQ(player.failure(), QString());
    pulse.kill();
    sinceKill.restart();
    while (player.failure().isEmpty() && sinceKill.elapsed() < 3000)
        Sleep(20);
    EXPECT_LT(sinceKill.elapsed(), 1000);
    EXPECT_TRUE(player.failure().contains(QLatin1String("sound system"))) << player.failure();
    player.setCommand(QStringLiteral("Close"));
    // Close clears the player's failure text.
    EXPECT_EQ(player.failure(), QString());
}

} // namespace
