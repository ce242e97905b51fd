#include "recordcontrol.h"

// The Record Control with the real sound path: a PulseAudio server of each
// test's own, whose default output's monitor is recorded, and which a test
// may take away.

namespace {

// A server of each test's own: in the test run's shared one, a tone another
// test plays at the same time would be recorded too.
class RecordControlOnPulse : public RecordControl
{
protected:
    void SetUp() override
    {
        RecordControl::SetUp();
        if (const QString why = PrivatePulse::missing(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ASSERT_EQ(pulse.start().toStdString(), "");
        SetCaptureFactory(nullptr);
        SetOutputFactory(nullptr);
    }

    PrivatePulse pulse;
};

TEST_F(RecordControlOnPulse, RecordsTheDesktopsDefaultInputThroughPulseAudio)
{
    RegWriteString(kKeyRecordOption, QStringLiteral("Source"), QStringLiteral("Microphone"));

    // A tone played into the null sink, recorded from its monitor at
    // another rate than it was played.
    const QString tone = path(QStringLiteral("tone.wav"));
    ASSERT_TRUE(WriteTone(tone, 880, 48000, 6.0));
    WavePlayer player;
    player.FileName = tone;
    ASSERT_EQ(player.setCommand(QStringLiteral("Open")), 0) << player.lastError().toStdString();
    ASSERT_EQ(player.setCommand(QStringLiteral("Play")), 0) << player.lastError().toStdString();

    // An idle null sink renders two-second blocks and finishes the one under
    // way before it follows the player; after that its monitor delivers
    // promptly.
    Pump(2500);
    const QString target = path(QStringLiteral("from the monitor.wav"));
    record(window(target), 2000);
    player.setCommand(QStringLiteral("Close"));
    ASSERT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('\n'));

    const WavFile wav = ReadWav(target);
    ASSERT_TRUE(wav.ok);
    EXPECT_EQ(wav.subtype(), SF_FORMAT_PCM_16);
    EXPECT_EQ(wav.info.samplerate, 44100);
    ASSERT_GT(wav.frames(), 44100);

    // The pitch, after the first moments that the server may fill with
    // silence.
    const sf_count_t from = 44100 * 3 / 10;
    EXPECT_GT(LeftRms(wav, from, wav.frames()), 4000) << "the recording is (nearly) silent";
    EXPECT_NEAR(MedianPitch(wav, from), 880.0, 4.0);
}

// The sound server going away under a playback ends it as Stop would, at
// once rather than when the count reaches the recording's length; as every
// failure of the player, it is not reported.
TEST_F(RecordControlOnPulse, PlaybackEndsAsStopWouldWhenTheSoundServerGoesAway)
{
    const QString tone = path(QStringLiteral("tone.wav"));
    ASSERT_TRUE(WriteTone(tone, 440, 44100, 8.0));
    frmRecord *w = window(tone);
    // As a recording of eight seconds leaves the window (Record stays its
    // default button here, as it was never recorded).
    w->lblTime->setText(QStringLiteral("00:08"));
    w->cmdPlay->setEnabled(true);
    const Row playing{false, false, true, false, true, "record"};
    const Row stopped{true, true, false, true, true, "record"};
    w->cmdPlay->click();
    EXPECT_EQ(RowOf(w), playing);
    Pump(500);
    ASSERT_EQ(RowOf(w), playing);

    pulse.kill();
    QElapsedTimer gone;
    gone.start();
    while (RowOf(w) != stopped && gone.elapsed() < 3000)
        Pump(10);
    EXPECT_EQ(RowOf(w), stopped);
    EXPECT_LT(gone.elapsed(), 1000);
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_TRUE(boxes.texts.isEmpty());
}

} // namespace
