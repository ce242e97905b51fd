#include "generatedaudio.h"

#include <QMutexLocker>

#include <chrono>
#include <cmath>
#include <numbers>

namespace {

using Clock = std::chrono::steady_clock;

// Sleeps until the next block is due at `speed` times real time; a speed of
// 0 or less runs flat out.
void WaitForBlock(Clock::time_point start, std::int64_t blocksDone, double speed,
                  const std::atomic<bool> &stop)
{
    if (speed <= 0)
        return;
    // Block n is due n × kBlockMs / speed milliseconds after start, so at speed 2 the fourth block
    // is due at 2 × kBlockMs. Each deadline is measured from start, so a late wake-up does not
    // push later blocks back.
    const auto due = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(
                                 static_cast<double>(blocksDone * GeneratedCapture::kBlockMs) / speed));
    // Sleeping at most 5 ms at a time lets a stop request end the wait within about 5 ms.
    while (!stop.load() && Clock::now() < due)
        std::this_thread::sleep_for(std::min<Clock::duration>(due - Clock::now(), std::chrono::milliseconds(5)));
}

} // namespace

GeneratedCapture::GeneratedCapture(Options options)
    : m_options(std::move(options))
{
}

GeneratedCapture::~GeneratedCapture()
{
    stop();
}

QString GeneratedCapture::open(const WaveFormat &format, Deliver deliver)
{
    if (!m_options.openFailure.isEmpty())
        return m_options.openFailure;
    // A refused rate fails open without storing the format or the callback.
    if (format.samplesPerSec == m_options.refusedRate)
        return QStringLiteral("The input does not take %1 samples per second.").arg(format.samplesPerSec);
    m_format = format;
    m_deliver = std::move(deliver);
    return {};
}

QString GeneratedCapture::start()
{
    m_stop = false;
    m_thread = std::thread([this] { run(); });
    return {};
}

void GeneratedCapture::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

QString GeneratedCapture::failure() const
{
    return m_failed.load() ? QStringLiteral("The generated input broke down.") : QString();
}

int GeneratedCapture::sampleAt(std::int64_t frame, int channel, const WaveFormat &format)
{
    // An amplitude of 63 fits in a signed 8-bit sample, and 16383 is half the 16-bit range.
    const int amplitude = format.bitsPerSample == 8 ? 63 : 16383;
    const std::int64_t hz = channel == 0 ? 440 : 660;
    // The phase as a whole fraction of the rate keeps the argument small, so
    // every call gives the same value for the same frame.
    const std::int64_t phase = (frame * hz) % format.samplesPerSec;
    const double angle = 2.0 * std::numbers::pi * static_cast<double>(phase) / format.samplesPerSec;
    return static_cast<int>(std::lround(amplitude * std::sin(angle)));
}

