#pragma once

// Plays a wave file by name, driven by command words the way a media player
// control is: set FileName, then "Open", "Play" (returns at once), "Stop",
// "Close". Decoding is libsndfile's; the sound goes to the desktop's default
// output (or whatever SetOutputFactory put in its place).

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

class AudioOutput;
struct sf_private_tag;

class WavePlayer
{
public:
    WavePlayer();
    ~WavePlayer();
    WavePlayer(const WavePlayer &) = delete;
    WavePlayer &operator=(const WavePlayer &) = delete;

    QString FileName;

    // Runs one command word; returns 0, or non-zero when it failed (then
    // lastError() says why).
    std::int32_t setCommand(const QString &word);
    QString Command() const { return m_command; }

    bool isOpen() const { return m_sound != nullptr; }
    bool isPlaying() const { return m_playing; }
    // True once the whole file has been handed to the output.
    bool reachedEnd() const { return m_ended.load(); }
    QString lastError() const { return m_error; }

private:
    std::int32_t open();
    std::int32_t play();
    void stop();
    void close();

    QString m_command;
    QString m_error;
    sf_private_tag *m_sound = nullptr;
    std::unique_ptr<AudioOutput> m_output;
    bool m_playing = false;
    std::atomic<bool> m_ended{false};
};
