/*
 * Records the desktop's sound from the PulseAudio monitor of the default output and hands its
 * frames to a callback while a take runs. PulseConnection owns a threaded main loop and its
 * context; each server request is started with the loop locked and then waited for through wait(),
 * which a timer ends after kAnswerMs. DesktopSoundCapture is opened, then started, then stopped:
 * open finds the monitor and connects a paused record stream, start unpauses it, and the loop's
 * thread passes each fragment through hand() to the deliver callback. On stop, catchUp fills the
 * take to the length the clock measured, and failure() reports a broken server or a stall while
 * the take runs.
 */
#include "recording/capturesources.h"

#include "app/kit/soundmodule.h"

#include <QCoreApplication>

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

// These are free functions with no class context, so their texts are translated under the
// "WaveDevice" context.
QString tr(const char *text)
{
    return QCoreApplication::translate("WaveDevice", text);
}

// Milliseconds on the steady clock. Only differences between two readings are used, for the stall
// check, so the clock's epoch does not matter.
qint64 NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// How long the server may take to answer one step of setting up.
constexpr int kAnswerMs = 5000;
// A monitor delivers all the time (silence too) while its sink runs; this
// long without anything means the server has lost it.
constexpr qint64 kStallMs = 5000;
// How long a stopping take waits for the sound of its last moments.
constexpr auto kCatchUp = std::chrono::milliseconds(250);

// One connection to the sound server, with the thread its callbacks run on.
// Every call on the context or a stream happens with the loop locked.
class PulseConnection
{
public:
    PulseConnection() = default;
    PulseConnection(const PulseConnection &) = delete;
    PulseConnection &operator=(const PulseConnection &) = delete;

    // Handles whichever of the loop and context connect() managed to create. The state callback is
    // cleared before disconnecting so the deliberate teardown never reaches onBroken. The lock's
    // scope ends before the loop is stopped, because the loop must be unlocked when it is stopped.
    ~PulseConnection()
    {
        if (m_context) {
            {
                Lock lock(m_loop);
                pa_context_set_state_callback(m_context, nullptr, nullptr);
                pa_context_disconnect(m_context);
                pa_context_unref(m_context);
            }
        }
        if (m_loop) {
            pa_threaded_mainloop_stop(m_loop);
            pa_threaded_mainloop_free(m_loop);
        }
    }

    // Holds the loop's lock for its scope, so the loop's thread cannot run callbacks on the
    // context or a stream meanwhile.
    class Lock
    {
    public:
        explicit Lock(pa_threaded_mainloop *loop)
            : m_loop(loop)
        {
            pa_threaded_mainloop_lock(m_loop);
        }
        ~Lock() { pa_threaded_mainloop_unlock(m_loop); }
        Lock(const Lock &) = delete;
        Lock &operator=(const Lock &) = delete;

    private:
        pa_threaded_mainloop *m_loop;
    };

    // Called on the loop's thread when the connection breaks after it was made.
    std::function<void(const QString &why)> onBroken;

