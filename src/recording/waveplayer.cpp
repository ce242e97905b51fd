#include "recording/waveplayer.h"

#include "recording/audioio.h"

#include <sndfile.h>

#include <QCoreApplication>
#include <QFile>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("WavePlayer", text);
}

constexpr std::int32_t kPlayerFailed = 1;

} // namespace

WavePlayer::WavePlayer() = default;

WavePlayer::~WavePlayer()
{
    close();
}

std::int32_t WavePlayer::setCommand(const QString &word)
{
    m_error.clear();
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
    close();
    SF_INFO info{};
    SNDFILE *sound = sf_open(QFile::encodeName(FileName).constData(), SFM_READ, &info);
    if (!sound) {
        m_error = QString::fromLocal8Bit(sf_strerror(nullptr));
        return kPlayerFailed;
    }
    auto output = MakeAudioOutput();
    // The output's thread reads the file; stop() joins it before anything
    // else touches the handle.
    m_error = output->open(info.channels, info.samplerate, [sound](std::int16_t *frames, std::size_t count) {
        const sf_count_t got = sf_readf_short(sound, frames, static_cast<sf_count_t>(count));
        return static_cast<std::size_t>(got > 0 ? got : 0);
    });
    if (!m_error.isEmpty()) {
        sf_close(sound);
        return kPlayerFailed;
    }
    m_sound = sound;
    m_output = std::move(output);
    return 0;
}

std::int32_t WavePlayer::play()
{
    if (!m_output) {
        m_error = tr("No file is open.");
        return kPlayerFailed;
    }
    m_error = m_output->start();
    return m_error.isEmpty() ? 0 : kPlayerFailed;
}

void WavePlayer::stop()
{
    if (m_output)
        m_output->stop();
}

void WavePlayer::close()
{
    stop();
    m_output.reset();
    if (m_sound) {
        sf_close(m_sound);
        m_sound = nullptr;
    }
}
