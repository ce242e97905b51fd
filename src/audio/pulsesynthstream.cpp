// The synthesizer's stream through libpulse's asynchronous API. Everything
// the server says is handled on the threaded main loop's own thread; other
// threads take the loop's lock for the moment they touch the stream.

#include "audio/synthstream.h"

#include <pulse/pulseaudio.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

namespace {

QString text(const char *source)
{
    return QCoreApplication::translate("DesktopAudio", source);
}

// How long an open waits for a server that accepted the connection but does
// not answer.
constexpr auto kOpenTimeout = std::chrono::seconds(2);

// The resting stream's latency. 24 ms lets the server's output wake some
// forty times a second instead of hundreds (measured: the piano and what it
// adds to a PulseAudio null sink, 7 ms of processor time a second at rest),
// and the first note after a rest is still heard within about 5 ms.
constexpr unsigned int kRestingLatencyMs = 24;

// Gaps right after a wake are the silence the wake dropped, not a gap.
constexpr auto kWakeSettle = std::chrono::milliseconds(20);

class PulseSynthStream final : public SynthStream
{
public:
    explicit PulseSynthStream(const Request &request)
        : m_request(request)
    {
    }

    ~PulseSynthStream() override { close(); }

    QString open();

    RtAudio::Api api() const override { return RtAudio::LINUX_PULSE; }
    unsigned int sampleRate() const override { return m_rate; }
    unsigned int periodFrames() const override { return m_request.periodFrames; }
    unsigned int periods() const override { return m_request.periods; }
    unsigned long latencyFrames() const override { return m_latencyFrames; }
    long gaps() const override { return m_gaps.load(std::memory_order_relaxed); }
    bool resting() const override { return m_resting.load(std::memory_order_acquire); }
    bool lost() const override { return m_lost.load(std::memory_order_acquire); }

    QString lostReason() const override
    {
        const std::lock_guard lock(m_reasonMutex);
        return m_lostReason;
    }

    void wake() override
    {
        if (!m_resting.load(std::memory_order_acquire) || m_lost.load(std::memory_order_acquire))
            return;
        pa_threaded_mainloop_lock(m_loop);
        if (m_resting.load(std::memory_order_relaxed) && m_stream
            && pa_stream_get_state(m_stream) == PA_STREAM_READY) {
            // The buffer is short again before the stream runs, so that the
            // server asks for a short buffer's worth, and the silence still
            // queued goes: the note is in what the server asks for next.
            // Nothing is waited for.
            m_silentFrames = 0;
            m_wokenAt = std::chrono::steady_clock::now();
            m_resting.store(false, std::memory_order_release);
            const pa_buffer_attr attr = shortBuffer();
            dropOperation(pa_stream_set_buffer_attr(m_stream, &attr, nullptr, nullptr));
            dropOperation(pa_stream_cork(m_stream, 0, nullptr, nullptr));
            dropOperation(pa_stream_flush(m_stream, nullptr, nullptr));
        }
        pa_threaded_mainloop_unlock(m_loop);
    }

private:
    static void dropOperation(pa_operation *operation)
    {
        if (operation)
            pa_operation_unref(operation);
    }

    void markLost(const char *what, int error)
    {
        {
            const std::lock_guard lock(m_reasonMutex);
            if (m_lostReason.isEmpty())
                m_lostReason = QStringLiteral("%1: %2").arg(QString::fromLatin1(what),
                                                            QString::fromLocal8Bit(pa_strerror(error)));
        }
        m_lost.store(true, std::memory_order_release);
    }

    static void onContextState(pa_context *context, void *user)
    {
        auto *self = static_cast<PulseSynthStream *>(user);
        const pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED)
            self->markLost("connection", pa_context_errno(context));
        pa_threaded_mainloop_signal(self->m_loop, 0);
    }

    static void onStreamState(pa_stream *stream, void *user)
    {
        auto *self = static_cast<PulseSynthStream *>(user);
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
            self->markLost("stream", pa_context_errno(pa_stream_get_context(stream)));
        pa_threaded_mainloop_signal(self->m_loop, 0);
    }

    static void onServerInfo(pa_context *, const pa_server_info *info, void *user)
    {
        auto *self = static_cast<PulseSynthStream *>(user);
        if (info && pa_sample_spec_valid(&info->sample_spec))
            self->m_serverRate = info->sample_spec.rate;
        self->m_answered = true;
        pa_threaded_mainloop_signal(self->m_loop, 0);
    }