    // Returns an empty string on success, otherwise a translated reason. On failure, whatever was
    // already created stays for the destructor to free. contextState signals the loop at each
    // state change, which wakes the wait until the context is ready or has left the good states.
    // m_ready is set only after success, so a failure while connecting is returned here and is not
    // also reported through onBroken.
    QString connect()
    {
        m_loop = pa_threaded_mainloop_new();
        if (!m_loop)
            return tr("The sound server could not be reached.");
        const QByteArray name = QCoreApplication::applicationName().toUtf8();
        // The context is named after the application, with a fixed fallback when the application
        // has no name.
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), name.isEmpty() ? "Ondavel" : name.constData());
        if (!m_context)
            return tr("The sound server could not be reached.");
        pa_context_set_state_callback(m_context, &PulseConnection::contextState, this);
        // A server that is not running is not started for a recording.
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return serverError();
        if (pa_threaded_mainloop_start(m_loop) < 0)
            return tr("The sound server could not be reached.");
        // The lock is taken only once the loop's thread runs. wait() needs the lock held, because
        // pa_threaded_mainloop_wait releases it while sleeping.
        Lock lock(m_loop);
        const bool answered = wait([this] { return !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context))
                                                   || pa_context_get_state(m_context) == PA_CONTEXT_READY; });
        // A wait that ends without the ready state is either a refusal, where the failed context's
        // error is read, or a timeout.
        if (pa_context_get_state(m_context) != PA_CONTEXT_READY)
            return answered ? serverError() : tr("The sound server did not answer.");
        m_ready = true;
        return {};
    }

    // The default output's monitor source. With the loop locked.
    QString defaultMonitor(QString &error)
    {
        // Two queries run in turn: the server info names the default sink, then that sink's info
        // names its monitor source. Each answer struct lives on this stack and is passed as the
        // callback's user pointer; the callback fills in the result and signals the loop. Every
        // empty return comes with `error` set.
        QString sink;
        bool done = false;
        struct ServerAnswer
        {
            QString *sink;
            bool *done;
            pa_threaded_mainloop *loop;
        } serverAnswer{&sink, &done, m_loop};
        pa_operation *op = pa_context_get_server_info(
            m_context,
            [](pa_context *, const pa_server_info *info, void *user) {
                auto *a = static_cast<ServerAnswer *>(user);
                // A server with no default sink leaves `sink` empty, and that is reported below.
                if (info && info->default_sink_name)
                    *a->sink = QString::fromUtf8(info->default_sink_name);
                *a->done = true;
                pa_threaded_mainloop_signal(a->loop, 0);
            },
            &serverAnswer);
        if (!finish(op, done, error))
            return {};
        if (sink.isEmpty()) {
            error = tr("The desktop has no sound output whose sound could be recorded.");
            return {};
        }

        QString monitor;
        done = false;
        struct SinkAnswer
        {
            QString *monitor;
            bool *done;
            pa_threaded_mainloop *loop;
        } sinkAnswer{&monitor, &done, m_loop};
        const QByteArray sinkName = sink.toUtf8();
        op = pa_context_get_sink_info_by_name(
            m_context, sinkName.constData(),
            [](pa_context *, const pa_sink_info *info, int eol, void *user) {
                auto *a = static_cast<SinkAnswer *>(user);
                if (eol == 0 && info && info->monitor_source_name)
                    *a->monitor = QString::fromUtf8(info->monitor_source_name);
                // The sink query calls back once per match with eol 0, then once more with eol
                // nonzero: positive at the end, negative on failure. Only that last call ends the
                // wait.
                if (eol != 0) {
                    *a->done = true;
                    pa_threaded_mainloop_signal(a->loop, 0);
                }
            },
            &sinkAnswer);
        if (!finish(op, done, error))
            return {};
        if (monitor.isEmpty())
            error = tr("The desktop's sound output %1 has no monitor to record from.").arg(sink);
        return monitor;
    }

    // Waits (the loop locked) until `done` holds, or the server has taken too
    // long; says whether it holds.
    bool wait(const std::function<bool()> &done)
    {
        // A one-shot timer on the loop sets `late` and signals, so the wait ends after kAnswerMs
        // even if the server never answers. Callers must hold the lock; the wait releases it while
        // sleeping so callbacks can run. The timer is freed before returning so it cannot fire on
        // the dead `alarm`. The result checks done() again, so an answer that arrives together
        // with the timeout still counts.
        bool late = false;
        struct Alarm
        {
            bool *late;
            pa_threaded_mainloop *loop;
        } alarm{&late, m_loop};
        pa_mainloop_api *api = pa_threaded_mainloop_get_api(m_loop);
        timeval when{};
        // The deadline is absolute: the current time plus kAnswerMs, converted to microseconds.
        pa_timeval_add(pa_gettimeofday(&when), pa_usec_t(kAnswerMs) * 1000);
        pa_time_event *event = api->time_new(
            api, &when,
            [](pa_mainloop_api *, pa_time_event *, const timeval *, void *user) {
                auto *a = static_cast<Alarm *>(user);
                *a->late = true;
                pa_threaded_mainloop_signal(a->loop, 0);
            },
            &alarm);
        // Each signal, from a callback or from the timer, rechecks both conditions; a wake with
        // neither true just waits again.
        while (!done() && !late)
            pa_threaded_mainloop_wait(m_loop);
        api->time_free(event);
        return done();
    }

    // Gives the text of the context's last error, so it means something only after a call on the
    // context or one of its streams has failed.
    QString serverError() const
    {
        return tr("The sound server refused: %1").arg(QString::fromUtf8(pa_strerror(pa_context_errno(m_context))));
    }

    pa_threaded_mainloop *loop() const { return m_loop; }
    pa_context *context() const { return m_context; }

