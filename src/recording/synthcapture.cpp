#include "recording/capturesources.h"

#include "audio/synthtap.h"
#include "recording/bytering.h"

#include <samplerate.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The tap's blocks wait here, as interleaved stereo floats, until the pacer
// takes them: over five seconds at 48000 Hz, so that a burst rendered faster
// than real time still fits.
constexpr std::size_t kRingBytes = std::size_t{1} << 21;
constexpr std::size_t kTapFrameBytes = 2 * sizeof(float);
// How often the pacer hands sound on.
constexpr auto kPass = std::chrono::milliseconds(20);
// The synthesizer delivers in periods of a few milliseconds, a little late
// now and then, and after a stall of its thread it catches up in a burst.
// While nothing comes, silence fills the time only up to this far behind the
// clock, so that a late burst still finds its own place.
constexpr double kHoldBackSeconds = 0.25;
// Nothing for this long is a pause (the stream corked while the synthesizer
// is idle), not a late period: when sound comes again, it begins now.
constexpr double kPauseSeconds = 0.15;
// When sound comes again after a pause, silence fills the time that passed
// up to this far behind the clock: its periods came somewhat late, and a take
// a little behind the clock is made good at the end (or in the next pause),
// where one ahead of it would stay so.
constexpr double kSlackSeconds = 0.04;

class SynthCapture final : public CaptureSource, private SynthTap
{
public:
    ~SynthCapture() override
    {
        stop();
        if (m_resampler)
            src_delete(m_resampler);
    }

    QString open(const WaveFormat &format, Deliver deliver) override
    {
        m_format = format;
        m_deliver = std::move(deliver);
        m_ring = std::make_unique<ByteRing>(kRingBytes);
        int error = 0;
        m_resampler = src_new(SRC_SINC_FASTEST, 2, &error);
        if (!m_resampler)
            return QString::fromLocal8Bit(src_strerror(error));
        return {};
    }

    QString start() override
    {
        if (!m_ring)
            return QStringLiteral("The piano's sound is not open.");
        m_start = Clock::now();
        m_quietSince = m_start;
        m_stopping = false;
        SetSynthTap(this);
        m_pacer = std::thread([this] { run(); });
        return {};
    }

    void stop() override
    {
        if (!m_pacer.joinable())
            return;
        // Once the tap is gone no block arrives any more; the pacer's last
        // pass takes what is left and makes the length the clock's.
        SetSynthTap(nullptr);
        {
            std::lock_guard lock(m_wakeMutex);
            m_stopAt = Clock::now();
            m_stopping = true;
        }
        m_wake.notify_one();
        m_pacer.join();
    }

    QString failure() const override { return {}; }

private:
    // The synthesizer's audio thread: no lock, no allocation.
    void rendered(const float *left, const float *right, std::size_t frames, unsigned int rate) override
    {
        m_tapRate.store(rate, std::memory_order_relaxed);
        float chunk[2 * 256];
        for (std::size_t done = 0; done < frames;) {
            const std::size_t n = std::min<std::size_t>(256, frames - done);
            for (std::size_t i = 0; i < n; ++i) {
                chunk[2 * i] = left[done + i];
                chunk[2 * i + 1] = right[done + i];
            }
            m_ring->push(reinterpret_cast<const unsigned char *>(chunk), n * kTapFrameBytes, kTapFrameBytes);
            done += n;
        }
    }

    void run()
    {
        for (;;) {
            Clock::time_point now;
            bool last;
            {
                std::unique_lock lock(m_wakeMutex);
                m_wake.wait_for(lock, kPass, [this] { return m_stopping; });
                last = m_stopping;
                now = last ? m_stopAt : Clock::now();
            }
            pass(now, last);
            if (last)
                return;
        }
    }

    // The frames the clock has reached since the start.
    std::int64_t due(Clock::time_point now) const
    {
        const double seconds = std::chrono::duration<double>(now - m_start).count();
        return std::llround(seconds * m_format.samplesPerSec);
    }

    void pass(Clock::time_point now, bool last)
    {
        const bool paused = m_quiet && std::chrono::duration<double>(now - m_quietSince).count() > kPauseSeconds;
        const std::size_t frames = takeFromTap(paused);
        const std::int64_t clock = due(now);
        if (frames > 0) {
            const auto slack = static_cast<std::int64_t>(kSlackSeconds * m_format.samplesPerSec);
            if (paused)
                silence(clock - slack - std::int64_t(frames) - m_delivered);
            handOn(frames);
            m_quiet = false;
        } else {
            if (!m_quiet) {
                m_quiet = true;
                m_quietSince = now;
            }
            silence(clock - static_cast<std::int64_t>(kHoldBackSeconds * m_format.samplesPerSec) - m_delivered);
        }
        if (last)
            silence(clock - m_delivered);
    }

