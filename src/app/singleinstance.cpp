#include "app/singleinstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

namespace {

class ChannelServer;

int s_lockFd = -1;
QPointer<ChannelServer> s_server;
std::function<void(const QString &)> s_open;
QStringList s_waiting;

// A handing-over must be complete within this time; a peer that stalls is dropped.
constexpr int kConnectionDeadlineMs = 5000;

QString RuntimeFolder()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return dir.isEmpty() ? QDir::tempPath() : dir;
}

QString ChannelFolder()
{
    return RuntimeFolder() + QStringLiteral("/ondavel");
}

// The folder must be a real folder of this user that nobody else may enter:
// in a shared place (the temporary folder, when there is no runtime folder)
// someone else could otherwise have put a socket of theirs there.
bool FolderIsPrivate(const QByteArray &folder)
{
    struct stat st = {};
    if (::lstat(folder.constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

bool MakePrivateFolder(const QByteArray &folder)
{
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st = {};
    if (::lstat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 077) != 0 && ::chmod(folder.constData(), 0700) != 0)
        return false;
    return FolderIsPrivate(folder);
}

bool PeerIsThisUser(int fd)
{
    struct ucred cred = {};
    socklen_t size = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && cred.uid == ::geteuid();
}

// A path as the channel takes it: strict UTF-8, absolute, no NUL; anything
// else is no path at all.
QString DecodePath(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString path = utf8.decode(bytes);
    if (utf8.hasError() || path.isEmpty() || !path.startsWith(QLatin1Char('/')) || path.contains(QChar(0)))
        return {};
    return QDir::cleanPath(path);
}

quint32 ReadLength(const char *at)
{
    const auto *b = reinterpret_cast<const unsigned char *>(at);
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

// One handing-over, on a connection of its own (non-blocking, owned here):
// frames of a 4-byte big-endian length and the path's bytes, ended by a
// frame of length 0, which is answered with "1". A frame that is not a path,
// too many files, or a stall drops the whole handing-over.
class HandOver : public QObject
{
public:
    HandOver(int fd, QObject *parent)
        : QObject(parent)
        , m_fd(fd)
        , m_notifier(fd, QSocketNotifier::Read, this)
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, [this] { read(); });
        QTimer::singleShot(kConnectionDeadlineMs, this, [this] { drop(); });
    }
    ~HandOver() override { ::close(m_fd); }

private:
    void drop()
    {
        m_notifier.setEnabled(false);
        deleteLater();
    }

    void read()
    {
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
            if (n > 0) {
                m_buffer.append(chunk, n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                // The peer went before its last frame.
                takeFrames();
                drop();
                return;
            }
            break;
        }
        takeFrames();
    }

    void takeFrames()
    {
        while (!m_done && m_buffer.size() >= 4) {
            const quint32 length = ReadLength(m_buffer.constData());
            if (length == 0) {
                finish();
                return;
            }
            if (length > quint32(kMaxHandedPathBytes) || m_paths.size() >= kMaxHandedFiles) {
                drop();
                return;
            }
            if (m_buffer.size() < qsizetype(4 + length))
                return;
            const QString path = DecodePath(m_buffer.mid(4, length));
            if (path.isEmpty()) {
                drop();
                return;
            }
            m_paths << path;
            m_buffer.remove(0, 4 + length);
        }
    }

    void finish()
    {
        m_done = true;
        [[maybe_unused]] const ssize_t sent = ::send(m_fd, "1", 1, MSG_NOSIGNAL);
        drop();
        // Opened once this handler has returned: an open may show a message
        // and wait for its OK.
        QMetaObject::invokeMethod(qApp, [paths = m_paths] { OpenFilesWhenReady(paths); }, Qt::QueuedConnection);
    }

    int m_fd;
    QSocketNotifier m_notifier;
    QByteArray m_buffer;
    QStringList m_paths;
    bool m_done = false;
};

// The listening socket: each connection of this user becomes a handing-over;
// the socket file goes with it.
class ChannelServer : public QObject
{
public:
    ChannelServer(int fd, QByteArray path, QObject *parent)
        : QObject(parent)
        , m_fd(fd)
        , m_path(std::move(path))
        , m_notifier(fd, QSocketNotifier::Read, this)
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, [this] { accept(); });
    }
    ~ChannelServer() override
    {
        ::close(m_fd);
        ::unlink(m_path.constData());
    }

private:
    void accept()
    {
        for (;;) {
            const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0)
                return;
            if (!PeerIsThisUser(fd)) {
                ::close(fd);
                continue;
            }
            new HandOver(fd, this);
        }
    }

    int m_fd;
    QByteArray m_path;
    QSocketNotifier m_notifier;
};