void GeneratedCapture::run()
{
    // The block length in frames is truncated, so at 22050 per second a block of kBlockMs holds
    // rate × kBlockMs / 1000 frames rounded down.
    const std::int64_t blockFrames = m_format.samplesPerSec * static_cast<std::int64_t>(kBlockMs) / 1000;
    std::vector<std::int16_t> block16(static_cast<std::size_t>(blockFrames * m_format.channels));
    std::vector<std::int8_t> block8(block16.size());
    // The burst is delivered at once with no waiting. Its samples count frames from 0, after which
    // m_frame moves past the burst.
    if (m_options.burstFrames > 0) {
        std::vector<std::int16_t> burst16(static_cast<std::size_t>(m_options.burstFrames * m_format.channels));
        std::vector<std::int8_t> burst8(burst16.size());
        for (std::size_t i = 0; i < burst16.size(); ++i) {
            const int v = sampleAt(std::int64_t(i) / m_format.channels, int(i % std::size_t(m_format.channels)),
                                   m_format);
            burst16[i] = static_cast<std::int16_t>(v);
            burst8[i] = static_cast<std::int8_t>(v);
        }
        m_frame += m_options.burstFrames;
        // The delivered counter is raised before the callback receives the frames.
        if (m_options.delivered)
            m_options.delivered->fetch_add(m_options.burstFrames);
        // Both arrays are filled, and the sample width picks which one is handed on. 8-bit formats
        // get the signed 8-bit copy.
        if (m_format.bitsPerSample == 8)
            m_deliver(burst8.data(), static_cast<std::size_t>(m_options.burstFrames));
        else
            m_deliver(burst16.data(), static_cast<std::size_t>(m_options.burstFrames));
    }
    const Clock::time_point start = Clock::now();
    std::int64_t blocks = 0;
    while (!m_stop.load()) {
        // The pre-increment makes even the first block wait one full block time.
        WaitForBlock(start, ++blocks, m_options.speed, m_stop);
        if (m_stop.load())
            break;
        // Once failAfterFrames is reached, the loop keeps pacing but delivers nothing more, and
        // failure() reports the breakdown. A negative value never fails.
        if (m_options.failAfterFrames >= 0 && m_frame >= m_options.failAfterFrames) {
            m_failed = true;
            continue;
        }
        std::size_t i = 0;
        for (std::int64_t f = 0; f < blockFrames; ++f) {
            for (int c = 0; c < m_format.channels; ++c, ++i) {
                const int v = sampleAt(m_frame + f, c, m_format);
                block16[i] = static_cast<std::int16_t>(v);
                block8[i] = static_cast<std::int8_t>(v);
            }
        }
        m_frame += blockFrames;
        if (m_options.delivered)
            m_options.delivered->fetch_add(blockFrames);
        if (m_format.bitsPerSample == 8)
            m_deliver(block8.data(), static_cast<std::size_t>(blockFrames));
        else
            m_deliver(block16.data(), static_cast<std::size_t>(blockFrames));
    }
}

GeneratedOutput::GeneratedOutput(std::shared_ptr<PlayedSound> played, QString openFailure)
    : m_played(std::move(played))
    , m_openFailure(std::move(openFailure))
{
}

GeneratedOutput::~GeneratedOutput()
{
    stop();
    // Only an output that counted itself as open takes itself off the count.
    if (m_open) {
        QMutexLocker lock(&m_played->mutex);
        --m_played->outputsOpen;
    }
}

QString GeneratedOutput::open(int channels, int samplesPerSec, Pull pull)
{
    if (!m_openFailure.isEmpty())
        return m_openFailure;
    m_channels = channels;
    m_rate = samplesPerSec;
    m_pull = std::move(pull);
    QMutexLocker lock(&m_played->mutex);
    m_played->channels = channels;
    m_played->samplesPerSec = samplesPerSec;
    // Reopening an output that is already open does not count it twice.
    if (!m_open)
        ++m_played->outputsOpen;
    m_open = true;
    return {};
}

QString GeneratedOutput::start()
{
    // Starting while the thread runs does nothing.
    if (m_thread.joinable())
        return {};
    m_stop = false;
    m_thread = std::thread([this] { run(); });
    return {};
}

void GeneratedOutput::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void GeneratedOutput::run()
{
    const std::size_t blockFrames = static_cast<std::size_t>(m_rate) * GeneratedCapture::kBlockMs / 1000;
    std::vector<std::int16_t> block(blockFrames * static_cast<std::size_t>(m_channels));
    const Clock::time_point start = Clock::now();
    std::int64_t blocks = 0;
    while (!m_stop.load()) {
        WaitForBlock(start, ++blocks, 1.0, m_stop);
        if (m_stop.load())
            break;
        // The pull may return fewer frames than asked for. Only got × channels samples are
        // appended, and the output is always 16-bit.
        const std::size_t got = m_pull(block.data(), blockFrames);
        QMutexLocker lock(&m_played->mutex);
        m_played->samples.insert(m_played->samples.end(), block.begin(),
                                 block.begin() + static_cast<std::ptrdiff_t>(got * m_channels));
    }
}
