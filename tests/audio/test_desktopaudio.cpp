#include "audio/desktopaudio.h"
#include "audio/jackserver.h"
#include "testsupport.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryFile>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

struct Silence
{
    std::size_t bytesPerFrame;
};

int playSilence(void *output, void *, unsigned int frames, double, RtAudioStreamStatus, void *user)
{
    if (output)
        std::memset(output, 0, frames * static_cast<const Silence *>(user)->bytesPerFrame);
    return 0;
}

// Each caller's kind of stream, as it asks for it.
struct Case
{
    const char *name;
    AudioStreamUse use;
    unsigned int channels;
    RtAudioFormat format;
    std::size_t bytesPerSample;
    unsigned int sampleRate;
    unsigned int bufferFrames;
    RtAudioStreamFlags flags;
};

const Case kCases[] = {
    {"synthesizer", AudioStreamUse::Synth, 2, RTAUDIO_FLOAT32, 4, 0, 64, RTAUDIO_NONINTERLEAVED},
    {"recording", AudioStreamUse::Capture, 1, RTAUDIO_SINT16, 2, 44100, 2205, RTAUDIO_ALSA_USE_DEFAULT},
    {"playback", AudioStreamUse::Playback, 2, RTAUDIO_SINT16, 2, 22050, 1024, RTAUDIO_ALSA_USE_DEFAULT},
};

DesktopStreamRequest requestFor(const Case &c, Silence &silence)
{
    silence.bytesPerFrame = c.channels * c.bytesPerSample;
    DesktopStreamRequest request;
    request.use = c.use;
    request.channels = c.channels;
    request.format = c.format;
    request.sampleRate = c.sampleRate;
    request.bufferFrames = c.bufferFrames;
    request.flags = c.flags;
    request.streamName = "Ondavel test";
    request.callback = &playSilence;
    request.user = &silence;
    return request;
}

// What the process writes on stderr while it lives.
class StderrCatcher
{
public:
    StderrCatcher()
    {
        m_file.open();
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StderrCatcher() { restore(); }

    QByteArray text()
    {
        restore();
        QFile file(m_file.fileName());
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};

} // namespace

// With no PulseAudio and no sound card, every sound system is tried in turn
// and libasound and libjack print none of their complaints. A JACK server
// (the test run starts one) takes an output that follows its rate; every
// other stream fails and the caller gets the reason.
TEST(DesktopAudio, SoundSystemsAreProbedWithoutAWordOnStderr)
{
    if (::access("/dev/snd", F_OK) == 0)
        GTEST_SKIP() << "this machine has a sound card, which ALSA would open";
    const EnvironmentValue noServer("PULSE_SERVER", "unix:/nonexistent/ondavel-test/native");
    const bool jack = JackServerAnswers();
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        Silence silence{};
        StderrCatcher err;
        DesktopStream stream = OpenDesktopStream(requestFor(c, silence));
        const QByteArray printed = err.text();
        EXPECT_TRUE(printed.isEmpty()) << printed.constData();
        const bool jackTakesIt = jack && c.use != AudioStreamUse::Capture && c.sampleRate == 0;
        if (jackTakesIt) {
            ASSERT_NE(stream.audio, nullptr) << stream.error.toStdString();
            EXPECT_EQ(stream.api, RtAudio::UNIX_JACK);
            EXPECT_TRUE(stream.error.isEmpty());
        } else {
            EXPECT_EQ(stream.audio, nullptr) << "opened through API " << stream.api;
            EXPECT_FALSE(stream.error.isEmpty());
        }
    }
}

// A stream that does not run says why, and the reason of an earlier failure
// never shows again once a stream is opened or started afresh. The start of
// a closed stream is a failure RtAudio reports through the error callback, as
// it reports a sound server that refuses, rather than by throwing.
TEST(DesktopAudio, AFailedStartSaysWhyAndAFreshStreamLeavesItBehind)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        Silence silence{};
        DesktopStream closed = OpenDesktopStream(requestFor(c, silence));
        if (!closed.audio)
            GTEST_SKIP() << "no sound server or card: " << closed.error.toStdString()
                         << " (scripts/run-tests.sh starts a private PulseAudio)";
        EXPECT_TRUE(closed.error.isEmpty());
        EXPECT_GT(closed.sampleRate, 0u);
        closed.audio->closeStream();

        const QString why = StartDesktopStream(*closed.audio, c.use);
        EXPECT_FALSE(why.isEmpty());
        EXPECT_FALSE(closed.audio->isStreamRunning());
        for (const Case &other : kCases)
            EXPECT_EQ(DesktopStreamError(other.use).isEmpty(), other.use != c.use) << other.name;

        DesktopStream fresh = OpenDesktopStream(requestFor(c, silence));
        ASSERT_NE(fresh.audio, nullptr) << fresh.error.toStdString();
        EXPECT_EQ(DesktopStreamError(c.use).toStdString(), "");
        EXPECT_EQ(StartDesktopStream(*fresh.audio, c.use).toStdString(), "");
        EXPECT_TRUE(fresh.audio->isStreamRunning());
        EXPECT_EQ(DesktopStreamError(c.use).toStdString(), "");
        fresh.audio->abortStream();
        fresh.audio->closeStream();
    }
}