    static void onUnderflow(pa_stream *, void *user)
    {
        auto *self = static_cast<PulseSynthStream *>(user);
        if (self->m_resting.load(std::memory_order_relaxed)
            || std::chrono::steady_clock::now() - self->m_wokenAt < kWakeSettle)
            return;
        self->m_gaps.fetch_add(1, std::memory_order_relaxed);
    }

    static void onWrite(pa_stream *stream, std::size_t bytes, void *user)
    {
        static_cast<PulseSynthStream *>(user)->write(stream, bytes);
    }

    static void onTimeout(pa_mainloop_api *, pa_time_event *, const struct timeval *, void *user)
    {
        auto *self = static_cast<PulseSynthStream *>(user);
        self->m_timedOut = true;
        pa_threaded_mainloop_signal(self->m_loop, 0);
    }

    // Renders what the server asks for, period by period, and rests the
    // stream once it has rendered nothing but silence for long enough.
    void write(pa_stream *stream, std::size_t bytes)
    {
        if (m_resting.load(std::memory_order_relaxed) || stream != m_stream)
            return;
        const unsigned int period = m_request.periodFrames;
        std::size_t frames = bytes / kFrameBytes;
        while (frames > 0) {
            const unsigned int count = static_cast<unsigned int>(std::min<std::size_t>(frames, period));
            const bool sounding = m_request.render(m_left.data(), m_right.data(), count, m_request.user);
            void *data = nullptr;
            std::size_t size = count * kFrameBytes;
            if (pa_stream_begin_write(stream, &data, &size) < 0 || !data || size < count * kFrameBytes) {
                dropWrite(stream);
                return;
            }
            auto *out = static_cast<float *>(data);
            for (unsigned int i = 0; i < count; ++i) {
                out[2 * i] = m_left[i];
                out[2 * i + 1] = m_right[i];
            }
            if (pa_stream_write(stream, data, count * kFrameBytes, nullptr, 0, PA_SEEK_RELATIVE) < 0)
                return;
            m_silentFrames = sounding ? 0 : m_silentFrames + count;
            frames -= count;
        }
        if (m_restFrames > 0 && m_silentFrames >= m_restFrames) {
            // Corked, and with a longer buffer: a corked stream still holds
            // the server's output at the stream's latency, so the server
            // would go on waking hundreds of times a second for nothing.
            m_resting.store(true, std::memory_order_release);
            dropOperation(pa_stream_cork(stream, 1, nullptr, nullptr));
            const pa_buffer_attr attr = restingBuffer();
            dropOperation(pa_stream_set_buffer_attr(stream, &attr, nullptr, nullptr));
        }
    }

    pa_buffer_attr shortBuffer() const
    {
        const std::uint32_t period = m_request.periodFrames * kFrameBytes;
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.tlength = period * m_request.periods;
        attr.prebuf = static_cast<std::uint32_t>(-1);
        attr.minreq = period;
        attr.fragsize = static_cast<std::uint32_t>(-1);
        return attr;
    }

    // While the stream rests it still holds the server's output at its
    // latency; longer, the server wakes far less often, but a note that wakes
    // the stream can wait as long as the server's output has gone ahead of it.
    pa_buffer_attr restingBuffer() const
    {
        pa_buffer_attr attr = shortBuffer();
        attr.tlength = static_cast<std::uint32_t>(m_rate * kRestingLatencyMs / 1000) * kFrameBytes;
        return attr;
    }

