/*
 * Tests the export of note text to MIDI and wave files, and the atomic file that writes them. Each
 * test turns a note text into a performance with PerformNoteText and hands it to ExportMidiFile,
 * ExportWaveFile or a WaveExportJob. It then reads the result back through libsmf or ReadWaveSound
 * and checks it against BuildPlaySchedule, the schedule Play itself follows. A FileSizeLimit
 * object makes writes fail while it lives, which shows that a failed or cancelled export leaves
 * the older file and no temporary file in the folder. Tests that need a General MIDI SoundFont
 * skip themselves when FindSoundFont finds none.
 */
#include "audio/synthtap.h"
#include "midi/modmidi.h"
#include "midi/synthoutput.h"
#include "notes/atomicfile.h"
#include "notes/noteexport.h"
#include "notes/noteschedule.h"
#include "soundcheck.h"
#include "testsupport.h"

#include <smf.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// Deleter so that SmfPtr frees a loaded file with smf_delete on every exit path, the failing
// ASSERTs included.
struct SmfDelete
{
    void operator()(smf_t *smf) const { smf_delete(smf); }
};
using SmfPtr = std::unique_ptr<smf_t, SmfDelete>;

// A channel message as read back: status, data bytes and when.
struct ReadEvent
{
    int pulses;
    double seconds;
    std::vector<unsigned char> bytes;
};

// Rewinds first, so it reads every event from the start even after earlier reads. Metadata such as
// the tempo event is dropped, so only the channel messages the export wrote are kept, in file
// order.
std::vector<ReadEvent> ChannelEvents(smf_t *smf)
{
    std::vector<ReadEvent> events;
    smf_rewind(smf);
    while (smf_event_t *event = smf_get_next_event(smf)) {
        if (smf_event_is_metadata(event))
            continue;
        events.push_back({event->time_pulses, event->time_seconds,
                          std::vector<unsigned char>(event->midi_buffer, event->midi_buffer + event->midi_buffer_length)});
    }
    return events;
}

// The tune the wave tests play: low and high keys, a repeated key, a rest.
constexpr char16_t kTune[] = u" $ 4 ) ) ,9 ~ f";
// The key index of each pressed step of kTune, in order; the wave tests add 48 and the base key to
// get the MIDI note they expect to hear.
const std::vector<int> kTuneKeys = {0, 6, 40, 40, 11, 20, 12};

} // namespace

