// Recordings that were never saved: a take killed while it records leaves its
// hidden file, and the next start offers it once, to keep under a visible
// name with a whole header or to delete; a take still running is not touched.

#include "recordingtest.h"

#include "notes/atomicfile.h"
#include "recording/leftovers.h"
#include "recording/wavedevice.h"

#include <QFileInfo>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Answers the program's questions as told, and keeps them.
class Answers
{
public:
    explicit Answers(QList<int> answers)
        : m_answers(std::move(answers))
    {
        AskUser = [this](const QString &text, const QString &, const QStringList &offered) {
            questions << text;
            this->offered = offered;
            return m_answers.isEmpty() ? 0 : m_answers.takeFirst();
        };
    }
    ~Answers() { AskUser = nullptr; }
    QStringList questions;
    QStringList offered;

private:
    QList<int> m_answers;
};

class Leftovers : public RecordingTest
{
protected:
    void TearDown() override
    {
        Send(QStringLiteral("close l"));
        RecordingTest::TearDown();
    }

    // Starts a take meant for `target`.
    void startTake(const QString &target)
    {
        WaveDevice::instance().setIntendedFileName(target);
        ASSERT_EQ(Send(QStringLiteral("open new type waveaudio alias l")), kWaveOk);
        ASSERT_EQ(Send(QStringLiteral("record l")), kWaveOk);
    }

    // A take meant for `target`, killed with SIGKILL while it records, in a
    // child process of this one.
    void killATakeFor(const QString &target)
    {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            WaveDevice::instance().setIntendedFileName(target);
            Send(QStringLiteral("open new type waveaudio alias killed"));
            Send(QStringLiteral("record killed"));
            Sleep(400);
            std::raise(SIGKILL);
            std::_Exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }

    static QStringList Hidden(const QString &folder)
    {
        return QDir(folder).entryList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden);
    }
};

// Killed while it records, a take leaves its sound; the next start asks once
// per take, and each answer is carried out: kept under a visible name beside
// its target with a header that holds all of it, or deleted. A question
// closed without an answer keeps it.
TEST_F(Leftovers, ATakeKilledWhileItRecordsIsOfferedOnceAndKeptOrDeleted)
{
    struct Case
    {
        const char *name;
        int answer;
        bool kept;
    };
    for (const Case &c : {Case{"keep", 0, true}, Case{"delete", 1, false}, Case{"closed", -1, true}}) {
        SCOPED_TRACE(c.name);
        const QString folder = path(QString::fromLatin1(c.name));
        QDir().mkpath(folder);
        const QString target = folder + QStringLiteral("/My take.wav");
        ASSERT_NO_FATAL_FAILURE(killATakeFor(target));
        ASSERT_EQ(Hidden(folder).size(), 1) << FilesIn(folder).join(QLatin1Char(','));
        const QString hidden = folder + QLatin1Char('/') + Hidden(folder).first();

        const std::vector<LeftoverTake> found = FindLeftoverTakes();
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].file, hidden);
        EXPECT_EQ(found[0].target, target);
        EXPECT_GT(found[0].seconds, 0.2);
        const QString visible = folder + QStringLiteral("/My take (recovered %1).wav")
                                             .arg(QFileInfo(hidden).lastModified().toString(
                                                 QStringLiteral("yyyy-MM-dd HH-mm")));
        EXPECT_EQ(RecoveredName(found[0]), visible);

        Answers answers({c.answer});
        OfferLeftoverTakes();
        ASSERT_EQ(answers.questions.size(), 1);
        EXPECT_TRUE(answers.questions[0].contains(visible)) << answers.questions[0];
        EXPECT_EQ(answers.offered, (QStringList{QStringLiteral("Keep"), QStringLiteral("Delete")}));
        EXPECT_TRUE(Hidden(folder).isEmpty());
        EXPECT_EQ(FilesIn(folder), c.kept ? QStringList{QFileInfo(visible).fileName()} : QStringList{});
        if (c.kept) {
            const WavFile wav = ReadWav(visible);
            ASSERT_TRUE(wav.ok);
            EXPECT_GE(wav.frames(), 44100 / 5);
            // Every byte after the header is sound the header counts.
            EXPECT_EQ(QFileInfo(visible).size(), 44 + wav.frames() * 4);
            EXPECT_EQ(FirstWrongSample(wav, WaveFormat{}), -1);
        }
        // Offered once: nothing is left to ask about.
        OfferLeftoverTakes();
        EXPECT_EQ(answers.questions.size(), 1);
        EXPECT_TRUE(FilesIn(NotesFolder()).isEmpty()) << FilesIn(NotesFolder()).join(QLatin1Char(','));
    }
}