private:
    // Waits for one operation. `done` is a reference so the lambda sees what the callback writes.
    // The wait also ends when the operation stops running without its callback having set done.
    // That case, like a null operation, reports the context's error; a timeout reports that the
    // server did not answer. The operation is unreferenced after every wait.
    bool finish(pa_operation *op, const bool &done, QString &error)
    {
        if (!op) {
            error = serverError();
            return false;
        }
        const bool answered = wait([&] { return done || pa_operation_get_state(op) != PA_OPERATION_RUNNING; });
        pa_operation_unref(op);
        if (!answered || !done) {
            error = answered ? serverError() : tr("The sound server did not answer.");
            return false;
        }
        return true;
    }

    // Runs on the loop's thread at each state change. A break is reported only after connect() has
    // succeeded, and the signal wakes any wait() on the connection's state.
    static void contextState(pa_context *context, void *user)
    {
        auto *self = static_cast<PulseConnection *>(user);
        const pa_context_state_t state = pa_context_get_state(context);
        if (self->m_ready && !PA_CONTEXT_IS_GOOD(state) && self->onBroken)
            self->onBroken(tr("The sound server went away."));
        pa_threaded_mainloop_signal(self->m_loop, 0);
    }

    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    bool m_ready = false;
};

// Some fields are touched both by the loop's thread, through readable, and by the caller's thread
// with the lock held. The broken flag and the last delivery time are atomics, so failure() reads
// them without the lock.
class DesktopSoundCapture final : public CaptureSource
{
public:
    // Stopping here also fills the take and disconnects the stream if the caller did not stop it
    // first.
    ~DesktopSoundCapture() override { stop(); }

    // Opens the monitor as a paused record stream, so no sound flows until start(). onBroken is
    // set before connecting so that a later loss of the server reaches broke(). Returns an empty
    // string once the stream is ready.
    QString open(const WaveFormat &format, Deliver deliver) override
    {
        m_format = format;
        m_deliver = std::move(deliver);
        m_server.onBroken = [this](const QString &why) { broke(why); };
        QString error = m_server.connect();
        if (!error.isEmpty())
            return error;
        PulseConnection::Lock lock(m_server.loop());
        const QString monitor = m_server.defaultMonitor(error);
        if (monitor.isEmpty())
            return error;

        pa_sample_spec sampleFormat{};
        // PulseAudio's 8-bit samples are unsigned; the take wants them signed.
        sampleFormat.format = format.bitsPerSample == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16NE;
        sampleFormat.rate = static_cast<std::uint32_t>(format.samplesPerSec);
        sampleFormat.channels = static_cast<std::uint8_t>(format.channels);
        m_stream = pa_stream_new(m_server.context(), "Recording", &sampleFormat, nullptr);
        if (!m_stream)
            return m_server.serverError();
        // streamState signals the loop for the wait below and, once the take runs, reports a
        // failed stream; readable drains each arrival.
        pa_stream_set_state_callback(m_stream, &DesktopSoundCapture::streamState, this);
        pa_stream_set_read_callback(m_stream, &DesktopSoundCapture::readable, this);
        // 50 ms blocks: the file gains nothing from a shorter latency, and
        // fewer wake-ups cost less.
        pa_buffer_attr attributes{};
        // -1 leaves a value to the server's default; only fragsize, the size of each delivered
        // block, is chosen. At 44100 Hz, 16-bit stereo, 50000 µs is 2205 frames of 4 bytes, so
        // 8820 bytes.
        attributes.maxlength = std::uint32_t(-1);
        attributes.tlength = std::uint32_t(-1);
        attributes.prebuf = std::uint32_t(-1);
        attributes.minreq = std::uint32_t(-1);
        attributes.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(50000, &sampleFormat));
        const QByteArray source = monitor.toUtf8();
        // ADJUST_LATENCY has the server set the source's latency from fragsize. START_CORKED holds
        // the stream paused until start() uncorks it.
        if (pa_stream_connect_record(m_stream, source.constData(), &attributes,
                                     pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED))
            < 0)
            return m_server.serverError();
        // Waits until the stream is ready or has failed; streamState's signal rechecks the state
        // at each change.
        const bool answered = m_server.wait([this] {
            const pa_stream_state_t state = pa_stream_get_state(m_stream);
            return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
        });
        if (pa_stream_get_state(m_stream) != PA_STREAM_READY)
            return answered ? m_server.serverError() : tr("The sound server did not answer.");
        return {};
    }

    QString start() override
    {
        if (!m_stream)
            return tr("The desktop's sound is not open.");
        PulseConnection::Lock lock(m_server.loop());
        // Restarts the stall clock before uncorking, so the kStallMs without delivery counts from
        // here and not from open.
        m_lastDelivery.store(NowMs());
        bool done = false;
        struct Answer
        {
            bool *done;
            pa_threaded_mainloop *loop;
        } answer{&done, m_server.loop()};
        pa_operation *op = pa_stream_cork(
            m_stream, 0,
            [](pa_stream *, int, void *user) {
                auto *a = static_cast<Answer *>(user);
                *a->done = true;
                pa_threaded_mainloop_signal(a->loop, 0);
            },
            &answer);
        if (!op)
            return m_server.serverError();
        const bool answered = m_server.wait([&] { return done; });
        pa_operation_unref(op);
        if (!answered)
            return tr("The sound server did not answer.");
        // m_running and m_startedAt are set only once the server has confirmed the uncork, so
        // catchUp counts the take's frames from that confirmation.
        m_running = true;
        m_startedAt = std::chrono::steady_clock::now();
        return {};
    }

    void stop() override
    {
        // Returns at once when the stream is already gone, so the destructor may call this after
        // the caller did.
        if (!m_stream)
            return;
        // catchUp runs before the lock is taken here because it takes and releases the lock itself
        // on each pass, leaving the loop's thread room to read.
        if (m_running)
            catchUp();
        PulseConnection::Lock lock(m_server.loop());
        m_running = false;
        // Both callbacks are cleared before disconnecting, so the deliberate disconnect neither
        // counts as a break nor delivers more frames.
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }

    QString failure() const override
    {
        // Reports nothing unless the take runs. A break recorded by broke() comes before a stall;
        // the acquire load pairs with broke()'s release store.
        if (!m_running)
            return {};
        if (m_broken.load(std::memory_order_acquire)) {
            std::lock_guard lock(m_brokenMutex);
            return m_brokenWhy;
        }
        // A monitor delivers silence too, so more than kStallMs since the last delivered block
        // means the server has lost the stream.
        if (NowMs() - m_lastDelivery.load() > kStallMs)
            return tr("The desktop's sound stopped coming.");
        return {};
    }

