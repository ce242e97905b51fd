#pragma once

// What the recording tests share: a generated input and a collecting output in
// place of the sound card, a temporary home folder, the recorder's messages
// caught, and a reader for the WAV files written.

#include "testsupport.h"

#include "recording/audioio.h"
#include "generatedaudio.h"
#include "recording/recordtext.h"
#include "recording/sndfileptr.h"
#include "recording/wavedevice.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMutexLocker>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <ostream>
#include <vector>

// A command to the wave device, as the Record Control sends it.
inline std::int32_t Send(const QString &command, QString *reply = nullptr)
{
    return WaveSendString(command, reply, 255);
}

inline void Sleep(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

inline std::ostream &operator<<(std::ostream &os, const QString &text)
{
    return os << text.toStdString();
}

struct WavFile
{
    bool ok = false;
    SF_INFO info{};
    std::vector<short> samples; // interleaved, 8-bit ones scaled to 16 by libsndfile

    int subtype() const { return info.format & SF_FORMAT_SUBMASK; }
    int major() const { return info.format & SF_FORMAT_TYPEMASK; }
    sf_count_t frames() const { return info.frames; }
};

inline WavFile ReadWav(const QString &path)
{
    WavFile wav;
    const SndfilePtr f(sf_open(QFile::encodeName(path).constData(), SFM_READ, &wav.info));
    if (!f)
        return wav;
    wav.samples.resize(static_cast<std::size_t>(wav.info.frames * wav.info.channels));
    wav.ok = sf_readf_short(f.get(), wav.samples.data(), wav.info.frames) == wav.info.frames;
    return wav;
}

// The index of the first sample that differs from the generator's signal,
// or -1 when all match.
inline std::int64_t FirstWrongSample(const WavFile &wav, const WaveFormat &format)
{
    const int channels = wav.info.channels;
    for (std::int64_t frame = 0; frame < wav.frames(); ++frame) {
        for (int c = 0; c < channels; ++c) {
            int expected = GeneratedCapture::sampleAt(frame, c, format);
            if (format.bitsPerSample == 8)
                expected *= 256;
            if (wav.samples[static_cast<std::size_t>(frame * channels + c)] != expected)
                return frame * channels + c;
        }
    }
    return -1;
}

// The pitch of the left channel from `from` on: the median distance between
// rising zero crossings (placed between samples), so that a gap from a busy
// machine does not move it; 0 when there are too few crossings.
inline double MedianPitch(const WavFile &wav, sf_count_t from, sf_count_t to = -1)
{
    const int channels = wav.info.channels;
    if (to < 0 || to > wav.frames())
        to = wav.frames();
    std::vector<double> crossings;
    for (sf_count_t i = from + 1; i < to; ++i) {
        const double a = wav.samples[std::size_t(channels * (i - 1))];
        const double b = wav.samples[std::size_t(channels * i)];
        if (a < 0 && b >= 0)
            crossings.push_back(double(i - 1) + a / (a - b));
    }
    if (crossings.size() < 20)
        return 0;
    std::vector<double> periods;
    for (std::size_t i = 1; i < crossings.size(); ++i)
        periods.push_back(crossings[i] - crossings[i - 1]);
    std::nth_element(periods.begin(), periods.begin() + std::ptrdiff_t(periods.size() / 2), periods.end());
    return wav.info.samplerate / periods[periods.size() / 2];
}

// The root mean square of the left channel's samples in [from, to).
inline double LeftRms(const WavFile &wav, sf_count_t from, sf_count_t to)
{
    const int channels = wav.info.channels;
    to = std::min(to, wav.frames());
    double energy = 0;
    for (sf_count_t i = from; i < to; ++i) {
        const double v = wav.samples[std::size_t(channels * i)];
        energy += v * v;
    }
    return to > from ? std::sqrt(energy / double(to - from)) : 0;
}

// A tone file: `hz` on both channels at half scale.
inline bool WriteTone(const QString &file, int hz, int rate, double seconds)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    const SndfilePtr f(sf_open(QFile::encodeName(file).constData(), SFM_WRITE, &info));
    if (!f)
        return false;
    const auto frames = static_cast<std::size_t>(rate * seconds);
    std::vector<short> samples(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const auto v = static_cast<short>(std::lround(16000 * std::sin(2 * M_PI * hz * double(i) / rate)));
        samples[2 * i] = samples[2 * i + 1] = v;
    }
    return sf_writef_short(f.get(), samples.data(), static_cast<sf_count_t>(frames)) == sf_count_t(frames);
}

class RecordingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        m_oldHome = qgetenv("HOME");
        m_oldState = qgetenv("XDG_STATE_HOME");
        QDir().mkpath(home());
        qputenv("HOME", QFile::encodeName(home()));
        // The notes of takes under way, apart for each test.
        qputenv("XDG_STATE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("state"))));
        QLocale::setDefault(QLocale::c());
        SetCaptureFactory([this] { return std::make_unique<GeneratedCapture>(capture); });
        SetOutputFactory([this] { return std::make_unique<GeneratedOutput>(played); });
    }

    void TearDown() override
    {
        SetCaptureFactory(nullptr);
        SetOutputFactory(nullptr);
        SetRecordClock(nullptr);
        qputenv("HOME", m_oldHome);
        qputenv("XDG_STATE_HOME", m_oldState);
    }

    // Outputs the players have open, and the samples played so far.
    int outputsOpen() const
    {
        QMutexLocker lock(&played->mutex);
        return played->outputsOpen;
    }
    std::size_t samplesPlayed() const
    {
        QMutexLocker lock(&played->mutex);
        return played->samples.size();
    }

    QString home() const { return dir.filePath(QStringLiteral("home")); }
    QString path(const QString &name) const { return dir.filePath(name); }

    // Files in a folder, hidden ones too.
    static QStringList FilesIn(const QString &folder)
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    static QString CacheFolder()
    {
        return qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/ondavel");
    }
    // The notes of the takes under way.
    QString NotesFolder() const { return dir.filePath(QStringLiteral("state/ondavel/takes")); }

    TempSettings settings;
    QTemporaryDir dir;
    GeneratedCapture::Options capture;
    std::shared_ptr<PlayedSound> played = std::make_shared<PlayedSound>();

private:
    QByteArray m_oldHome;
    QByteArray m_oldState;
};
