#pragma once

// Plays a wave file by name, driven by command words the way a media player
// control is: set FileName, then "Open", "Play" (returns at once), "Stop",
// "Close". Decoding is libsndfile's; the sound goes to the desktop's default
// output (or whatever SetOutputFactory put in its place).

#include <QString>

#include <cstdint>
#include <memory>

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
    QString lastError() const { return m_error; }
    // Why the file that plays stopped playing by itself (its output was
    // lost); empty while it plays, and when it is stopped or done.
    QString failure() const;

private:
    std::int32_t open();
    std::int32_t play();
    void stop();
    void close();

    struct Playing;

    QString m_error;
    std::unique_ptr<Playing> m_playing; // while a file is open
};