// Each expected message packs status | data1 << 8 | data2 << 16. For example, 0x64'3293 is note-on
// (0x90) on channel 3, note 0x32 = 50 = 48 + base key 2 + key 0, velocity 0x64 = 100. The matching
// 0x00'3283 is its note-off with velocity 0.
TEST(NoteExport, APerformanceIsWhatPlayWouldSend)
{
    // Channel 3, velocity 100, base key 2, program 24; the step is 300 ms and the hold 200 ms, so
    // each press is released 200 ms later.
    const NoteSound sound{3, 100, 2, 24};
    const NotePerformance p = PerformNoteText(u" $ 0,, a ab", 300, 200, sound);
    // The three setup messages are bank select MSB (controller 0), bank select LSB (controller 32)
    // and program change 0x18 = 24, all at time 0 ahead of any note.
    const std::vector<TimedMessage> expected = {
        {0, 0x00'00B3}, {0, 0x00'20B3}, {0, 0x00'18C3},       // bank 0, program 24 on channel 3
        {300, 0x64'3293}, {500, 0x00'3283},                    // key 0: note 48 + 2
        {800, 0x64'3493}, {1000, 0x00'3483},                   // key 2
        // two silent steps: 1300 and 1800
        {2300, 0x64'3F93}, {2500, 0x00'3F83},                  // key 13
        {2800, 0x64'3F93}, {3000, 0x00'3F83},                  // "ab": key 13 once, where Play would repeat it
    };
    EXPECT_EQ(p.messages, expected);
    // endMs is the last note-off's time, not the end of the final step.
    EXPECT_EQ(p.endMs, 3000);
    EXPECT_EQ(p.noteCount, 4);

    // Silent steps after the last key add nothing.
    EXPECT_EQ(PerformNoteText(u" $ 0 ,,", 300, 300, {}).endMs, PerformNoteText(u" $ 0", 300, 300, {}).endMs);
    // A text whose steps are all silent yields no notes.
    EXPECT_EQ(PerformNoteText(u" x, ,", 300, 300, {}).noteCount, 0);
}

// The filter index is 1-based: 1 means MIDI and 2 means wave. The path is passed by reference, and
// ExportKindForName appends the filter's extension only when the name has no extension. A known
// extension (.mid, .midi, .wav, .wave, in any case) overrides the filter. Any other extension, or
// a bare trailing dot, is kept as typed and the filter decides.
TEST(NoteExport, TheKindFollowsTheNamesExtensionOrElseTheFilter)
{
    const struct
    {
        const char *name;
        int filter;
        ExportKind kind;
        const char *written;
    } cases[] = {
        {"/t/tune", 1, ExportKind::Midi, "/t/tune.mid"},
        {"/t/tune", 2, ExportKind::Wave, "/t/tune.wav"},
        {"/t/tune.mid", 2, ExportKind::Midi, "/t/tune.mid"},
        {"/t/tune.WAV", 1, ExportKind::Wave, "/t/tune.WAV"},
        {"/t/tune.midi", 2, ExportKind::Midi, "/t/tune.midi"},
        {"/t/tune.wave", 1, ExportKind::Wave, "/t/tune.wave"},
        {"/t/my.song", 2, ExportKind::Wave, "/t/my.song"}, // another extension stays as typed
        {"/t/tune.", 2, ExportKind::Wave, "/t/tune."},
    };
    for (const auto &c : cases) {
        QString path = QString::fromLatin1(c.name);
        EXPECT_EQ(ExportKindForName(path, c.filter), c.kind) << c.name;
        EXPECT_EQ(path, QString::fromLatin1(c.written)) << c.name;
    }
}

// The three cases cover channels 0, 9 and 15, the extreme velocities and programs, and a hold
// longer than the step.
TEST(NoteExport, TheMidiFileReadsBackAsPlayWouldSoundIt)
{
    const struct
    {
        int stepMs;
        int holdMs;
        NoteSound sound;
    } cases[] = {
        {300, 300, {0, 127, 0, 0}},
        {500, 500, {9, 64, 11, 73}},
        {100, 250, {15, 1, 5, 127}}, // a hold that a hand-edited setting made longer
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stepMs);
        const NotePerformance p = PerformNoteText(u" $ 0 ,a ) 4", c.stepMs, c.holdMs, c.sound);
        const QString path = dir.filePath(QStringLiteral("tune.mid"));
        QString error;
        ASSERT_TRUE(ExportMidiFile(p, path, error)) << error.toStdString();

        const SmfPtr smf(smf_load(QFile::encodeName(path).constData()));
        ASSERT_TRUE(smf);
        EXPECT_EQ(smf->format, 0);
        EXPECT_EQ(smf->number_of_tracks, 1);
        const smf_tempo_t *tempo = smf_get_tempo_by_number(smf.get(), 0);
        ASSERT_NE(tempo, nullptr);
        // One step is written as one quarter note, so the tempo in microseconds per quarter is
        // stepMs × 1000. At 500 ms that gives 500,000.
        EXPECT_EQ(tempo->microseconds_per_quarter_note, c.stepMs * 1000);
        // A second tempo event would mean the tempo changed inside the file.
        EXPECT_EQ(smf_get_tempo_by_number(smf.get(), 1), nullptr);

        const int ch = c.sound.channel;
        const std::vector<ReadEvent> events = ChannelEvents(smf.get());
        // The three setup messages, then a note-on and note-off pair for each of the five pressed
        // steps.
        ASSERT_EQ(events.size(), 3u + 2u * 5u);
        EXPECT_EQ(events[0].bytes, (std::vector<unsigned char>{static_cast<unsigned char>(0xB0 + ch), 0, 0}));
        EXPECT_EQ(events[1].bytes, (std::vector<unsigned char>{static_cast<unsigned char>(0xB0 + ch), 32, 0}));
        EXPECT_EQ(events[2].bytes,
                  (std::vector<unsigned char>{static_cast<unsigned char>(0xC0 + ch), static_cast<unsigned char>(c.sound.program)}));
        // The schedule Play would follow for the same text; each pressed step must match the next
        // on/off pair read back, in order.
        const PlaySchedule schedule = BuildPlaySchedule(u" $ 0 ,a ) 4", c.stepMs, c.holdMs);
        std::size_t e = 3;
        for (const PlayStep &step : schedule.steps) {
            if (step.key == kNoKey)
                continue;
            // For the second case: 48 + base key 11 + step key.
            const auto note = static_cast<unsigned char>(48 + c.sound.baseKey + step.key);
            const ReadEvent &on = events[e++];
            const ReadEvent &off = events[e++];
            EXPECT_EQ(on.bytes, (std::vector<unsigned char>{static_cast<unsigned char>(0x90 + ch), note,
                                                             static_cast<unsigned char>(c.sound.velocity)}));
            EXPECT_EQ(off.bytes, (std::vector<unsigned char>{static_cast<unsigned char>(0x80 + ch), note, 0}));
            // The seconds libsmf computes from pulses and the tempo must match the schedule's
            // millisecond times to within a nanosecond, so pulse rounding cannot shift a note.
            EXPECT_NEAR(on.seconds, step.pressMs / 1000.0, 1e-9);
            EXPECT_NEAR(off.seconds, step.releaseMs / 1000.0, 1e-9);
        }
        // The file's length ends at the last note-off, matching the performance's endMs.
        EXPECT_NEAR(smf_get_length_seconds(smf.get()), p.endMs / 1000.0, 1e-9);
    }
}

