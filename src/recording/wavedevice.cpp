#include "recording/wavedevice.h"

#include <sndfile.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("WaveDevice", text);
}

// Single producer (the input's thread), single consumer (the writer thread),
// no lock on either side. Capacity is a power of two, so a whole number of
// frames of any supported size fits before the wrap.
class ByteRing
{
public:
    explicit ByteRing(std::size_t minimum)
    {
        std::size_t capacity = 1;
        while (capacity < minimum)
            capacity <<= 1;
        m_buffer.resize(capacity);
        m_mask = capacity - 1;
    }

    // Stores as many whole blocks of `unit` bytes as fit; returns the bytes stored.
    std::size_t push(const unsigned char *data, std::size_t bytes, std::size_t unit)
    {
        const std::size_t head = m_head.load(std::memory_order_relaxed);
        const std::size_t tail = m_tail.load(std::memory_order_acquire);
        const std::size_t space = m_buffer.size() - (head - tail);
        const std::size_t n = std::min(bytes, space / unit * unit);
        const std::size_t at = head & m_mask;
        const std::size_t first = std::min(n, m_buffer.size() - at);
        std::memcpy(m_buffer.data() + at, data, first);
        std::memcpy(m_buffer.data(), data + first, n - first);
        m_head.store(head + n, std::memory_order_release);
        return n;
    }

    // The longest stretch that can be read without a wrap.
    std::pair<const unsigned char *, std::size_t> front() const
    {
        const std::size_t tail = m_tail.load(std::memory_order_relaxed);
        const std::size_t available = m_head.load(std::memory_order_acquire) - tail;
        const std::size_t at = tail & m_mask;
        return {m_buffer.data() + at, std::min(available, m_buffer.size() - at)};
    }

    void pop(std::size_t bytes) { m_tail.store(m_tail.load(std::memory_order_relaxed) + bytes, std::memory_order_release); }

private:
    std::vector<unsigned char> m_buffer;
    std::size_t m_mask = 0;
    std::atomic<std::size_t> m_head{0};
    std::atomic<std::size_t> m_tail{0};
};

// Seconds of sound the writer may fall behind (a slow disk) before samples
// are dropped.
constexpr int kRingSeconds = 8;

// Creates a file under a name no file has yet: `stem` and a random part.
// It is made as any new file of the user is (the kernel applies the umask),
// because it becomes the saved file by a rename. Returns the descriptor, or
// -1 with errno set.
int CreateNewFile(const QString &stem, QString &path)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString random;
        for (int i = 0; i < 6; ++i)
            random += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))]);
        path = stem + random + QStringLiteral(".part");
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

QString CacheFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QString folder = (base.isEmpty() ? QDir::tempPath() : base) + QStringLiteral("/ondavel");
    QDir().mkpath(folder);
    return folder;
}

} // namespace

class WaveRecording
{
public:
    enum class TimeFormat { Milliseconds, Bytes, Samples };
    enum class State { Open, Recording, Stopped };

    explicit WaveRecording(QString intendedFile)
        : m_intended(std::move(intendedFile))
    {
    }

    ~WaveRecording() { close(); }

    WaveFormat format;
    TimeFormat timeFormat = TimeFormat::Milliseconds;
    State state = State::Open;

    std::int32_t record(QString &error);
    std::int32_t length(qint64 &value, QString &error) const;
    std::int32_t save(const QString &fileName, QString &error);
    // Stops and lets go of the samples; returns the file that was kept because
    // saving it failed, if any.
    QString close();

private:
    void deliver(const void *data, std::size_t frames);
    void writerLoop();
    void drain(std::vector<unsigned char> &scratch);
    void stopCapture();
    bool createTemporary(QString &error);
    bool temporaryStillOurs() const;
    bool commitTo(const QString &target, QString &error);
    void discardTemporary();

    QString m_intended;
    std::unique_ptr<CaptureSource> m_source;
    std::unique_ptr<ByteRing> m_ring;
    std::thread m_writer;
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    bool m_writerStop = false;
    std::atomic<qint64> m_captured{0};
    std::atomic<qint64> m_dropped{0};
    std::atomic<bool> m_writeFailed{false};
    QString m_writeError; // written by the writer before m_writeFailed
    SNDFILE *m_sound = nullptr;
    int m_fd = -1; // stays open after the header is done: saving copies from it
    QString m_tempPath;
    bool m_saveFailed = false;
};