// Waits for the descriptor to become ready for `events` until `deadline`.
bool WaitFor(int fd, short events, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p = {fd, events, 0};
        const int n = ::poll(&p, 1, static_cast<int>(left.count()));
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

// Sends one batch of paths over a fresh connection and waits for the answer.
bool SendBatch(const QByteArray &socketPath, const QByteArray &message, std::chrono::steady_clock::time_point deadline,
               QString &error)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (socketPath.size() >= qsizetype(sizeof address.sun_path)) {
        error = QStringLiteral("the socket's path is too long");
        return false;
    }
    std::memcpy(address.sun_path, socketPath.constData(), static_cast<std::size_t>(socketPath.size()));

    int fd = -1;
    // An instance that is still starting holds the lock a moment before it
    // listens: wait for it.
    for (;;) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
            break;
        const int why = errno;
        ::close(fd);
        if ((why != ENOENT && why != ECONNREFUSED) || std::chrono::steady_clock::now() >= deadline) {
            error = QString::fromLocal8Bit(std::strerror(why));
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    bool taken = false;
    qsizetype sent = 0;
    while (sent < message.size()) {
        if (!WaitFor(fd, POLLOUT, deadline))
            break;
        const ssize_t n = ::send(fd, message.constData() + sent, static_cast<std::size_t>(message.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno != EINTR && errno != EAGAIN)
            break;
        if (n > 0)
            sent += n;
    }
    char answer = 0;
    if (sent == message.size() && WaitFor(fd, POLLIN, deadline))
        taken = ::read(fd, &answer, 1) == 1 && answer == '1';
    ::close(fd);
    if (!taken)
        error = QStringLiteral("it did not answer");
    return taken;
}

void AppendFrame(QByteArray &message, const QByteArray &bytes)
{
    const auto length = static_cast<quint32>(bytes.size());
    const char header[4] = {char(length >> 24), char(length >> 16), char(length >> 8), char(length)};
    message.append(header, 4);
    message.append(bytes);
}

} // namespace

bool AcquireInstanceLock()
{
    if (s_lockFd >= 0)
        return true;
    const QString dir = RuntimeFolder();
    QDir().mkpath(dir);
    const QByteArray path = QFile::encodeName(dir + QStringLiteral("/ondavel.lock"));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return true; // no place for a lock: better to start than to refuse
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    s_lockFd = fd;
    return true;
}

QString FileChannelPath()
{
    return ChannelFolder() + QStringLiteral("/files");
}

bool StartFileChannel()
{
    if (s_server)
        return true;
    if (!MakePrivateFolder(QFile::encodeName(ChannelFolder())))
        return false;
    const QByteArray path = QFile::encodeName(FileChannelPath());
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // Only the holder of the instance lock gets here, so a socket left
    // behind is a crashed run's.
    ::unlink(path.constData());
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 || ::chmod(path.constData(), 0600) != 0
        || ::listen(fd, 8) != 0) {
        ::close(fd);
        ::unlink(path.constData());
        return false;
    }
    s_server = new ChannelServer(fd, path, qApp);
    return true;
}

void SetFileOpener(std::function<void(const QString &path)> open)
{
    s_open = std::move(open);
    if (s_open)
        OpenFilesWhenReady(std::exchange(s_waiting, {}));
}

void OpenFilesWhenReady(const QStringList &paths)
{
    for (const QString &path : paths) {
        if (s_open)
            s_open(path);
        else
            s_waiting << path;
    }
}

bool HandFilesToRunningInstance(const QStringList &paths, int timeoutMs, QString &error)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const QByteArray folder = QFile::encodeName(ChannelFolder());
    while (!FolderIsPrivate(folder)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            error = QStringLiteral("its folder %1 is missing or open to others").arg(QFile::decodeName(folder));
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const QByteArray socketPath = QFile::encodeName(FileChannelPath());
    for (qsizetype first = 0; first < paths.size(); first += kMaxHandedFiles) {
        QByteArray message;
        for (const QString &path : paths.mid(first, kMaxHandedFiles)) {
            const QByteArray bytes = path.toUtf8();
            if (bytes.isEmpty() || bytes.size() > kMaxHandedPathBytes) {
                error = QStringLiteral("the path is too long: %1").arg(path.left(80));
                return false;
            }
            AppendFrame(message, bytes);
        }
        AppendFrame(message, {});
        if (!SendBatch(socketPath, message, deadline, error))
            return false;
    }
    return true;
}