TEST(NoteExport, AMidiExportThatCannotFinishLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tune.mid"));
    WriteBytes(path, "an older file");
    // 2000 repeats make a performance whose MIDI data is larger than the 4096-byte limit set
    // below.
    QString long_;
    for (int i = 0; i < 2000; ++i)
        long_ += QStringLiteral(" $ )");
    const NotePerformance p = PerformNoteText(long_, 300, 300, {});
    QString error;
    {
        // While this object lives, writes past 4096 bytes fail with "File too large"; the scope
        // ends the limit before the old file is checked.
        const FileSizeLimit fullDisk(4096);
        ASSERT_TRUE(fullDisk.active());
        EXPECT_FALSE(ExportMidiFile(p, path, error));
    }
    // The limit holds for the MIDI data in memory as well, and that is where
    // it fails first; a disk that is really full fails the file itself,
    // which the atomic file's own test shows.
    EXPECT_TRUE(error.contains(QStringLiteral("File too large"))) << error.toStdString();
    EXPECT_EQ(ReadBytes(path), QByteArray("an older file"));
    // The folder holds only the old file, so no temporary file was left behind.
    EXPECT_EQ(FolderEntries(dir.path()), QStringList{QStringLiteral("tune.mid")});

    // A target in a folder that does not exist fails, and the error names that folder.
    EXPECT_FALSE(ExportMidiFile(p, dir.filePath(QStringLiteral("missing/tune.mid")), error));
    EXPECT_TRUE(error.contains(dir.filePath(QStringLiteral("missing")))) << error.toStdString();
    // A target that is itself a folder fails with an error that says so.
    EXPECT_FALSE(ExportMidiFile(p, dir.path(), error));
    EXPECT_TRUE(error.contains(QStringLiteral("folder"))) << error.toStdString();
}