private:
    // The take lasts as long as the clock says: the sound of its last moments
    // is still on its way from the server (a fragment and the server's
    // latency), so it is waited for a little; what does not come in time, or
    // a hole the server left, is silence.
    void catchUp()
    {
        // Example: a take started 2.0 s before the stop at 44100 Hz is due 88200 frames, with the
        // + 0.5 rounding halves up. If only 87000 frames have come after kCatchUp, 1200 frames of
        // zeros, each blockAlign bytes, are delivered so the take ends at exactly 88200.
        const auto stopAt = std::chrono::steady_clock::now();
        const auto due = static_cast<std::int64_t>(
            std::chrono::duration<double>(stopAt - m_startedAt).count() * m_format.samplesPerSec + 0.5);
        const auto deadline = stopAt + kCatchUp;
        for (;;) {
            {
                PulseConnection::Lock lock(m_server.loop());
                // Sound from after the stop is none of the take's.
                m_limit = due;
                // Reads whatever has arrived while the lock is held; hand() cuts it at m_limit.
                readAll();
                // Ends when the take is full, the server has broken, or kCatchUp has passed.
                // Otherwise the lock is released for 10 ms so the loop's thread can bring in more.
                if (m_delivered >= due || m_broken.load() || std::chrono::steady_clock::now() > deadline) {
                    if (m_delivered < due) {
                        m_scratch.assign(std::size_t(due - m_delivered) * std::size_t(m_format.blockAlign()), 0);
                        m_deliver(m_scratch.data(), std::size_t(due - m_delivered));
                        m_delivered = due;
                    }
                    return;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // Only the first reason is kept; later breaks leave it as it is. The text is written under the
    // mutex before the flag is published with release, so a failure() that sees the flag also
    // finds the text.
    void broke(const QString &why)
    {
        {
            std::lock_guard lock(m_brokenMutex);
            if (m_broken.load())
                return;
            m_brokenWhy = why;
        }
        m_broken.store(true, std::memory_order_release);
    }

    static void streamState(pa_stream *stream, void *user)
    {
        // Runs on the loop's thread. Before start(), failures are left to open()'s wait, which
        // reads the state itself; the signal wakes that wait.
        auto *self = static_cast<DesktopSoundCapture *>(user);
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (self->m_running && !PA_STREAM_IS_GOOD(state))
            self->broke(self->m_server.serverError());
        pa_threaded_mainloop_signal(self->m_server.loop(), 0);
    }

    static void readable(pa_stream *, std::size_t, void *user)
    {
        // Runs on the loop's thread whenever data arrives.
        static_cast<DesktopSoundCapture *>(user)->readAll();
    }

    // On the loop's thread, or with the loop locked.
    void readAll()
    {
        // Drains every fragment available now. A peek with zero bytes means nothing is there and
        // is not followed by a drop. A null pointer with bytes set is a hole: it goes to hand() as
        // silence and is then dropped like data.
        while (pa_stream_readable_size(m_stream) > 0) {
            const void *data = nullptr;
            std::size_t bytes = 0;
            if (pa_stream_peek(m_stream, &data, &bytes) < 0 || bytes == 0)
                return;
            hand(data, bytes);
            pa_stream_drop(m_stream);
        }
    }

    void hand(const void *data, std::size_t bytes)
    {
        // Turns bytes into whole frames and hands them on. While the take runs, m_limit is -1 and
        // everything passes. Once stopping, frames past the due count are cut: with a limit of
        // 88200, 88000 delivered and 441 arriving, only 200 pass, and none once the limit is
        // reached. Eight-bit data and holes go through m_scratch; 16-bit data is passed straight
        // from the server's buffer.
        const std::size_t unit = std::size_t(m_format.blockAlign());
        std::size_t frames = bytes / unit;
        if (m_limit >= 0)
            frames = std::size_t(std::clamp<std::int64_t>(m_limit - m_delivered, 0, std::int64_t(frames)));
        if (frames == 0)
            return;
        // A hole in the server's record (nothing was there) is silence.
        if (!data || m_format.bitsPerSample == 8) {
            m_scratch.resize(frames * unit);
            const auto *in = static_cast<const unsigned char *>(data);
            // XOR with 0x80 flips the top bit, turning unsigned samples centred on 128 into signed
            // ones centred on 0. A hole becomes zeros, which is silence at either sample width.
            for (std::size_t i = 0; i < m_scratch.size(); ++i)
                m_scratch[i] = in ? static_cast<unsigned char>(in[i] ^ 0x80u) : 0;
            data = m_scratch.data();
        }
        m_deliver(data, frames);
        m_delivered += std::int64_t(frames);
        // Each delivery moves the stall clock that failure() checks.
        m_lastDelivery.store(NowMs());
    }

    WaveFormat m_format;
    Deliver m_deliver;
    PulseConnection m_server;
    // Null before open and after stop; start() and stop() both test it.
    pa_stream *m_stream = nullptr;
    bool m_running = false; // changed with the loop locked
    // Set when the uncork is confirmed; catchUp measures the take's length from it.
    std::chrono::steady_clock::time_point m_startedAt;
    std::int64_t m_delivered = 0; // frames; with the loop locked
    std::int64_t m_limit = -1;    // the frames the take ends at, once it stops
    // Reused for each converted 8-bit block and for the closing silence.
    std::vector<unsigned char> m_scratch;
    std::atomic<qint64> m_lastDelivery{0};
    mutable std::mutex m_brokenMutex;
    QString m_brokenWhy;
    std::atomic<bool> m_broken{false};
};

} // namespace

// The sound module exports this factory; the static_assert keeps its type equal to
// MakeDesktopCaptureFunction.
ONDAVEL_SOUND_EXPORT std::unique_ptr<CaptureSource> ondavel_sound_make_desktop_sound_capture()
{
    return std::make_unique<DesktopSoundCapture>();
}
static_assert(std::is_same_v<decltype(ondavel_sound_make_desktop_sound_capture), MakeDesktopCaptureFunction>);

// Connects only to name the default output's monitor, and the connection ends on return. The Lock
// is declared after the connection, so it unlocks before the connection's destructor stops the
// loop.
ONDAVEL_SOUND_EXPORT QString ondavel_sound_default_output_monitor(QString &error)
{
    PulseConnection server;
    error = server.connect();
    if (!error.isEmpty())
        return {};
    PulseConnection::Lock lock(server.loop());
    return server.defaultMonitor(error);
}
static_assert(std::is_same_v<decltype(ondavel_sound_default_output_monitor), DefaultOutputMonitorFunction>);
