#pragma once

// Stand-ins for the sound card, for tests and benchmarks: an input that
// delivers a known signal from its own thread at a set pace, and an output
// that pulls what a player plays and keeps it.

#include "recording/audioio.h"

#include <QMutex>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

class GeneratedCapture final : public CaptureSource
{
public:
    struct Options
    {
        double speed = 1.0;          // 1 = real time; 10 = ten seconds of sound per second
        QString openFailure;         // open() fails with this text: no input device
        int refusedRate = 0;         // open() refuses this sample rate
        std::int64_t failAfterFrames = -1; // the input breaks down after this many frames
        std::int64_t burstFrames = 0;      // delivered at once first: far more than a disk takes in one go
        // Counts every frame delivered, when given.
        std::shared_ptr<std::atomic<std::int64_t>> delivered;
    };

    explicit GeneratedCapture(Options options);
    ~GeneratedCapture() override;

    QString open(const WaveFormat &format, Deliver deliver) override;
    QString start() override;
    void stop() override;
    QString failure() const override;

    // The signal: a 440 Hz tone on the left and 660 Hz on the right, at half
    // scale for the sample size; signed.
    static int sampleAt(std::int64_t frame, int channel, const WaveFormat &format);

    static constexpr std::size_t kBlockMs = 10;

private:
    void run();

    Options m_options;
    WaveFormat m_format;
    Deliver m_deliver;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_failed{false};
    std::int64_t m_frame = 0;
};

// What a GeneratedOutput has been given to play, interleaved.
struct PlayedSound
{
    QMutex mutex;
    std::vector<std::int16_t> samples;
    int channels = 0;
    int samplesPerSec = 0;
    int outputsOpen = 0; // opened and not yet destroyed
};

class GeneratedOutput final : public AudioOutput
{
public:
    explicit GeneratedOutput(std::shared_ptr<PlayedSound> played, QString openFailure = {});
    ~GeneratedOutput() override;

    QString open(int channels, int samplesPerSec, Pull pull) override;
    QString start() override;
    void stop() override;

private:
    void run();

    std::shared_ptr<PlayedSound> m_played;
    QString m_openFailure;
    Pull m_pull;
    int m_channels = 0;
    int m_rate = 0;
    bool m_open = false;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
};