TEST(AtomicFile, TheFileAppearsWholeOrNotAtAll)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tune.mid"));
    WriteBytes(path, "an older file");
    const QByteArray bytes(100'000, 'x');
    QString error;
    {
        AtomicFile file(path);
        ASSERT_TRUE(file.open(error));
        // The temporary file sits beside the target, so the commit is a rename within one file
        // system and replaces the target in one step.
        EXPECT_TRUE(QFileInfo(file.temporaryPath()).dir() == QDir(dir.path()));
        const FileSizeLimit fullDisk(4096);
        ASSERT_TRUE(fullDisk.active());
        // 100,000 bytes cannot fit under the 4096-byte limit. Leaving the scope without commit
        // discards the temporary file.
        EXPECT_FALSE(file.write(bytes.constData(), bytes.size(), error));
    }
    EXPECT_EQ(error, QStringLiteral("writing it failed: File too large"));
    EXPECT_EQ(ReadBytes(path), QByteArray("an older file"));
    EXPECT_EQ(FolderEntries(dir.path()), QStringList{QStringLiteral("tune.mid")});

    {
        // The same write without a limit: the target keeps its old bytes until commit renames the
        // temporary file over it.
        AtomicFile file(path);
        ASSERT_TRUE(file.open(error));
        ASSERT_TRUE(file.write(bytes.constData(), bytes.size(), error));
        EXPECT_EQ(ReadBytes(path), QByteArray("an older file")); // not before the commit
        ASSERT_TRUE(file.commit(error)) << error.toStdString();
    }
    EXPECT_EQ(ReadBytes(path), bytes);
    EXPECT_EQ(FolderEntries(dir.path()), QStringList{QStringLiteral("tune.mid")});

    // Through a link, the file the link names is replaced; the link stays.
    const QString link = dir.filePath(QStringLiteral("link.mid"));
    // The AtomicFile below opens the link, not the file itself.
    ASSERT_TRUE(QFile::link(path, link));
    {
        AtomicFile file(link);
        // open, write and commit are chained with &&, so a failure stops the chain and leaves its
        // message in error.
        ASSERT_TRUE(file.open(error) && file.write("new", 3, error) && file.commit(error)) << error.toStdString();
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadBytes(path), QByteArray("new"));
}