std::int32_t WaveRecording::record(QString &error)
{
    if (state != State::Open) {
        error = tr("This recording has already been made.");
        return kWaveErrBusy;
    }
    m_source = MakeCaptureSource();
    error = m_source->open(format, [this](const void *data, std::size_t frames) { deliver(data, frames); });
    if (!error.isEmpty()) {
        m_source.reset();
        return kWaveErrNoInput;
    }
    if (!createTemporary(error)) {
        m_source->stop();
        m_source.reset();
        return kWaveErrWriteFailed;
    }
    m_ring = std::make_unique<ByteRing>(static_cast<std::size_t>(format.bytesPerSec()) * kRingSeconds);
    m_writerStop = false;
    m_writer = std::thread([this] { writerLoop(); });
    state = State::Recording;
    error = m_source->start();
    if (!error.isEmpty()) {
        stopCapture();
        discardTemporary();
        ::close(m_fd);
        m_fd = -1;
        state = State::Open;
        return kWaveErrNoInput;
    }
    return kWaveOk;
}

std::int32_t WaveRecording::length(qint64 &value, QString &error) const
{
    if (state == State::Recording) {
        if (m_writeFailed.load(std::memory_order_acquire)) {
            error = m_writeError;
            return kWaveErrWriteFailed;
        }
        error = m_source->failure();
        if (!error.isEmpty())
            return kWaveErrInputFailed;
    }
    const qint64 bytes = m_captured.load();
    switch (timeFormat) {
    case TimeFormat::Bytes:
        value = bytes;
        break;
    case TimeFormat::Samples:
        value = bytes / format.blockAlign();
        break;
    case TimeFormat::Milliseconds:
        value = bytes * 1000 / format.bytesPerSec();
        break;
    }
    return kWaveOk;
}

void WaveRecording::deliver(const void *data, std::size_t frames)
{
    const std::size_t unit = static_cast<std::size_t>(format.blockAlign());
    const std::size_t bytes = frames * unit;
    const std::size_t stored = m_ring->push(static_cast<const unsigned char *>(data), bytes, unit);
    m_captured.fetch_add(static_cast<qint64>(stored));
    if (stored < bytes)
        m_dropped.fetch_add(static_cast<qint64>(bytes - stored));
}

void WaveRecording::writerLoop()
{
    std::vector<unsigned char> scratch;
    for (;;) {
        bool stopping;
        {
            std::unique_lock lock(m_wakeMutex);
            m_wake.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_writerStop; });
            stopping = m_writerStop;
        }
        // After the stop the input delivers nothing more, so this drain is
        // the last one.
        drain(scratch);
        if (stopping)
            return;
    }
}

void WaveRecording::drain(std::vector<unsigned char> &scratch)
{
    for (;;) {
        const auto [data, bytes] = m_ring->front();
        if (bytes == 0)
            return;
        if (!m_writeFailed.load(std::memory_order_relaxed)) {
            bool written;
            if (format.bitsPerSample == 8) {
                // 8-bit WAVE samples are unsigned; the input gives signed ones.
                scratch.resize(bytes);
                for (std::size_t i = 0; i < bytes; ++i)
                    scratch[i] = data[i] ^ 0x80u;
                written = sf_write_raw(m_sound, scratch.data(), static_cast<sf_count_t>(bytes))
                          == static_cast<sf_count_t>(bytes);
            } else {
                const auto samples = static_cast<sf_count_t>(bytes / sizeof(short));
                written = sf_write_short(m_sound, reinterpret_cast<const short *>(data), samples) == samples;
            }
            if (!written) {
                m_writeError = tr("Writing %1 failed: %2")
                                   .arg(QDir::toNativeSeparators(m_tempPath), QString::fromLocal8Bit(sf_strerror(m_sound)));
                m_writeFailed.store(true, std::memory_order_release);
            }
        }
        m_ring->pop(bytes);
    }
}

