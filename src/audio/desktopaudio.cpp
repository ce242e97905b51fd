#include "audio/desktopaudio.h"

#include "audio/jackserver.h"

// alsa/error.h declares snd_lib_error_set_local outside its extern "C".
extern "C" {
#include <alsa/asoundlib.h>
}

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <cstdarg>
#include <mutex>
#include <vector>

namespace {

constexpr unsigned int kFallbackRate = 48000;

void quietAlsa(const char *, int, const char *, int, const char *, va_list) {}

// While ALSA's devices are probed on this thread, libasound keeps its
// complaints (no sound card, no "default" device) to itself; the open's
// result says what went wrong.
class QuietAlsaHere
{
public:
    QuietAlsaHere() : m_previous(snd_lib_error_set_local(&quietAlsa)) {}
    ~QuietAlsaHere() { snd_lib_error_set_local(m_previous); }
    QuietAlsaHere(const QuietAlsaHere &) = delete;
    QuietAlsaHere &operator=(const QuietAlsaHere &) = delete;

private:
    snd_local_error_handler_t m_previous;
};

std::mutex s_errorMutex;
std::array<QString, 3> s_errors;
std::array<std::atomic<bool>, 3> s_lost{};

std::size_t slotOf(AudioStreamUse use)
{
    return static_cast<std::size_t>(use);
}

QString text(const char *source)
{
    return QCoreApplication::translate("DesktopAudio", source);
}

// RtAudio's PulseAudio and ALSA sides say "audio read error, <reason>." or
// "audio write error, <reason>." when the sound system refuses a block: the
// server is gone or the device was taken away; its JACK side warns as it
// closes a stream whose server ends. Returns the reason, or nothing for any
// other warning.
QString lostReason(const std::string &warning)
{
    const QString all = QString::fromStdString(warning).trimmed();
    for (const char *marker : {"audio read error,", "audio write error,"}) {
        const qsizetype at = all.indexOf(QLatin1String(marker));
        if (at < 0)
            continue;
        QString reason = all.mid(at + qsizetype(std::strlen(marker))).trimmed();
        if (reason.endsWith(QLatin1Char('.')))
            reason.chop(1);
        return reason.isEmpty() ? text("no reason given") : reason;
    }
    // A JACK server that goes away stops and closes its clients' streams.
    if (all.contains(QLatin1String("shutting down this client")))
        return text("the JACK server went away");
    return {};
}

template <AudioStreamUse Use>
void keepError(RtAudioError::Type type, const std::string &message)
{
    if (type == RtAudioError::WARNING || type == RtAudioError::DEBUG_WARNING) {
        // Other warnings (a stream already running, a late buffer) leave the
        // stream as it is.
        const QString reason = lostReason(message);
        if (reason.isEmpty())
            return;
        const std::lock_guard lock(s_errorMutex);
        if (!s_lost[slotOf(Use)].exchange(true))
            s_errors[slotOf(Use)] = text("The sound system ended the stream (%1).").arg(reason);
        return;
    }
    const std::lock_guard lock(s_errorMutex);
    // The lost stream's own reason stays: what comes after (a flush that
    // fails on the dead connection) only follows from it.
    if (!s_lost[slotOf(Use)].load())
        s_errors[slotOf(Use)] = QString::fromStdString(message).trimmed();
}

// Without an error callback RtAudio throws from the stream's own thread,
// which would end the program.
RtAudioErrorCallback errorHandler(AudioStreamUse use)
{
    switch (use) {
    case AudioStreamUse::Synth:
        return &keepError<AudioStreamUse::Synth>;
    case AudioStreamUse::Capture:
        return &keepError<AudioStreamUse::Capture>;
    case AudioStreamUse::Playback:
        break;
    }
    return &keepError<AudioStreamUse::Playback>;
}

void clearError(AudioStreamUse use)
{
    const std::lock_guard lock(s_errorMutex);
    s_errors[slotOf(use)].clear();
    s_lost[slotOf(use)].store(false);
}

std::vector<RtAudio::Api> desktopApis(bool input, const std::vector<RtAudio::Api> &wanted)
{
    std::vector<RtAudio::Api> compiled;
    RtAudio::getCompiledApi(compiled);
    std::vector<RtAudio::Api> apis;
    for (RtAudio::Api api : {RtAudio::LINUX_PULSE, RtAudio::LINUX_ALSA, RtAudio::UNIX_JACK}) {
        if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), api) == wanted.end())
            continue;
        // A JACK server runs at its one fixed rate, which the synthesizer
        // follows; recording is left to the desktop's own sound server.
        if (input && api == RtAudio::UNIX_JACK)
            continue;
        if (std::find(compiled.begin(), compiled.end(), api) != compiled.end())
            apis.push_back(api);
    }
    return apis;
}

} // namespace