TEST(NoteExport, TheWaveFileSoundsEachKeyAtItsPitchOnTheBeat)
{
    if (FindSoundFont().isEmpty())
        GTEST_SKIP() << "no General MIDI SoundFont is installed";
    const struct
    {
        int stepMs;
        int rate;
        int bits;
        int program;
        bool onsets; // 8 bits leave the attacks too coarse to time
    } cases[] = {
        {100, 44100, 16, 0, true}, // Fast, the piano
        {300, 48000, 16, 6, true}, // Medium, the harpsichord
        {500, 44100, 8, 11, false}, // Slow, the vibraphone, in the smaller format
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stepMs);
        // Channel 2, velocity 110, base key 3; the program differs per case so that several
        // instruments are checked.
        const NoteSound sound{2, 110, 3, c.program};
        const NotePerformance p = PerformNoteText(kTune, c.stepMs, c.stepMs, sound);
        const QString path = dir.filePath(QStringLiteral("tune.wav"));
        QString error;
        // An empty SoundFont path is passed with the case's rate and bit depth, and no progress
        // callback.
        ASSERT_EQ(ExportWaveFile(p, {QString(), c.rate, c.bits}, path, {}, error), ExportResult::Done)
            << error.toStdString();

        const WaveSound wave = ReadWaveSound(path);
        ASSERT_TRUE(wave.ok);
        EXPECT_EQ(wave.info.samplerate, c.rate);
        EXPECT_EQ(wave.info.channels, 2);
        EXPECT_EQ(wave.info.format, SF_FORMAT_WAV | (c.bits == 8 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_16));

        std::vector<std::int64_t> pressed;
        // Step and hold are both stepMs, so each key sounds for its whole step.
        for (const PlayStep &step : BuildPlaySchedule(kTune, c.stepMs, c.stepMs).steps) {
            if (step.key != kNoKey)
                pressed.push_back(step.pressMs);
        }
        ASSERT_EQ(pressed.size(), kTuneKeys.size());
        // FindOnsets returns frame indexes of the attacks in the mono mix.
        std::vector<std::int64_t> onsets = FindOnsets(wave.mono, c.rate);
        if (c.onsets) {
            ASSERT_EQ(onsets.size(), pressed.size());
            for (std::size_t i = 0; i < onsets.size(); ++i) {
                const double at = 1000.0 * double(onsets[i]) / c.rate;
                // Never before the press; after it by the synthesizer's block
                // of 64 frames and the attack's first quiet milliseconds.
                EXPECT_GE(at, double(pressed[i])) << "note " << i;
                // Each onset must come no earlier than the press and less than 6 ms after it.
                EXPECT_LT(at, double(pressed[i]) + 6.0) << "note " << i;
                if (i > 0) {
                    const double spacing = at - 1000.0 * double(onsets[i - 1]) / c.rate;
                    // Consecutive onsets must be as far apart as their presses, to within 5 ms, so
                    // the timing does not drift over the tune.
                    EXPECT_NEAR(spacing, double(pressed[i] - pressed[i - 1]), 5.0) << "note " << i;
                }
            }
        } else {
            // With 8 bits the attacks are too coarse to find, so the press times stand in as onset
            // frames. For example, 500 ms at 44100 Hz gives frame 22050.
            onsets.clear();
            for (std::int64_t ms : pressed)
                onsets.push_back(ms * c.rate / 1000);
        }
        // How much sound after each onset is used to find the pitch: the step less 25 ms, at most
        // 120 ms. At 100 ms and 44100 Hz that is 75 ms, or 3307 frames; at 300 ms and 48000 Hz it
        // is 120 ms, or 5760 frames.
        const auto heard = static_cast<std::size_t>(c.rate * std::min(c.stepMs - 25, 120) / 1000);
        for (std::size_t i = 0; i < onsets.size(); ++i) {
            const int note = 48 + sound.baseKey + kTuneKeys[i];
            EXPECT_EQ(HeardNote(wave.mono, onsets[i], heard, c.rate), note) << "note " << i;
            // The pitch must also be within 20 cents of the exact note, so a note cannot pass by
            // being near the right key.
            EXPECT_LE(std::abs(TuningCents(wave.mono, onsets[i], heard, c.rate, note)), 20.0) << "note " << i;
        }

        // The last release sounds out, and the file ends once it has.
        const double lastRelease = p.endMs / 1000.0;
        // The file runs on past the last release, but for less than ten seconds.
        EXPECT_GT(wave.seconds(), lastRelease + 0.05);
        EXPECT_LT(wave.seconds(), lastRelease + 10.0);
        const auto releaseFrame = static_cast<std::size_t>(lastRelease * c.rate);
        float ringing = 0;
        // Scans the 20 ms (rate / 50 frames) after the last release for sound still present.
        for (std::size_t i = releaseFrame; i < releaseFrame + c.rate / 50; ++i)
            ringing = std::max(ringing, std::fabs(wave.mono[i]));
        EXPECT_GT(ringing, 1.0f / (c.bits == 8 ? 128 : 32768)); // more than a step of the format
    }
}

// Checks three ways a wave export can fail, and that each leaves the older file in place.
TEST(NoteExport, AWaveExportThatFailsOrIsCancelledLeavesTheOldFile)
{
    if (FindSoundFont().isEmpty())
        GTEST_SKIP() << "no General MIDI SoundFont is installed";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tune.wav"));
    WriteBytes(path, "an older file");
    const NotePerformance p = PerformNoteText(kTune, 300, 300, {});
    QString error;
    {
        // 64 KiB is far less than the rendered tune needs, so the write fails partway.
        const FileSizeLimit fullDisk(64 * 1024);
        ASSERT_TRUE(fullDisk.active());
        EXPECT_EQ(ExportWaveFile(p, {}, path, {}, error), ExportResult::Failed);
    }
    EXPECT_EQ(error, QStringLiteral("writing it failed: File too large"));
    EXPECT_EQ(ReadBytes(path), QByteArray("an older file"));
    EXPECT_EQ(FolderEntries(dir.path()), QStringList{QStringLiteral("tune.wav")});

    int calls = 0;
    // The callback returns true on calls 1 and 2 and false on call 3. A count of exactly 3 shows
    // the export stops at the first false and reports Cancelled, not Failed.
    EXPECT_EQ(ExportWaveFile(p, {}, path, [&](double) { return ++calls < 3; }, error), ExportResult::Cancelled);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(ReadBytes(path), QByteArray("an older file"));
    EXPECT_EQ(FolderEntries(dir.path()), QStringList{QStringLiteral("tune.wav")});

    const QString noFont = dir.filePath(QStringLiteral("none.sf2"));
    // A SoundFont path that does not exist fails before any file is written, and the error quotes
    // the path.
    EXPECT_EQ(ExportWaveFile(p, {noFont, 44100, 16}, path, {}, error), ExportResult::Failed);
    EXPECT_EQ(error, QStringLiteral("no SoundFont could be loaded from \"%1\"").arg(noFont));
    EXPECT_EQ(ReadBytes(path), QByteArray("an older file"));
}