void WaveRecording::stopCapture()
{
    if (state != State::Recording)
        return;
    m_source->stop();
    m_source.reset();
    {
        std::lock_guard lock(m_wakeMutex);
        m_writerStop = true;
    }
    m_wake.notify_one();
    m_writer.join();
    // Closing the sound file writes the final lengths into the header; the
    // descriptor stays ours (sf_open_fd was told not to close it).
    sf_close(m_sound);
    m_sound = nullptr;
    state = State::Stopped;
}

bool WaveRecording::createTemporary(QString &error)
{
    QStringList folders;
    QString name = QStringLiteral("recording.wav");
    if (!m_intended.isEmpty()) {
        const QFileInfo intended(m_intended);
        folders << intended.absolutePath();
        name = intended.fileName();
    }
    // When the intended folder cannot be written (or is not there), the
    // samples wait in the cache folder until saving moves them.
    folders << CacheFolder();

    SF_INFO info{};
    info.samplerate = format.samplesPerSec;
    info.channels = format.channels;
    info.format = SF_FORMAT_WAV | (format.bitsPerSample == 8 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_16);

    for (const QString &folder : folders) {
        QString path;
        const int fd = CreateNewFile(folder + QStringLiteral("/.") + name + QLatin1Char('.'), path);
        if (fd < 0) {
            error = QString::fromLocal8Bit(std::strerror(errno));
            continue;
        }
        SNDFILE *sound = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
        if (!sound) {
            error = QString::fromLocal8Bit(sf_strerror(nullptr));
            ::close(fd);
            QFile::remove(path);
            continue;
        }
        // A header that follows every write leaves a playable file behind
        // even if the program dies during the recording.
        sf_command(sound, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
        m_sound = sound;
        m_fd = fd;
        m_tempPath = path;
        return true;
    }
    error = tr("No folder could take the recording: %1").arg(error);
    return false;
}

std::int32_t WaveRecording::save(const QString &fileName, QString &error)
{
    if (state == State::Open) {
        error = tr("Nothing has been recorded.");
        return kWaveErrNothingRecorded;
    }
    stopCapture();
    if (!commitTo(fileName, error)) {
        m_saveFailed = true;
        return kWaveErrSaveFailed;
    }
    m_saveFailed = false;
    return kWaveOk;
}

bool WaveRecording::temporaryStillOurs() const
{
    if (m_tempPath.isEmpty() || m_fd < 0)
        return false;
    struct stat byName{};
    struct stat byHandle{};
    return ::stat(QFile::encodeName(m_tempPath).constData(), &byName) == 0 && ::fstat(m_fd, &byHandle) == 0
           && byName.st_dev == byHandle.st_dev && byName.st_ino == byHandle.st_ino;
}

bool WaveRecording::commitTo(const QString &target, QString &error)
{
    const QFileInfo info(target);
    const QString path = info.absoluteFilePath();
    if (info.isDir()) {
        error = tr("It is a folder.");
        return false;
    }
    if (::fsync(m_fd) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const QByteArray nativePath = QFile::encodeName(path);
    struct stat existing{};
    if (::stat(nativePath.constData(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(m_fd, existing.st_mode & 07777);

    // In the same file system a rename replaces the old file in one step.
    if (temporaryStillOurs() && ::rename(QFile::encodeName(m_tempPath).constData(), nativePath.constData()) == 0) {
        m_tempPath.clear();
        return true;
    }

    // Elsewhere (or when the temporary file has lost its name) the samples are
    // copied from the open descriptor into a file beside the target, which
    // then replaces it; a failure leaves the target as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        error = out.errorString();
        return false;
    }
    std::vector<char> buffer(1 << 16);
    off_t offset = 0;
    for (;;) {
        const ssize_t n = ::pread(m_fd, buffer.data(), buffer.size(), offset);
        if (n < 0) {
            error = QString::fromLocal8Bit(std::strerror(errno));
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
    discardTemporary();
    return true;
}

void WaveRecording::discardTemporary()
{
    if (temporaryStillOurs())
        QFile::remove(m_tempPath);
    m_tempPath.clear();
}

QString WaveRecording::close()
{
    stopCapture();
    QString kept;
    if (m_saveFailed && temporaryStillOurs())
        kept = m_tempPath;
    else
        discardTemporary();
    if (m_sound) {
        sf_close(m_sound);
        m_sound = nullptr;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    return kept;
}

WaveDevice &WaveDevice::instance()
{
    // Never destroyed: the exit handler saves a recording under way after the
    // static objects made since its registration are gone (losing the display
    // ends the program through exit()), and it needs the device and the
    // samples still there.
    static WaveDevice *device = new WaveDevice;
    return *device;
}

WaveDevice::WaveDevice() = default;
WaveDevice::~WaveDevice() = default;

void WaveDevice::setIntendedFileName(const QString &path)
{
    m_intendedFile = path;
}

void WaveDevice::setCommandObserver(std::function<void(const QString &)> observer)
{
    m_observer = std::move(observer);
}

std::int32_t WaveDevice::sendString(const QString &command, QString *reply, int replyLength)
{
    if (m_observer)
        m_observer(command);
    QString text;
    const std::int32_t result = run(command, text);
    if (reply)
        *reply = replyLength > 0 ? text.left(replyLength - 1) : QString();
    return result;
}

std::int32_t WaveDevice::fail(std::int32_t code, const QString &text)
{
    m_lastError = text.isEmpty() ? WaveErrorText(code) : text;
    return code;
}

WaveRecording *WaveDevice::find(const QString &alias)
{
    const auto it = m_aliases.find(alias.toLower());
    return it == m_aliases.end() ? nullptr : it->second.get();
}

std::int32_t WaveDevice::run(const QString &command, QString &reply)
{
    // Never destroyed either, for the exit handler's sake.
    static const QRegularExpression *spaces = new QRegularExpression(QStringLiteral("\\s+"));
    const QStringList words = command.split(*spaces, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return fail(kWaveErrUnknownCommand, {});
    const QString verb = words[0].toLower();

    if (verb == QLatin1String("open")) {
        if (words.size() < 2 || words[1].toLower() != QLatin1String("new"))
            return fail(kWaveErrBadParameter, tr("Only a new recording can be opened."));
        QString type;
        QString alias;
        for (qsizetype i = 2; i < words.size(); i += 2) {
            if (i + 1 >= words.size())
                return fail(kWaveErrBadParameter, {});
            const QString key = words[i].toLower();
            if (key == QLatin1String("type"))
                type = words[i + 1];
            else if (key == QLatin1String("alias"))
                alias = words[i + 1];
            else
                return fail(kWaveErrBadParameter, {});
        }
        if (type.toLower() != QLatin1String("waveaudio") || alias.isEmpty())
            return fail(kWaveErrBadParameter, {});
        if (find(alias))
            return fail(kWaveErrAliasInUse, {});
        m_aliases[alias.toLower()] = std::make_unique<WaveRecording>(m_intendedFile);
        m_intendedFile.clear();
        return kWaveOk;
    }

    if (words.size() < 2)
        return fail(kWaveErrBadParameter, {});
    WaveRecording *recording = find(words[1]);
    if (!recording && (verb == QLatin1String("set") || verb == QLatin1String("record") || verb == QLatin1String("status")
                       || verb == QLatin1String("save") || verb == QLatin1String("close")))
        return fail(kWaveErrNoSuchAlias, {});

    if (verb == QLatin1String("set")) {
        WaveFormat format = recording->format;
        WaveRecording::TimeFormat timeFormat = recording->timeFormat;
        bool formatChanged = false;
        for (qsizetype i = 2; i < words.size();) {
            const QString key = words[i].toLower();
            if (key == QLatin1String("time")) {
                if (i + 2 >= words.size() || words[i + 1].toLower() != QLatin1String("format"))
                    return fail(kWaveErrBadParameter, {});
                const QString unit = words[i + 2].toLower();
                if (unit == QLatin1String("ms") || unit == QLatin1String("milliseconds"))
                    timeFormat = WaveRecording::TimeFormat::Milliseconds;
                else if (unit == QLatin1String("bytes"))
                    timeFormat = WaveRecording::TimeFormat::Bytes;
                else if (unit == QLatin1String("samples"))
                    timeFormat = WaveRecording::TimeFormat::Samples;
                else
                    return fail(kWaveErrBadParameter, {});
                i += 3;
                continue;
            }
            if (i + 1 >= words.size())
                return fail(kWaveErrBadParameter, {});
            bool ok = false;
            const int value = words[i + 1].toInt(&ok);
            if (!ok)
                return fail(kWaveErrBadParameter, {});
            if (key == QLatin1String("bitspersample") && (value == 8 || value == 16))
                format.bitsPerSample = value;
            else if (key == QLatin1String("channels") && (value == 1 || value == 2))
                format.channels = value;
            else if (key == QLatin1String("samplespersec") && value >= 8000 && value <= 192000)
                format.samplesPerSec = value;
            else if (key == QLatin1String("bytespersec") && value > 0)
                ; // follows from the other three; a given figure could only contradict them
            else
                return fail(kWaveErrBadParameter, tr("\"%1 %2\" is not a format the device can record.").arg(words[i], words[i + 1]));
            formatChanged = formatChanged || key != QLatin1String("bytespersec");
            i += 2;
        }
        if (formatChanged && recording->state == WaveRecording::State::Recording)
            return fail(kWaveErrBusy, {});
        recording->format = format;
        recording->timeFormat = timeFormat;
        return kWaveOk;
    }

    if (verb == QLatin1String("record")) {
        if (words.size() != 2)
            return fail(kWaveErrBadParameter, {});
        QString error;
        const std::int32_t result = recording->record(error);
        return result == kWaveOk ? kWaveOk : fail(result, error);
    }

    if (verb == QLatin1String("status")) {
        if (words.size() != 3 || words[2].toLower() != QLatin1String("length"))
            return fail(kWaveErrBadParameter, {});
        qint64 value = 0;
        QString error;
        const std::int32_t result = recording->length(value, error);
        if (result != kWaveOk)
            return fail(result, error);
        reply = QString::number(value);
        return kWaveOk;
    }

    if (verb == QLatin1String("save")) {
        // The name is everything after the alias and one space, spaces and all.
        static const QRegularExpression *form = new QRegularExpression(
            QStringLiteral("^\\s*\\S+\\s+\\S+ (.*)$"), QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch match = form->match(command);
        const QString fileName = match.hasMatch() ? match.captured(1) : QString();
        if (fileName.isEmpty())
            return fail(kWaveErrBadParameter, tr("No file name was given."));
        QString error;
        const std::int32_t result = recording->save(fileName, error);
        return result == kWaveOk ? kWaveOk : fail(result, error);
    }

    if (verb == QLatin1String("close")) {
        if (words.size() != 2)
            return fail(kWaveErrBadParameter, {});
        m_keptFile = recording->close();
        m_aliases.erase(words[1].toLower());
        return kWaveOk;
    }

    return fail(kWaveErrUnknownCommand, {});
}

std::int32_t WaveSendString(const QString &command, QString *reply, int replyLength)
{
    return WaveDevice::instance().sendString(command, reply, replyLength);
}

QString WaveErrorText(std::int32_t code)
{
    switch (code) {
    case kWaveOk:
        return {};
    case kWaveErrUnknownCommand:
        return tr("The wave device does not know this command.");
    case kWaveErrBadParameter:
        return tr("A word or value of the command is not valid.");
    case kWaveErrAliasInUse:
        return tr("A recording is already open under this alias.");
    case kWaveErrNoSuchAlias:
        return tr("No recording is open under this alias.");
    case kWaveErrBusy:
        return tr("The recording is under way.");
    case kWaveErrNoInput:
        return tr("No sound input could be opened in this format.");
    case kWaveErrInputFailed:
        return tr("The sound input stopped during the recording.");
    case kWaveErrWriteFailed:
        return tr("The recording could not be written to disk.");
    case kWaveErrSaveFailed:
        return tr("The recording could not be saved.");
    case kWaveErrNothingRecorded:
        return tr("Nothing has been recorded.");
    default:
        return tr("The wave device failed (code %1).").arg(code);
    }
}
