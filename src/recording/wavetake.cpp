#include "recording/wavetake.h"

#include "app/kit/durablefile.h"
#include "recording/bytering.h"
#include "recording/leftovers.h"
#include "recording/sndfileptr.h"
#include "recording/uniquefd.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("WaveDevice", text);
}

QString ErrnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Seconds of sound the writer may fall behind (a slow disk) before samples
// are dropped.
constexpr int kRingSeconds = 8;

} // namespace

// The temporary file a take streams into. It is removed again when its owner
// goes, unless it was committed under its final name or kept. While it lives
// it holds a lock on the file and a note of it (leftovers.h), so that a file
// a crash leaves behind is found and offered at the next start, and one still
// being written is left alone.
class TakeFile
{
public:
    static std::unique_ptr<TakeFile> create(const QString &intended, const WaveFormat &format, QString &error);
    ~TakeFile() { discard(); }

    // Writer thread: appends interleaved signed samples.
    bool write(const unsigned char *data, std::size_t bytes, QString &error);
    // Writes the final lengths into the header; nothing is written after.
    void finish() { m_sound.reset(); }
    bool commitTo(const QString &target, QString &error);
    // Leaves the file where it is; returns its name, or nothing when the file
    // has lost it.
    QString keep();

private:
    TakeFile(UniqueFd fd, QString path, bool eightBit)
        : m_fd(std::move(fd))
        , m_path(std::move(path))
        , m_eightBit(eightBit)
    {
    }
    bool stillOurs() const;
    bool copyTo(const QString &target, QString &error) const;
    void discard();

    // Outlives the sound file (sf_open_fd was told not to close it): saving
    // copies from it after the header is done.
    UniqueFd m_fd;
    SndfilePtr m_sound;
    QString m_path; // empty once the file is no longer ours to remove
    QString m_note;
    bool m_eightBit;
    std::vector<unsigned char> m_scratch;
};