TEST(NoteExport, AWaveExportReplacesTheOldFileAndReportsItsProgress)
{
    if (FindSoundFont().isEmpty())
        GTEST_SKIP() << "no General MIDI SoundFont is installed";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tune.wav"));
    WriteBytes(path, "an older file");
    // Owner read and write only, so the check below can tell the old file's mode from the mode a
    // new file would get.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    std::vector<double> done;
    QString error;
    ASSERT_EQ(ExportWaveFile(PerformNoteText(kTune, 100, 100, {}), {}, path, [&](double d) {
        done.push_back(d);
        return true;
    }, error), ExportResult::Done);
    EXPECT_TRUE(ReadWaveSound(path).ok);
    // The old file's mode, not the one a new file would get.
    EXPECT_EQ(QFile::permissions(path),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(FolderEntries(dir.path()), QStringList{QStringLiteral("tune.wav")});
    // Progress is reported more than three times, never goes back, and ends at exactly 1.0.
    ASSERT_GT(done.size(), 3u);
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    EXPECT_EQ(done.back(), 1.0);
}

TEST(NoteExport, TheRenderIsNotHeardByTheSynthesizerTap)
{
    if (FindSoundFont().isEmpty())
        GTEST_SKIP() << "no General MIDI SoundFont is installed";
    // Counts every frame the synthesizer passes to a tap. The count is atomic because rendered may
    // be called on a thread other than the test's.
    struct CountingTap : SynthTap
    {
        std::atomic<std::size_t> frames{0};
        void rendered(const float *, const float *, std::size_t n, unsigned int) override { frames += n; }
    } tap;
    SetSynthTap(&tap);
    QTemporaryDir dir;
    QString error;
    const ExportResult result
        = ExportWaveFile(PerformNoteText(kTune, 100, 100, {}), {}, dir.filePath(QStringLiteral("t.wav")), {}, error);
    SetSynthTap(nullptr);
    EXPECT_EQ(result, ExportResult::Done);
    // A count of zero shows the export renders on its own synthesizer, away from the one the tap
    // listens to.
    EXPECT_EQ(tap.frames.load(), 0u);
}

// A job that finishes reports Done with progress 1.0. A job destroyed while running is cancelled
// and leaves no file.
TEST(NoteExport, AJobRunsOnItsOwnThreadAndGoingAwayCancelsIt)
{
    if (FindSoundFont().isEmpty())
        GTEST_SKIP() << "no General MIDI SoundFont is installed";
    QTemporaryDir dir;
    const QString done = dir.filePath(QStringLiteral("done.wav"));
    {
        WaveExportJob job(PerformNoteText(kTune, 100, 100, {}), {}, done);
        QString error;
        // wait blocks until the job's thread ends, then hands back the result and any error.
        EXPECT_EQ(job.wait(error), ExportResult::Done) << error.toStdString();
        EXPECT_TRUE(job.finished());
        EXPECT_EQ(job.progress(), 1.0);
    }
    EXPECT_TRUE(ReadWaveSound(done).ok);

    QString longTune;
    for (int i = 0; i < 3000; ++i)
        longTune += QStringLiteral(" $ )");
    {
        // 3000 steps at 500 ms make about 25 minutes of sound, which cannot finish before the job
        // goes out of scope at once.
        WaveExportJob job(PerformNoteText(longTune, 500, 500, {}), {}, dir.filePath(QStringLiteral("long.wav")));
    }
    // Neither long.wav nor its temporary file exists after the destructor returns.
    EXPECT_EQ(FolderEntries(dir.path()), QStringList{QStringLiteral("done.wav")});
}
