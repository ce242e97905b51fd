#include "recording/audioio.h"

#include <RtAudio.h>

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <chrono>
#include <cstring>
#include <vector>

namespace {

// RtAudio reports errors that arise inside a running stream through a
// callback without user data; without one it throws on its own thread, which
// would end the program. The text is kept for the owner to read.
QMutex s_errorMutex;
QString s_lastStreamError;

void StreamError(RtAudioError::Type type, const std::string &text)
{
    if (type == RtAudioError::WARNING || type == RtAudioError::DEBUG_WARNING)
        return;
    QMutexLocker lock(&s_errorMutex);
    s_lastStreamError = QString::fromStdString(text);
}

QString LastStreamError()
{
    QMutexLocker lock(&s_errorMutex);
    return s_lastStreamError;
}

std::vector<RtAudio::Api> DesktopApis()
{
    std::vector<RtAudio::Api> compiled;
    RtAudio::getCompiledApi(compiled);
    std::vector<RtAudio::Api> apis;
    for (RtAudio::Api api : {RtAudio::LINUX_PULSE, RtAudio::LINUX_ALSA}) {
        for (RtAudio::Api c : compiled)
            if (c == api)
                apis.push_back(api);
    }
    return apis;
}

qint64 NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Opens the stream on the first API whose default device takes it.
QString OpenOnDesktop(std::unique_ptr<RtAudio> &audio, bool input, int channels, int rate,
                      RtAudioFormat format, unsigned int bufferFrames, RtAudioCallback callback,
                      void *user)
{
    // Playback through PulseAudio otherwise buffers two seconds, which a
    // Stop would have to wait out and which holds a monitored sink at that
    // latency.
    constexpr unsigned int kOutputBuffers = 8;
    QString lastError;
    bool anyDevice = false;
    for (RtAudio::Api api : DesktopApis()) {
        try {
            auto candidate = std::make_unique<RtAudio>(api);
            candidate->showWarnings(false);
            if (candidate->getDeviceCount() == 0)
                continue;
            const unsigned int device = input ? candidate->getDefaultInputDevice()
                                              : candidate->getDefaultOutputDevice();
            const RtAudio::DeviceInfo info = candidate->getDeviceInfo(device);
            const unsigned int available = input ? info.inputChannels : info.outputChannels;
            if (!info.probed || available == 0)
                continue;
            anyDevice = true;
            RtAudio::StreamParameters params;
            params.deviceId = device;
            params.nChannels = static_cast<unsigned int>(channels);
            RtAudio::StreamOptions options;
            options.streamName = QCoreApplication::applicationName().toStdString();
            if (api == RtAudio::LINUX_ALSA)
                options.flags |= RTAUDIO_ALSA_USE_DEFAULT;
            if (!input)
                options.numberOfBuffers = kOutputBuffers;
            unsigned int frames = bufferFrames;
            candidate->openStream(input ? nullptr : &params, input ? &params : nullptr, format,
                                  static_cast<unsigned int>(rate), &frames, callback, user, &options,
                                  &StreamError);
            audio = std::move(candidate);
            return {};
        } catch (const RtAudioError &e) {
            lastError = QString::fromStdString(e.getMessage()).trimmed();
        }
    }
    if (!anyDevice && lastError.isEmpty())
        return input ? QCoreApplication::translate("WaveDevice", "No sound input device was found.")
                     : QCoreApplication::translate("WaveDevice", "No sound output device was found.");
    return lastError;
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
        const QString error = OpenOnDesktop(m_audio, true, format.channels, format.samplesPerSec, sampleFormat,
                                            static_cast<unsigned int>(format.samplesPerSec / 20),
                                            &DesktopCapture::callback, this);
        // RtAudio's PulseAudio backend calls back once before its first read,
        // with a buffer that holds no sound yet; that block is not recorded.
        m_skipBlocks = m_audio && m_audio->getCurrentApi() == RtAudio::LINUX_PULSE ? 1 : 0;
        return error;
    }

    QString start() override
    {
        if (!m_audio)
            return QCoreApplication::translate("WaveDevice", "The sound input is not open.");
        try {
            m_lastDelivery.store(NowMs());
            m_audio->startStream();
        } catch (const RtAudioError &e) {
            return QString::fromStdString(e.getMessage()).trimmed();
        }
        if (!m_audio->isStreamRunning())
            return LastStreamError();
        m_started = true;
        return {};
    }

    void stop() override
    {
        if (!m_audio)
            return;
        try {
            if (m_audio->isStreamRunning())
                m_audio->stopStream();
            if (m_audio->isStreamOpen())
                m_audio->closeStream();
        } catch (const RtAudioError &) {
            // Stopping is best effort; the stream is dropped with the object.
        }
        m_audio.reset();
        m_started = false;
    }

    QString failure() const override
    {
        if (!m_started || !m_audio)
            return {};
        if (!m_audio->isStreamRunning()) {
            const QString error = LastStreamError();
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
        stop();
        if (m_audio && m_audio->isStreamOpen())
            m_audio->closeStream();
    }

    QString open(int channels, int samplesPerSec, Pull pull) override
    {
        m_pull = std::move(pull);
        m_channels = channels;
        return OpenOnDesktop(m_audio, false, channels, samplesPerSec, RTAUDIO_SINT16, 1024,
                             &DesktopOutput::callback, this);
    }

    QString start() override
    {
        if (!m_audio)
            return QCoreApplication::translate("WaveDevice", "The sound output is not open.");
        try {
            if (!m_audio->isStreamRunning())
                m_audio->startStream();
        } catch (const RtAudioError &e) {
            return QString::fromStdString(e.getMessage()).trimmed();
        }
        return m_audio->isStreamRunning() ? QString() : LastStreamError();
    }

    void stop() override
    {
        if (!m_audio)
            return;
        try {
            // Abort drops what is buffered; a stop would play it out first.
            if (m_audio->isStreamRunning())
                m_audio->abortStream();
        } catch (const RtAudioError &) {
        }
    }

private:
    static int callback(void *output, void *, unsigned int frames, double, RtAudioStreamStatus, void *user)
    {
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
};

CaptureFactory s_captureFactory;
OutputFactory s_outputFactory;

} // namespace

std::unique_ptr<CaptureSource> MakeDesktopCapture()
{
    return std::make_unique<DesktopCapture>();
}

std::unique_ptr<AudioOutput> MakeDesktopOutput()
{
    return std::make_unique<DesktopOutput>();
}

void SetCaptureFactory(CaptureFactory factory)
{
    s_captureFactory = std::move(factory);
}

void SetOutputFactory(OutputFactory factory)
{
    s_outputFactory = std::move(factory);
}

std::unique_ptr<CaptureSource> MakeCaptureSource()
{
    return s_captureFactory ? s_captureFactory() : MakeDesktopCapture();
}

std::unique_ptr<AudioOutput> MakeAudioOutput()
{
    return s_outputFactory ? s_outputFactory() : MakeDesktopOutput();
}
