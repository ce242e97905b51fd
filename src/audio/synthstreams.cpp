/*
 * Makes the sound module's synthesizer stream: libpulse's own stream when PulseAudio answers,
 * otherwise an RtAudio stream through ALSA or JACK. ondavel_sound_open_synth_stream picks the
 * sound systems from the request's onlyApi. RtAudioSynthStream opens a non-interleaved stereo
 * float stream through the desktop audio helpers, and its callback hands each period to the
 * request's render function. The callback also counts gaps on the stream's thread, from underflow
 * reports and from rendered audio falling behind the steady clock, into an atomic that other
 * threads read.
 */
#include "audio/synthstream.h"

#include "audio/desktopaudio.h"
#include "app/kit/soundmodule.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <type_traits>

namespace {

// Through ALSA or JACK: an RtAudio stream that always runs, as a JACK
// client's does anyway; resting is left to the sound server's own stream.
class RtAudioSynthStream final : public SynthStream
{
public:
    explicit RtAudioSynthStream(const Request &request)
        : m_request(request)
    {
    }

    ~RtAudioSynthStream() override
    {
        // Dropped, not drained: draining waits on the sound system, which
        // can take long on a busy desktop, and the notes were ended anyway.
        CloseDesktopStream(m_audio, StreamEnd::Drop);
    }

    // Returns an empty string once the stream is open and started, else the reason. Rate, period
    // size and buffer count are kept as the opened stream reports them, not as requested.
    QString open(const std::vector<RtAudio::Api> &apis)
    {
        DesktopStreamRequest request;
        request.use = AudioStreamUse::Synth;
        request.channels = 2;
        request.format = RTAUDIO_FLOAT32;
        request.sampleRate = m_request.sampleRate;
        request.bufferFrames = m_request.periodFrames;
        request.numberOfBuffers = m_request.periods;
        request.flags = RTAUDIO_NONINTERLEAVED;
        request.streamName = m_request.name;
        request.callback = &RtAudioSynthStream::callback;
        // The callback finds this object through this pointer, so the object must stay at one
        // address while the stream runs; the opener keeps it behind a unique_ptr.
        request.user = this;
        request.apis = apis;
        DesktopStream stream = OpenDesktopStream(request);
        if (!stream.audio)
            return stream.error;
        m_audio = std::move(stream.audio);
        m_api = stream.api;
        m_rate = stream.sampleRate;
        m_frames = stream.bufferFrames;
        // A report of zero buffers falls back on the requested periods, so the latency estimate
        // below is never zero from it: 64 frames times 3 periods gives 192 frames.
        m_buffers = stream.numberOfBuffers ? stream.numberOfBuffers : m_request.periods;
        // ALSA and JACK know what their device buffers.
        m_latency = m_audio->getStreamLatency() > 0 ? static_cast<unsigned long>(m_audio->getStreamLatency())
                                                    : static_cast<unsigned long>(m_frames) * m_buffers;
        // A start that fails still returns its reason; m_audio is already held, so the destructor
        // closes it.
        return StartDesktopStream(*m_audio, AudioStreamUse::Synth);
    }

    RtAudio::Api api() const override { return m_api; }
    unsigned int sampleRate() const override { return m_rate; }
    unsigned int periodFrames() const override { return m_frames; }
    unsigned int periods() const override { return m_buffers; }
    unsigned long latencyFrames() const override { return m_latency; }
    long gaps() const override { return m_gaps.load(std::memory_order_relaxed); }
    void wake() override {}
    bool resting() const override { return false; }
    bool lost() const override { return DesktopStreamLost(AudioStreamUse::Synth); }
    QString lostReason() const override { return DesktopStreamError(AudioStreamUse::Synth); }

private:
    // Output is non-interleaved: the left channel's count samples come first, then the right's,
    // hence samples + count. Returning 2 once the stream is lost has RtAudio abort it. Render's
    // result is ignored, since this stream never rests.
    static int callback(void *output, void *, unsigned int count, double, RtAudioStreamStatus status, void *user)
    {
        if (DesktopStreamLost(AudioStreamUse::Synth))
            return 2;
        auto *self = static_cast<RtAudioSynthStream *>(user);
        self->watchForGaps(count, status);
        auto *samples = static_cast<float *>(output);
        self->m_request.render(samples, samples + count, count, self->m_request.user);
        return 0;
    }

    // ALSA reports an underflow; a gap may also show as the audio rendered
    // falling behind the clock.
    void watchForGaps(unsigned int count, RtAudioStreamStatus status)
    {
        const auto now = std::chrono::steady_clock::now();
        if (!m_started) {
            m_started = true;
            m_startTime = now;
        }
        // Lag is wall time since the first callback less the time of audio rendered before this
        // block. At 48000 Hz, 0.5 s after start with 19200 frames rendered (0.4 s), lag is 0.1 s.
        const double lag = std::chrono::duration<double>(now - m_startTime).count()
            - static_cast<double>(m_framesRendered) / m_rate;
        const double period = static_cast<double>(count) / m_rate;
        // The smallest lag seen is the baseline, so lag minus m_earliest is how far output has
        // slipped since its best moment.
        m_earliest = std::min(m_earliest, lag);
        if (status & RTAUDIO_OUTPUT_UNDERFLOW) {
            m_gaps.fetch_add(1, std::memory_order_relaxed);
        } else if (lag - m_earliest > m_counted + period) {
            m_gaps.fetch_add(1, std::memory_order_relaxed);
            m_counted = lag - m_earliest;
        }
        m_framesRendered += count;
    }

    Request m_request;
    std::unique_ptr<RtAudio> m_audio;
    RtAudio::Api m_api = RtAudio::UNSPECIFIED;
    unsigned int m_rate = 0;
    unsigned int m_frames = 0;
    unsigned int m_buffers = 0;
    unsigned long m_latency = 0;
    std::atomic<long> m_gaps{0};
    // The stream's thread only.
    bool m_started = false;
    std::chrono::steady_clock::time_point m_startTime;
    std::uint64_t m_framesRendered = 0;
    double m_earliest = 0.0; // the furthest the audio got ahead of the clock
    double m_counted = 0.0;  // gap already counted
};

} // namespace

// When only PulseAudio is asked for, its result, null or not, is final; otherwise a PulseAudio
// failure falls through to ALSA then JACK, or to the one API demanded.
ONDAVEL_SOUND_EXPORT std::unique_ptr<SynthStream> ondavel_sound_open_synth_stream(const SynthStream::Request &request,
                                                                                  QString &error)
{
    const RtAudio::Api only = request.onlyApi;
    if (only == RtAudio::UNSPECIFIED || only == RtAudio::LINUX_PULSE) {
        auto stream = OpenPulseSynthStream(request, error);
        if (stream || only == RtAudio::LINUX_PULSE)
            return stream;
    }
    std::vector<RtAudio::Api> apis = {RtAudio::LINUX_ALSA, RtAudio::UNIX_JACK};
    if (only != RtAudio::UNSPECIFIED)
        apis = {only};
    auto stream = std::make_unique<RtAudioSynthStream>(request);
    // An empty error means the stream opened and started.
    error = stream->open(apis);
    if (!error.isEmpty())
        return nullptr;
    return stream;
}
// Keeps this export's signature the one SynthStream::open looks up by symbol.
static_assert(std::is_same_v<decltype(ondavel_sound_open_synth_stream), OpenSynthStreamFunction>);