TEST_F(Leftovers, ATakeStillRecordingIsNotTouched)
{
    const QString target = path(QStringLiteral("running.wav"));
    ASSERT_NO_FATAL_FAILURE(startTake(target));
    Sleep(200);
    ASSERT_EQ(Hidden(dir.path()).size(), 1);
    EXPECT_EQ(FilesIn(NotesFolder()).size(), 1);

    Answers answers({1});
    EXPECT_TRUE(FindLeftoverTakes().empty());
    OfferLeftoverTakes();
    EXPECT_TRUE(answers.questions.isEmpty());
    EXPECT_EQ(Hidden(dir.path()).size(), 1);

    // Saved, it leaves neither its file nor its note.
    ASSERT_EQ(Send(QStringLiteral("save l ") + target), kWaveOk);
    EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("running.wav")});
    EXPECT_TRUE(FilesIn(NotesFolder()).isEmpty());
    EXPECT_TRUE(FindLeftoverTakes().empty());
}

// An export still being written (or cut short by a crash) lies hidden beside
// its target too, in the home folder by default; it is no recording, and the
// next start does not offer it as one.
TEST_F(Leftovers, AnExportBeingWrittenIsNoTake)
{
    AtomicFile exported(home() + QStringLiteral("/tune.wav"));
    QString error;
    ASSERT_TRUE(exported.open(error)) << error;
    ASSERT_TRUE(QFileInfo::exists(exported.temporaryPath()));
    EXPECT_TRUE(FindLeftoverTakes().empty());
}

// A hidden take with no note (the state folder could not be written) is found
// where takes begin: beside the default target in the home folder, and in the
// cache folder, whose takes are kept in the home folder. Its header, behind
// the sound written after it, is made whole; a name already taken is not
// replaced.
TEST_F(Leftovers, ATakeWithoutANoteIsFoundBesideTheDefaultTargetAndInTheCache)
{
    const WaveFormat format{16, 2, 44100};
    auto plant = [&](const QString &file, int frames) {
        SF_INFO info{};
        info.samplerate = format.samplesPerSec;
        info.channels = format.channels;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        {
            const SndfilePtr f(sf_open(QFile::encodeName(file).constData(), SFM_WRITE, &info));
            ASSERT_TRUE(f);
            std::vector<short> samples(std::size_t(frames) * 2);
            for (int i = 0; i < frames * 2; ++i)
                samples[std::size_t(i)] = short(GeneratedCapture::sampleAt(i / 2, i % 2, format));
            sf_command(f.get(), SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
            sf_writef_short(f.get(), samples.data(), frames / 2);
            sf_writef_short(f.get(), samples.data() + frames, frames - frames / 2);
        }
        // The header counts only the first half, as after a kill between a
        // write and the header that follows it.
        QFile raw(file);
        ASSERT_TRUE(raw.open(QIODevice::ReadWrite));
        raw.seek(40);
        const std::uint32_t half = std::uint32_t(frames / 2 * 4);
        const char bytes[4] = {char(half & 0xff), char(half >> 8 & 0xff), char(half >> 16 & 0xff),
                               char(half >> 24 & 0xff)};
        raw.write(bytes, 4);
    };
    QDir().mkpath(CacheFolder());
    const QString inHome = home() + QStringLiteral("/.Recorded.wav.aB3dE9.part");
    const QString inCache = CacheFolder() + QStringLiteral("/.Song.wav.Zz0099.part");
    ASSERT_NO_FATAL_FAILURE(plant(inHome, 8820));
    ASSERT_NO_FATAL_FAILURE(plant(inCache, 4410));
    ASSERT_EQ(ReadWav(inHome).frames(), 4410);
    // Not takes: another name, and a folder.
    ASSERT_NO_FATAL_FAILURE(WriteBytes(home() + QStringLiteral("/.Recorded.wav.part"), "x"));
    QDir().mkpath(home() + QStringLiteral("/.x.wav.abcdef.part"));

    std::vector<LeftoverTake> found = FindLeftoverTakes();
    ASSERT_EQ(found.size(), 2u);
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.file < b.file; });
    EXPECT_EQ(found[0].file, inCache);
    EXPECT_EQ(found[0].target, home() + QStringLiteral("/Song.wav"));
    EXPECT_EQ(found[1].file, inHome);
    EXPECT_EQ(found[1].target, home() + QStringLiteral("/Recorded.wav"));
    EXPECT_NEAR(found[1].seconds, 0.2, 0.001);

    // The name the first one would get is taken already.
    const QString taken = RecoveredName(found[1]);
    ASSERT_NO_FATAL_FAILURE(WriteBytes(taken, "someone else's file"));
    QString error;
    const QString kept = KeepLeftoverTake(found[1], error);
    ASSERT_FALSE(kept.isEmpty()) << error;
    EXPECT_TRUE(kept.endsWith(QStringLiteral(") (2).wav"))) << kept;
    EXPECT_EQ(ReadBytes(taken), QByteArray("someone else's file"));
    const WavFile whole = ReadWav(kept);
    ASSERT_TRUE(whole.ok);
    EXPECT_EQ(whole.frames(), 8820);
    EXPECT_EQ(FirstWrongSample(whole, format), -1);

    const QString fromCache = KeepLeftoverTake(found[0], error);
    EXPECT_EQ(QFileInfo(fromCache).absolutePath(), home());
    EXPECT_EQ(ReadWav(fromCache).frames(), 4410);
    EXPECT_TRUE(Hidden(CacheFolder()).isEmpty());
    EXPECT_TRUE(FindLeftoverTakes().empty());
}