    // Moves what the tap delivered into m_out at the recording's rate;
    // returns the frames there.
    std::size_t takeFromTap(bool paused)
    {
        m_in.clear();
        for (;;) {
            const auto [data, bytes] = m_ring->front();
            if (bytes == 0)
                break;
            const auto *floats = reinterpret_cast<const float *>(data);
            m_in.insert(m_in.end(), floats, floats + bytes / sizeof(float));
            m_ring->pop(bytes);
        }
        const std::size_t frames = m_in.size() / 2;
        const unsigned int rate = m_tapRate.load(std::memory_order_relaxed);
        if (frames == 0 || rate == 0) {
            m_out.clear();
            return 0;
        }
        if (rate == unsigned(m_format.samplesPerSec)) {
            m_out.swap(m_in);
            return frames;
        }
        // A new rate (the synthesizer was opened again), or sound after a
        // pause: nothing of the filter's memory belongs to it.
        if (rate != m_resampledRate || paused) {
            src_reset(m_resampler);
            m_resampledRate = rate;
        }
        const double ratio = double(m_format.samplesPerSec) / rate;
        m_out.resize((static_cast<std::size_t>(std::ceil(double(frames) * ratio)) + 64) * 2);
        SRC_DATA data{};
        data.data_in = m_in.data();
        data.input_frames = static_cast<long>(frames);
        data.data_out = m_out.data();
        data.output_frames = static_cast<long>(m_out.size() / 2);
        data.src_ratio = ratio;
        std::size_t produced = 0;
        while (data.input_frames > 0 && src_process(m_resampler, &data) == 0) {
            produced += static_cast<std::size_t>(data.output_frames_gen);
            data.data_in += data.input_frames_used * 2;
            data.input_frames -= data.input_frames_used;
            data.data_out += data.output_frames_gen * 2;
            data.output_frames -= data.output_frames_gen;
            if (data.input_frames_used == 0 && data.output_frames_gen == 0)
                break;
        }
        return produced;
    }

    // Hands m_out's first `frames` on in the recording's sample format.
    void handOn(std::size_t frames)
    {
        const int channels = m_format.channels;
        const bool eight = m_format.bitsPerSample == 8;
        const float scale = eight ? 127.0f : 32767.0f;
        m_pcm.resize(frames * std::size_t(channels) * (eight ? 1 : 2));
        auto *wide = reinterpret_cast<std::int16_t *>(m_pcm.data());
        auto *narrow = reinterpret_cast<std::int8_t *>(m_pcm.data());
        std::size_t at = 0;
        for (std::size_t i = 0; i < frames; ++i) {
            const float l = m_out[2 * i];
            const float r = m_out[2 * i + 1];
            const float values[2] = {channels == 1 ? (l + r) / 2 : l, r};
            for (int c = 0; c < channels; ++c) {
                const long v = std::clamp(std::lrint(values[c] * scale), eight ? -128L : -32768L,
                                          eight ? 127L : 32767L);
                if (eight)
                    narrow[at++] = static_cast<std::int8_t>(v);
                else
                    wide[at++] = static_cast<std::int16_t>(v);
            }
        }
        m_deliver(m_pcm.data(), frames);
        m_delivered += std::int64_t(frames);
    }

    void silence(std::int64_t frames)
    {
        if (frames <= 0)
            return;
        const std::size_t block = 4096;
        m_zeros.assign(block * std::size_t(m_format.blockAlign()), 0);
        while (frames > 0) {
            const std::size_t n = std::min<std::size_t>(block, std::size_t(frames));
            m_deliver(m_zeros.data(), n);
            m_delivered += std::int64_t(n);
            frames -= std::int64_t(n);
        }
    }

    WaveFormat m_format;
    Deliver m_deliver;
    std::unique_ptr<ByteRing> m_ring;
    std::atomic<unsigned int> m_tapRate{0};

    // The pacer's own.
    SRC_STATE *m_resampler = nullptr;
    unsigned int m_resampledRate = 0;
    std::vector<float> m_in;
    std::vector<float> m_out;
    std::vector<unsigned char> m_pcm;
    std::vector<unsigned char> m_zeros;
    std::int64_t m_delivered = 0;
    bool m_quiet = true;
    Clock::time_point m_start;
    Clock::time_point m_quietSince;

    std::thread m_pacer;
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    Clock::time_point m_stopAt;
};

} // namespace

std::unique_ptr<CaptureSource> MakeSynthCapture()
{
    return std::make_unique<SynthCapture>();
}
