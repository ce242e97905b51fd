/*
 * Plays a wave file by mapping command words onto open, play, stop and close. Open drops any
 * earlier file, opens FileName with libsndfile, and hands an audio output a callback that reads
 * frames from that handle. The pair is kept only when both steps succeed. Play starts that output,
 * and close stops it before freeing it.
 */
#include "recording/waveplayer.h"

#include "recording/audioio.h"
#include "recording/sndfileptr.h"

#include <QCoreApplication>
#include <QFile>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("WavePlayer", text);
}

constexpr std::int32_t kPlayerFailed = 1;

} // namespace

// The open file and the output that reads it. The output goes first: its
// thread reads the file until it is stopped.
struct WavePlayer::Playing
{
    SndfilePtr sound;
    std::unique_ptr<AudioOutput> output;
};

WavePlayer::WavePlayer() = default;

WavePlayer::~WavePlayer()
{
    close();
}

std::int32_t WavePlayer::setCommand(const QString &word)
{
    // Cleared first so lastError() reports only this command; stop and close never set it.
    m_error.clear();
    // Case and surrounding spaces are ignored: " PLAY " runs play(), but the error quotes the word
    // as it was given.
    const QString w = word.trimmed().toLower();
    if (w == QLatin1String("open"))
        return open();
    if (w == QLatin1String("play"))
        return play();
    if (w == QLatin1String("stop")) {
        stop();
        return 0;
    }
    if (w == QLatin1String("close")) {
        close();
        return 0;
    }
    m_error = tr("Unknown player command \"%1\".").arg(word);
    return kPlayerFailed;
}

std::int32_t WavePlayer::open()
{
    // Closing first means a failed open leaves no file open.
    close();
    auto playing = std::make_unique<Playing>();
    SF_INFO info{};
    playing->sound.reset(sf_open(QFile::encodeName(FileName).constData(), SFM_READ, &info));
    if (!playing->sound) {
        m_error = QString::fromLocal8Bit(sf_strerror(nullptr));
        return kPlayerFailed;
    }
    playing->output = MakeAudioOutput();
    // The output's thread reads the file; stop() joins it before anything
    // else touches the handle.
    m_error = playing->output->open(info.channels, info.samplerate,
                                    [sound = playing->sound.get()](std::int16_t *frames, std::size_t count) {
                                        const sf_count_t got = sf_readf_short(sound, frames, static_cast<sf_count_t>(count));
                                        // A negative count from libsndfile becomes 0.
                                        return static_cast<std::size_t>(got > 0 ? got : 0);
                                    });
    // Returning here drops `playing`, so the output and the file go with it.
    if (!m_error.isEmpty())
        return kPlayerFailed;
    m_playing = std::move(playing);
    return 0;
}

std::int32_t WavePlayer::play()
{
    if (!m_playing) {
        m_error = tr("No file is open.");
        return kPlayerFailed;
    }
    m_error = m_playing->output->start();
    return m_error.isEmpty() ? 0 : kPlayerFailed;
}

QString WavePlayer::failure() const
{
    // Empty while no file is open.
    return m_playing ? m_playing->output->failure() : QString();
}

void WavePlayer::stop()
{
    if (m_playing)
        m_playing->output->stop();
}

void WavePlayer::close()
{
    stop();
    m_playing.reset();
}