// A take whose folder has gone since is kept in the home folder; one that
// can be kept nowhere stays where it is, and the user is told where.
TEST_F(Leftovers, WhatCannotBeKeptBesideItsTargetGoesHomeOrStaysAndIsSaid)
{
    struct Case
    {
        const char *name;
        bool homeIsAFolder;
    };
    const QString realHome = home();
    for (const Case &c : {Case{"gig", true}, Case{"encore", false}}) {
        SCOPED_TRACE(c.name);
        const QString folder = path(QStringLiteral("usb stick"));
        QDir().mkpath(folder);
        const QString name = QString::fromLatin1(c.name) + QStringLiteral(".wav");
        ASSERT_NO_FATAL_FAILURE(killATakeFor(folder + QLatin1Char('/') + name));
        ASSERT_EQ(Hidden(folder).size(), 1);
        const QString hidden = folder + QLatin1Char('/') + Hidden(folder).first();
        // The stick is gone when the program starts again.
        const QString gone = path(QStringLiteral("gone"));
        ASSERT_TRUE(QDir().rename(folder, gone));
        const QString note = NotesFolder() + QLatin1Char('/') + FilesIn(NotesFolder()).first();
        const QString moved = gone + QLatin1Char('/') + QFileInfo(hidden).fileName();
        ASSERT_NO_FATAL_FAILURE(WriteBytes(note, QFile::encodeName(moved) + '\n' + QFile::encodeName(folder + QLatin1Char('/') + name) + '\n'));
        if (!c.homeIsAFolder) {
            ASSERT_NO_FATAL_FAILURE(WriteBytes(path(QStringLiteral("plain")), {}));
            qputenv("HOME", QFile::encodeName(path(QStringLiteral("plain"))));
        }

        Answers keep({0});
        ErrorBoxCatcher boxes;
        OfferLeftoverTakes();
        qputenv("HOME", QFile::encodeName(realHome));
        ASSERT_EQ(keep.questions.size(), 1);
        if (c.homeIsAFolder) {
            EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('\n'));
            const QStringList kept = QDir(home()).entryList({QStringLiteral("gig (recovered *).wav")}, QDir::Files);
            ASSERT_EQ(kept.size(), 1);
            EXPECT_TRUE(ReadWav(home() + QLatin1Char('/') + kept.first()).ok);
            EXPECT_FALSE(QFileInfo::exists(moved));
        } else {
            ASSERT_EQ(boxes.texts.size(), 1);
            EXPECT_TRUE(boxes.texts[0].contains(moved)) << boxes.texts[0];
            EXPECT_EQ(boxes.returns, std::vector<BoxReturn>{BoxReturn::AtOnce});
            EXPECT_TRUE(QFileInfo::exists(moved));
        }
        QDir(gone).removeRecursively();
    }
}

} // namespace