std::unique_ptr<TakeFile> TakeFile::create(const QString &intended, const WaveFormat &format, QString &error)
{
    QStringList folders;
    if (!intended.isEmpty())
        folders << QFileInfo(intended).absolutePath();
    // When the intended folder cannot be written (or is not there), the
    // samples wait in the cache folder until saving moves them.
    const QString cache = TakeCacheFolder();
    QDir().mkpath(cache);
    folders << cache;

    SF_INFO info{};
    info.samplerate = format.samplesPerSec;
    info.channels = format.channels;
    info.format = SF_FORMAT_WAV | (format.bitsPerSample == 8 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_16);

    for (const QString &folder : folders) {
        QString path;
        UniqueFd fd(CreateNewFile(HiddenTakeStem(folder, intended), QStringLiteral(".part"), path));
        if (!fd) {
            error = ErrnoText();
            continue;
        }
        // Nobody else knows the new file yet, so the lock is had at once.
        ::flock(fd.get(), LOCK_EX | LOCK_NB);
        std::unique_ptr<TakeFile> file(new TakeFile(std::move(fd), path, format.bitsPerSample == 8));
        file->m_sound.reset(sf_open_fd(file->m_fd.get(), SFM_WRITE, &info, SF_FALSE));
        if (!file->m_sound) {
            error = QString::fromLocal8Bit(sf_strerror(nullptr));
            continue;
        }
        // A header that follows every write leaves a playable file behind
        // even if the program dies during the recording.
        sf_command(file->m_sound.get(), SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
        file->m_note = NoteTakeInProgress(path, intended);
        return file;
    }
    error = tr("No folder could take the recording: %1").arg(error);
    return nullptr;
}

bool TakeFile::write(const unsigned char *data, std::size_t bytes, QString &error)
{
    bool written;
    if (m_eightBit) {
        // 8-bit WAVE samples are unsigned; the input gives signed ones.
        m_scratch.resize(bytes);
        for (std::size_t i = 0; i < bytes; ++i)
            m_scratch[i] = data[i] ^ 0x80u;
        written = sf_write_raw(m_sound.get(), m_scratch.data(), static_cast<sf_count_t>(bytes))
                  == static_cast<sf_count_t>(bytes);
    } else {
        const auto samples = static_cast<sf_count_t>(bytes / sizeof(short));
        written = sf_write_short(m_sound.get(), reinterpret_cast<const short *>(data), samples) == samples;
    }
    if (!written)
        error = tr("Writing %1 failed: %2")
                    .arg(QDir::toNativeSeparators(m_path), QString::fromLocal8Bit(sf_strerror(m_sound.get())));
    return written;
}

bool TakeFile::stillOurs() const
{
    if (m_path.isEmpty() || !m_fd)
        return false;
    struct stat byName{};
    struct stat byHandle{};
    return ::stat(QFile::encodeName(m_path).constData(), &byName) == 0 && ::fstat(m_fd.get(), &byHandle) == 0
           && byName.st_dev == byHandle.st_dev && byName.st_ino == byHandle.st_ino;
}

bool TakeFile::commitTo(const QString &target, QString &error)
{
    const QFileInfo info(target);
    const QString path = info.absoluteFilePath();
    if (info.isDir()) {
        error = tr("It is a folder.");
        return false;
    }
    if (::fsync(m_fd.get()) != 0) {
        error = ErrnoText();
        return false;
    }
    const QByteArray nativePath = QFile::encodeName(path);
    struct stat existing{};
    if (::stat(nativePath.constData(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(m_fd.get(), existing.st_mode & 07777);

    // In the same file system a rename replaces the old file in one step.
    if (stillOurs() && ::rename(QFile::encodeName(m_path).constData(), nativePath.constData()) == 0) {
        m_path.clear();
    } else {
        if (!copyTo(path, error))
            return false;
        discard();
    }
    // The file is on the disk; its new name is once its folder is.
    SyncFolderOf(path);
    ForgetTakeNote(std::exchange(m_note, {}));
    return true;
}

// Elsewhere (or when the temporary file has lost its name) the samples are
// copied from the open descriptor into a file beside the target, which then
// replaces it; a failure leaves the target as it was.
bool TakeFile::copyTo(const QString &target, QString &error) const
{
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        error = out.errorString();
        return false;
    }
    std::vector<char> buffer(1 << 16);
    off_t offset = 0;
    for (;;) {
        const ssize_t n = ::pread(m_fd.get(), buffer.data(), buffer.size(), offset);
        if (n < 0) {
            error = ErrnoText();
            out.cancelWriting();
            return false;
        }
        if (n == 0)
            break;
        if (out.write(buffer.data(), n) != n) {
            error = out.errorString();
            out.cancelWriting();
            return false;
        }
        offset += n;
    }
    if (!out.commit()) {
        error = out.errorString();
        return false;
    }
    return true;
}

QString TakeFile::keep()
{
    // Its note stays: the next start offers the file once more, under a
    // visible name.
    const bool ours = stillOurs();
    const QString path = std::exchange(m_path, {});
    m_note.clear();
    return ours ? path : QString();
}

void TakeFile::discard()
{
    if (stillOurs())
        QFile::remove(m_path);
    m_path.clear();
    ForgetTakeNote(std::exchange(m_note, {}));
}

WaveTake::WaveTake(QString intendedFile)
    : m_intended(std::move(intendedFile))
{
}

WaveTake::~WaveTake()
{
    close();
}

std::int32_t WaveTake::record(std::unique_ptr<CaptureSource> source, QString &error)
{
    if (m_state != State::Open) {
        error = tr("This recording has already been made.");
        return kWaveErrBusy;
    }
    m_source = std::move(source);
    error = m_source->open(m_format, [this](const void *data, std::size_t frames) { deliver(data, frames); });
    if (!error.isEmpty()) {
        m_source.reset();
        return kWaveErrNoInput;
    }
    m_file = TakeFile::create(m_intended, m_format, error);
    if (!m_file) {
        m_source->stop();
        m_source.reset();
        return kWaveErrWriteFailed;
    }
    m_ring = std::make_unique<ByteRing>(static_cast<std::size_t>(m_format.bytesPerSec()) * kRingSeconds);
    m_writerStop = false;
    m_writer = std::thread([this] { writerLoop(); });
    m_state = State::Recording;
    error = m_source->start();
    if (!error.isEmpty()) {
        stopCapture();
        m_file.reset();
        m_state = State::Open;
        return kWaveErrNoInput;
    }
    return kWaveOk;
}

std::int32_t WaveTake::captured(qint64 &bytes, QString &error) const
{
    if (m_state == State::Recording) {
        if (m_writeFailed.load(std::memory_order_acquire)) {
            error = m_writeError;
            return kWaveErrWriteFailed;
        }
        error = m_source->failure();
        if (!error.isEmpty())
            return kWaveErrInputFailed;
    }
    bytes = m_captured.load();
    return kWaveOk;
}

void WaveTake::deliver(const void *data, std::size_t frames)
{
    const std::size_t unit = static_cast<std::size_t>(m_format.blockAlign());
    const std::size_t bytes = frames * unit;
    const std::size_t stored = m_ring->push(static_cast<const unsigned char *>(data), bytes, unit);
    m_captured.fetch_add(static_cast<qint64>(stored));
    if (stored < bytes)
        m_dropped.fetch_add(static_cast<qint64>(bytes - stored));
}

void WaveTake::writerLoop()
{
    for (;;) {
        bool stopping;
        {
            std::unique_lock lock(m_wakeMutex);
            m_wake.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_writerStop; });
            stopping = m_writerStop;
        }
        // After the stop the source delivers nothing more, so this drain is
        // the last one.
        drain();
        if (stopping)
            return;
    }
}

void WaveTake::drain()
{
    for (;;) {
        const auto [data, bytes] = m_ring->front();
        if (bytes == 0)
            return;
        if (!m_writeFailed.load(std::memory_order_relaxed) && !m_file->write(data, bytes, m_writeError))
            m_writeFailed.store(true, std::memory_order_release);
        m_ring->pop(bytes);
    }
}

void WaveTake::stopCapture()
{
    if (m_state != State::Recording)
        return;
    m_source->stop();
    m_source.reset();
    {
        std::lock_guard lock(m_wakeMutex);
        m_writerStop = true;
    }
    m_wake.notify_one();
    m_writer.join();
    m_file->finish();
    m_state = State::Stopped;
}

std::int32_t WaveTake::save(const QString &fileName, QString &error)
{
    if (m_state == State::Open) {
        error = tr("Nothing has been recorded.");
        return kWaveErrNothingRecorded;
    }
    stopCapture();
    m_saveFailed = !m_file->commitTo(fileName, error);
    return m_saveFailed ? kWaveErrSaveFailed : kWaveOk;
}

QString WaveTake::close()
{
    stopCapture();
    const QString kept = m_file && m_saveFailed ? m_file->keep() : QString();
    m_file.reset();
    return kept;
}