    // With the loop's lock held.
    bool connectStream()
    {
        const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32NE, m_rate, 2};
        m_stream = pa_stream_new(m_context, m_request.name.c_str(), &sampleFormat, nullptr);
        if (!m_stream)
            return false;
        pa_stream_set_state_callback(m_stream, &PulseSynthStream::onStreamState, this);
        pa_stream_set_write_callback(m_stream, &PulseSynthStream::onWrite, this);
        pa_stream_set_underflow_callback(m_stream, &PulseSynthStream::onUnderflow, this);
        const pa_buffer_attr attr = shortBuffer();
        // The buffer is the whole latency, the server's own included, as a
        // short-latency player asks for it.
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY);
        return pa_stream_connect_playback(m_stream, nullptr, &attr, flags, nullptr, nullptr) >= 0;
    }

    // With the loop's lock held.
    void disconnectStream()
    {
        if (!m_stream)
            return;
        pa_stream_set_write_callback(m_stream, nullptr, nullptr);
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_set_underflow_callback(m_stream, nullptr, nullptr);
        if (pa_stream_get_state(m_stream) == PA_STREAM_READY || pa_stream_get_state(m_stream) == PA_STREAM_CREATING)
            pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }

    static void dropWrite(pa_stream *stream) { pa_stream_cancel_write(stream); }

    // Waits on the loop (its lock held) until `done` or the deadline.
    template <class Done>
    bool waitFor(Done done)
    {
        m_timedOut = false;
        pa_mainloop_api *api = pa_threaded_mainloop_get_api(m_loop);
        timeval when{};
        pa_gettimeofday(&when);
        pa_timeval_add(&when, std::chrono::duration_cast<std::chrono::microseconds>(kOpenTimeout).count());
        pa_time_event *timer = api->time_new(api, &when, &PulseSynthStream::onTimeout, this);
        while (!done() && !m_timedOut && !m_lost.load())
            pa_threaded_mainloop_wait(m_loop);
        api->time_free(timer);
        return done();
    }

    void close()
    {
        if (!m_loop)
            return;
        pa_threaded_mainloop_lock(m_loop);
        disconnectStream();
        if (m_context) {
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
            m_context = nullptr;
        }
        pa_threaded_mainloop_unlock(m_loop);
        pa_threaded_mainloop_stop(m_loop);
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
    }

    static constexpr std::size_t kFrameBytes = 2 * sizeof(float);

    Request m_request;
    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    unsigned int m_rate = 0;
    unsigned int m_serverRate = 0;
    unsigned long m_latencyFrames = 0;
    unsigned long m_restFrames = 0;
    unsigned long m_silentFrames = 0; // the loop's thread only, or under its lock
    bool m_answered = false;
    std::chrono::steady_clock::time_point m_wokenAt; // under the loop's lock
    bool m_timedOut = false;
    std::vector<float> m_left, m_right;
    std::atomic<long> m_gaps{0};
    std::atomic<bool> m_resting{false};
    std::atomic<bool> m_lost{false};
    mutable std::mutex m_reasonMutex;
    QString m_lostReason;
};

QString PulseSynthStream::open()
{
    m_left.assign(m_request.periodFrames, 0.0f);
    m_right.assign(m_request.periodFrames, 0.0f);
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop)
        return text("PulseAudio's main loop could not be made.");
    pa_threaded_mainloop_set_name(m_loop, "ondavel-synth");
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), m_request.name.c_str());
    if (!m_context)
        return text("PulseAudio's context could not be made.");
    pa_context_set_state_callback(m_context, &PulseSynthStream::onContextState, this);
    // A server is never started from here: one that went away is waited for.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return QString::fromLocal8Bit(pa_strerror(pa_context_errno(m_context)));
    if (pa_threaded_mainloop_start(m_loop) < 0)
        return text("PulseAudio's main loop did not start.");

    pa_threaded_mainloop_lock(m_loop);
    const auto fail = [this](const QString &why) {
        pa_threaded_mainloop_unlock(m_loop);
        return why.isEmpty() ? text("The sound server did not answer.") : why;
    };
    if (!waitFor([this] { return pa_context_get_state(m_context) == PA_CONTEXT_READY; }))
        return fail(lostReason());

    // The rate the server mixes at, so that it has nothing to convert.
    m_answered = false;
    dropOperation(pa_context_get_server_info(m_context, &PulseSynthStream::onServerInfo, this));
    waitFor([this] { return m_answered; });
    m_rate = m_request.sampleRate ? m_request.sampleRate : m_serverRate ? m_serverRate : 48000;

    if (!connectStream())
        return fail(QString::fromLocal8Bit(pa_strerror(pa_context_errno(m_context))));
    if (!waitFor([this] { return pa_stream_get_state(m_stream) == PA_STREAM_READY; }))
        return fail(lostReason());
    if (const pa_buffer_attr *settled = pa_stream_get_buffer_attr(m_stream))
        m_latencyFrames = settled->tlength / kFrameBytes;
    m_restFrames = static_cast<unsigned long>(m_request.restAfterSeconds * m_rate);
    pa_threaded_mainloop_unlock(m_loop);
    return {};
}

} // namespace

std::unique_ptr<SynthStream> OpenPulseSynthStream(const SynthStream::Request &request, QString &error)
{
    auto stream = std::make_unique<PulseSynthStream>(request);
    error = stream->open();
    if (!error.isEmpty())
        return nullptr;
    return stream;
}