DesktopStream OpenDesktopStream(const DesktopStreamRequest &request)
{
    const bool input = request.use == AudioStreamUse::Capture;
    // libjack prints "Cannot connect to server socket" and the like whenever
    // no server runs.
    SilenceJackDiagnostics();
    const QuietAlsaHere quiet;
    clearError(request.use);

    DesktopStream stream;
    bool anyDevice = false;
    for (RtAudio::Api api : desktopApis(input, request.apis)) {
        try {
            auto candidate = std::make_unique<RtAudio>(api);
            candidate->showWarnings(false);
            if (candidate->getDeviceCount() == 0)
                continue;
            const unsigned int device = input ? candidate->getDefaultInputDevice()
                                              : candidate->getDefaultOutputDevice();
            const RtAudio::DeviceInfo info = candidate->getDeviceInfo(device);
            if (!info.probed || (input ? info.inputChannels : info.outputChannels) == 0)
                continue;
            anyDevice = true;
            RtAudio::StreamParameters parameters;
            parameters.deviceId = device;
            parameters.nChannels = request.channels;
            const unsigned int rate = request.sampleRate ? request.sampleRate
                : info.preferredSampleRate             ? info.preferredSampleRate
                                                       : kFallbackRate;
            unsigned int frames = request.bufferFrames;
            RtAudio::StreamOptions options;
            options.flags = request.flags;
            options.numberOfBuffers = request.numberOfBuffers;
            options.streamName = request.streamName;
            candidate->openStream(input ? nullptr : &parameters, input ? &parameters : nullptr, request.format,
                                  rate, &frames, request.callback, request.user, &options,
                                  errorHandler(request.use));
            if (!candidate->isStreamOpen())
                continue;
            stream.api = api;
            stream.sampleRate = candidate->getStreamSampleRate() ? candidate->getStreamSampleRate() : rate;
            stream.bufferFrames = frames;
            stream.numberOfBuffers = options.numberOfBuffers;
            stream.audio = std::move(candidate);
            stream.error.clear();
            return stream;
        } catch (const RtAudioError &e) {
            stream.error = QString::fromStdString(e.getMessage()).trimmed();
        }
    }
    if (!anyDevice && stream.error.isEmpty())
        stream.error = input ? text("No sound input device was found.") : text("No sound output device was found.");
    return stream;
}

QString StartDesktopStream(RtAudio &audio, AudioStreamUse use)
{
    if (audio.isStreamRunning())
        return {};
    clearError(use);
    // RtAudio's JACK side dereferences the stream it lacks when a closed
    // stream is started, so that one is never asked.
    if (!audio.isStreamOpen()) {
        const QString error = text("The sound stream is closed.");
        const std::lock_guard lock(s_errorMutex);
        s_errors[slotOf(use)] = error;
        return error;
    }
    try {
        audio.startStream();
    } catch (const RtAudioError &e) {
        return QString::fromStdString(e.getMessage()).trimmed();
    }
    if (audio.isStreamRunning())
        return {};
    // Once a stream is open RtAudio reports through the callback instead of
    // throwing; a sound system may also refuse without a word.
    const QString error = DesktopStreamError(use);
    if (!error.isEmpty())
        return error;
    return use == AudioStreamUse::Capture ? text("The sound input did not start.")
                                          : text("The sound output did not start.");
}

bool DesktopStreamLost(AudioStreamUse use)
{
    return s_lost[slotOf(use)].load(std::memory_order_relaxed);
}

QString DesktopStreamError(AudioStreamUse use)
{
    const std::lock_guard lock(s_errorMutex);
    return s_errors[slotOf(use)];
}

void CloseDesktopStream(std::unique_ptr<RtAudio> &audio, StreamEnd end)
{
    if (!audio)
        return;
    try {
        if (audio->isStreamRunning()) {
            if (end == StreamEnd::Drop)
                audio->abortStream();
            else
                audio->stopStream();
        }
        if (audio->isStreamOpen())
            audio->closeStream();
    } catch (const RtAudioError &) {
    }
    audio.reset();
}
