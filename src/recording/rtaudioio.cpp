#include "recording/audioio.h"

#include "audio/desktopaudio.h"
#include "app/kit/soundmodule.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <cstring>
#include <type_traits>

namespace {

qint64 NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The wave device's streams: ALSA's "default" device rather than the first
// card, so that the desktop's own mixing and routing apply.
DesktopStreamRequest WaveRequest(AudioStreamUse use, int channels, int rate, RtAudioFormat format,
                                 unsigned int bufferFrames, RtAudioCallback callback, void *user)
{
    DesktopStreamRequest request;
    request.use = use;
    request.channels = static_cast<unsigned int>(channels);
    request.format = format;
    request.sampleRate = static_cast<unsigned int>(rate);
    request.bufferFrames = bufferFrames;
    request.flags = RTAUDIO_ALSA_USE_DEFAULT;
    request.streamName = QCoreApplication::applicationName().toStdString();
    request.callback = callback;
    request.user = user;
    return request;
}

class DesktopCapture final : public CaptureSource
{
public:
    ~DesktopCapture() override { stop(); }

    QString open(const WaveFormat &format, Deliver deliver) override
    {
        m_deliver = std::move(deliver);
        const RtAudioFormat sampleFormat = format.bitsPerSample == 8 ? RTAUDIO_SINT8 : RTAUDIO_SINT16;
        // 50 ms blocks: the file gains nothing from a shorter latency.
        DesktopStream stream = OpenDesktopStream(WaveRequest(AudioStreamUse::Capture, format.channels,
                                                             format.samplesPerSec, sampleFormat,
                                                             static_cast<unsigned int>(format.samplesPerSec / 20),
                                                             &DesktopCapture::callback, this));
        m_audio = std::move(stream.audio);
        // RtAudio's PulseAudio backend calls back once before its first read,
        // with a buffer that holds no sound yet; that block is not recorded.
        m_skipBlocks = m_audio && stream.api == RtAudio::LINUX_PULSE ? 1 : 0;
        return stream.error;
    }

    QString start() override
    {
        if (!m_audio)
            return QCoreApplication::translate("WaveDevice", "The sound input is not open.");
        m_lastDelivery.store(NowMs());
        const QString error = StartDesktopStream(*m_audio, AudioStreamUse::Capture);
        if (!error.isEmpty())
            return error;
        m_started = true;
        return {};
    }

    void stop() override
    {
        CloseDesktopStream(m_audio, StreamEnd::Finish);
        m_started = false;
    }

    QString failure() const override
    {
        if (!m_started || !m_audio)
            return {};
        if (DesktopStreamLost(AudioStreamUse::Capture) || !m_audio->isStreamRunning()) {
            const QString error = DesktopStreamError(AudioStreamUse::Capture);
            return error.isEmpty() ? QCoreApplication::translate("WaveDevice", "The sound input stopped.")
                                   : error;
        }
        // A server that went away can leave the stream "running" without
        // data; a few seconds of nothing means the input is lost.
        if (NowMs() - m_lastDelivery.load() > kStallMs)
            return QCoreApplication::translate("WaveDevice", "The sound input stopped delivering sound.");
        return {};
    }

private:
    static constexpr qint64 kStallMs = 5000;

    static int callback(void *, void *input, unsigned int frames, double, RtAudioStreamStatus, void *user)
    {
        // The block of a read that failed holds the last one again.
        if (DesktopStreamLost(AudioStreamUse::Capture))
            return 2;
        auto *self = static_cast<DesktopCapture *>(user);
        if (self->m_skipBlocks > 0) {
            --self->m_skipBlocks;
            return 0;
        }
        if (input && frames > 0) {
            self->m_deliver(input, frames);
            self->m_lastDelivery.store(NowMs());
        }
        return 0;
    }

    std::unique_ptr<RtAudio> m_audio;
    Deliver m_deliver;
    std::atomic<qint64> m_lastDelivery{0};
    int m_skipBlocks = 0; // touched only by the stream's thread once it runs
    bool m_started = false;
};

class DesktopOutput final : public AudioOutput
{
public:
    ~DesktopOutput() override
    {
        CloseDesktopStream(m_audio, StreamEnd::Drop);
    }

    QString open(int channels, int samplesPerSec, Pull pull) override
    {
        m_pull = std::move(pull);
        m_channels = channels;
        DesktopStreamRequest request = WaveRequest(AudioStreamUse::Playback, channels, samplesPerSec,
                                                   RTAUDIO_SINT16, 1024, &DesktopOutput::callback, this);
        // Playback through PulseAudio otherwise buffers two seconds, which a
        // Stop would have to wait out and which holds a monitored sink at
        // that latency.
        request.numberOfBuffers = 8;
        DesktopStream stream = OpenDesktopStream(request);
        m_audio = std::move(stream.audio);
        return stream.error;
    }

    QString start() override
    {
        if (!m_audio)
            return QCoreApplication::translate("WaveDevice", "The sound output is not open.");
        const QString error = StartDesktopStream(*m_audio, AudioStreamUse::Playback);
        m_started = error.isEmpty();
        return error;
    }

    void stop() override
    {
        m_started = false;
        if (!m_audio)
            return;
        try {
            // Abort drops what is buffered; a stop would play it out first.
            if (m_audio->isStreamRunning())
                m_audio->abortStream();
        } catch (const RtAudioError &) {
        }
    }

    QString failure() const override
    {
        if (!m_started || !DesktopStreamLost(AudioStreamUse::Playback))
            return {};
        return DesktopStreamError(AudioStreamUse::Playback);
    }

private:
    static int callback(void *output, void *, unsigned int frames, double, RtAudioStreamStatus, void *user)
    {
        if (DesktopStreamLost(AudioStreamUse::Playback))
            return 2;
        auto *self = static_cast<DesktopOutput *>(user);
        auto *out = static_cast<std::int16_t *>(output);
        const std::size_t written = self->m_pull(out, frames);
        if (written < frames)
            std::memset(out + written * self->m_channels, 0,
                        (frames - written) * self->m_channels * sizeof(std::int16_t));
        return 0;
    }

    std::unique_ptr<RtAudio> m_audio;
    Pull m_pull;
    int m_channels = 2;
    bool m_started = false;
};

} // namespace

ONDAVEL_SOUND_EXPORT std::unique_ptr<CaptureSource> ondavel_sound_make_desktop_capture()
{
    return std::make_unique<DesktopCapture>();
}
static_assert(std::is_same_v<decltype(ondavel_sound_make_desktop_capture), MakeDesktopCaptureFunction>);

ONDAVEL_SOUND_EXPORT std::unique_ptr<AudioOutput> ondavel_sound_make_desktop_output()
{
    return std::make_unique<DesktopOutput>();
}
static_assert(std::is_same_v<decltype(ondavel_sound_make_desktop_output), MakeDesktopOutputFunction>);
