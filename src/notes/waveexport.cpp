// The wave export: the built-in synthesizer, opened without any audio stream,
// is handed the performance's messages at their frames and rendered between
// them as fast as it goes, then on until the last release has died away.

#include "notes/atomicfile.h"
#include "notes/noteexport.h"

#include "midi/modmidi.h"
#include "midi/synthoutput.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

struct SndfileClose
{
    void operator()(SNDFILE *sound) const { sf_close(sound); }
};

// libsndfile's words for a failed write, without its "System error : "
// and its full stop, which the message around them supplies.
QString SoundFileError(SNDFILE *sound)
{
    QString text = QString::fromLocal8Bit(sf_strerror(sound)).trimmed();
    static const QString prefix = QStringLiteral("System error : ");
    if (text.startsWith(prefix))
        text = text.mid(prefix.size());
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

// Frames rendered between two looks at the clock of progress and Cancel:
// about 0.1 s of sound, well under a millisecond of work.
constexpr int kBlockFrames = 4096;

// After the last release the sound goes on while the notes and the reverb
// fade. It is over once this long has passed without a sample that the
// file's format can still tell from silence; a sound that never fades is cut
// at the longest tail.
constexpr double kSilenceSeconds = 0.25;
constexpr double kLongestTailSeconds = 30.0;

class Renderer
{
public:
    Renderer(SynthOutput &synth, SNDFILE *sound, int bits)
        : m_synth(synth)
        , m_sound(sound)
        // Below half a step of the format a sample is written as silence.
        , m_audible(0.5f / (bits == 8 ? 127.0f : 32767.0f))
        , m_left(kBlockFrames)
        , m_right(kBlockFrames)
    {
    }

    // Renders `frames` frames into the interleaved block; returns the block.
    const std::vector<float> &render(int frames)
    {
        m_synth.render(m_left.data(), m_right.data(), frames);
        m_block.resize(static_cast<std::size_t>(frames) * 2);
        for (int i = 0; i < frames; ++i) {
            m_block[2 * i] = m_left[i];
            m_block[2 * i + 1] = m_right[i];
        }
        return m_block;
    }

    bool write(const float *interleaved, std::size_t frames, QString &error)
    {
        if (frames == 0)
            return true;
        if (sf_writef_float(m_sound, interleaved, static_cast<sf_count_t>(frames)) != static_cast<sf_count_t>(frames)) {
            error = QStringLiteral("writing it failed: %1").arg(SoundFileError(m_sound));
            return false;
        }
        return true;
    }

    // The frames of the block after its last audible one, or all when none is.
    std::size_t silentEnd(const std::vector<float> &block) const
    {
        std::size_t last = block.size();
        while (last > 0 && std::fabs(block[last - 1]) < m_audible)
            --last;
        return block.size() / 2 - (last + 1) / 2;
    }

private:
    SynthOutput &m_synth;
    SNDFILE *m_sound;
    float m_audible;
    std::vector<float> m_left;
    std::vector<float> m_right;
    std::vector<float> m_block;
};

} // namespace

ExportResult ExportWaveFile(const NotePerformance &performance, const WaveRenderFormat &format, const QString &path,
                            const ExportProgress &progress, QString &error)
{
    const int rate = format.sampleRate;
    if ((format.bits != 8 && format.bits != 16) || rate < 8000 || rate > 192000) {
        error = QStringLiteral("the record format %1 bits at %2 Hz cannot be written").arg(format.bits).arg(rate);
        return ExportResult::Failed;
    }
    SynthOutput::Options options;
    options.audio = false;
    options.soundFont = format.soundFont;
    options.sampleRate = static_cast<unsigned int>(rate);
    // What is rendered here is no part of what the piano sounds; a
    // recording of the piano must not hear it.
    options.tap = false;
    std::int32_t rc = kMidiOk;
    const std::unique_ptr<SynthOutput> synth = SynthOutput::open(options, rc);
    if (!synth) {
        if (rc == kMidiErrNoDevice) {
            const QString soundFont = format.soundFont.isEmpty() ? FindSoundFont() : format.soundFont;
            error = soundFont.isEmpty()
                        ? QStringLiteral("no SoundFont could be loaded: none of the system's General MIDI "
                                         "SoundFonts is installed")
                        : QStringLiteral("no SoundFont could be loaded from \"%1\"").arg(soundFont);
        } else {
            error = QStringLiteral("the synthesizer could not be started");
        }
        return ExportResult::Failed;
    }

    AtomicFile file(path);
    if (!file.open(error))
        return ExportResult::Failed;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | (format.bits == 8 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_16);
    std::unique_ptr<SNDFILE, SndfileClose> sound(sf_open_fd(file.fd(), SFM_WRITE, &info, SF_FALSE));
    if (!sound) {
        error = QStringLiteral("the wave file could not be started: %1").arg(SoundFileError(nullptr));
        return ExportResult::Failed;
    }
    // A loud chord is clipped, as a sound card would, rather than wrapped round.
    sf_command(sound.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    Renderer renderer(*synth, sound.get(), format.bits);

    auto frameAt = [rate](std::int64_t ms) { return (ms * rate + 500) / 1000; };
    const std::int64_t endFrame = frameAt(performance.endMs);
    const double expected = double(endFrame) + rate; // a second of tail, as a guess
    std::int64_t frame = 0;
    auto goOn = [&] { return !progress || progress(std::min(0.99, double(frame) / expected)); };

    for (const TimedMessage &timed : performance.messages) {
        const std::int64_t at = frameAt(timed.ms);
        while (frame < at) {
            const int frames = static_cast<int>(std::min<std::int64_t>(kBlockFrames, at - frame));
            const std::vector<float> &block = renderer.render(frames);
            if (!renderer.write(block.data(), static_cast<std::size_t>(frames), error))
                return ExportResult::Failed;
            frame += frames;
            if (!goOn())
                return ExportResult::Cancelled;
        }
        synth->send(timed.message);
    }

    // The tail: written up to its last audible frame. Silence is held back
    // until something audible follows it, or until it has lasted long enough
    // to end the sound.
    std::vector<float> heldBack;
    const auto silenceFrames = static_cast<std::size_t>(kSilenceSeconds * rate);
    const auto longestTail = static_cast<std::int64_t>(kLongestTailSeconds * rate);
    for (std::int64_t tail = 0; tail < longestTail && heldBack.size() / 2 < silenceFrames; tail += kBlockFrames) {
        const std::vector<float> &block = renderer.render(kBlockFrames);
        const std::size_t silent = renderer.silentEnd(block);
        const std::size_t audible = kBlockFrames - silent;
        if (audible > 0) {
            if (!renderer.write(heldBack.data(), heldBack.size() / 2, error)
                || !renderer.write(block.data(), audible, error))
                return ExportResult::Failed;
            heldBack.clear();
        }
        heldBack.insert(heldBack.end(), block.end() - static_cast<std::ptrdiff_t>(silent * 2), block.end());
        frame += kBlockFrames;
        if (!goOn())
            return ExportResult::Cancelled;
    }

    // Closing writes the header's final lengths.
    const int closed = sf_close(sound.release());
    if (closed != 0) {
        error = QStringLiteral("writing it failed: %1").arg(QString::fromLocal8Bit(sf_error_number(closed)));
        return ExportResult::Failed;
    }
    if (!file.commit(error))
        return ExportResult::Failed;
    if (progress)
        progress(1.0);
    return ExportResult::Done;
}
