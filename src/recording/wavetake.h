#pragma once

// One recording: samples from a capture source to a WAVE file. They pass from
// the source's thread through a ring to a writer thread, which streams them
// into a temporary file (beside the file the take is meant for, or in the
// user's cache folder), so memory stays flat however long a take runs. Saving
// finishes the WAVE header and moves the file into place, replacing an
// existing one atomically; a take that could not be saved is kept on disk.
//
// Driven from one thread; the source and the writer run on their own.

#include "recording/audioio.h"
#include "recording/waveerror.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

class ByteRing;
class TakeFile;

class WaveTake
{
public:
    enum class State { Open, Recording, Stopped };

    // `intendedFile` (may be empty) is where the take will likely be saved.
    explicit WaveTake(QString intendedFile);
    ~WaveTake();
    WaveTake(const WaveTake &) = delete;
    WaveTake &operator=(const WaveTake &) = delete;

    State state() const { return m_state; }
    const WaveFormat &format() const { return m_format; }
    // Takes effect at record(); the caller keeps it unchanged while recording.
    void setFormat(const WaveFormat &format) { m_format = format; }

    // Each returns 0 or a WaveError, with what failed in `error`.
    // Opens `source` in the take's format and starts capturing from it.
    std::int32_t record(std::unique_ptr<CaptureSource> source, QString &error);
    // The bytes captured so far; while recording, fails once the writer or
    // the source has broken down.
    std::int32_t captured(qint64 &bytes, QString &error) const;
    // The bytes the source delivered that did not fit the ring because the
    // writer had fallen behind (a slow disk), and are missing from the take.
    qint64 droppedBytes() const { return m_dropped.load(); }
    // Stops, and stores the take as `fileName`. May be repeated, under
    // another name after a failure.
    std::int32_t save(const QString &fileName, QString &error);
    // Stops and lets go of the samples; returns the file that was kept
    // because saving it failed, if any.
    QString close();

private:
    void deliver(const void *data, std::size_t frames);
    void writerLoop();
    void drain();
    void stopCapture();

    QString m_intended;
    WaveFormat m_format;
    State m_state = State::Open;
    bool m_saveFailed = false;

    // Made in this order. The source starts last, once the writer runs, so
    // it stops first: the writer's last drain then finds all it delivered.
    std::unique_ptr<CaptureSource> m_source;
    std::unique_ptr<TakeFile> m_file;
    std::unique_ptr<ByteRing> m_ring;
    std::thread m_writer;

    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    bool m_writerStop = false;
    std::atomic<qint64> m_captured{0};
    std::atomic<qint64> m_dropped{0};
    std::atomic<bool> m_writeFailed{false};
    QString m_writeError; // written by the writer before m_writeFailed
};
