#include "notes/atomicfile.h"

#include "app/kit/durablefile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString ErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Writing to a link writes the file it names, as an editor does; a link
// replaced by the file would surprise.
QString ResolvedTarget(const QString &target)
{
    QFileInfo info(target);
    for (int hops = 0; info.isSymLink() && hops < 32; ++hops)
        info.setFile(info.symLinkTarget());
    return info.absoluteFilePath();
}

} // namespace

AtomicFile::AtomicFile(QString target)
    : m_target(ResolvedTarget(target))
{
}

AtomicFile::~AtomicFile()
{
    discard();
}

bool AtomicFile::open(QString &error)
{
    const QFileInfo info(m_target);
    if (info.fileName().isEmpty()) {
        error = QStringLiteral("no file name was given");
        return false;
    }
    if (info.isDir()) {
        error = QStringLiteral("it is a folder");
        return false;
    }
    // A hidden name beside the target, unused so far. Not a take's ".part":
    // a half-written export left by a crash is no recording to offer back.
    QString path;
    m_fd = CreateNewFile(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.'),
                         QStringLiteral(".export"), path);
    if (m_fd >= 0) {
        m_temporary = path;
        return true;
    }
    error = QStringLiteral("the folder \"%1\" cannot take a new file: %2").arg(info.absolutePath(), ErrnoText(errno));
    return false;
}

bool AtomicFile::write(const void *data, std::size_t bytes, QString &error)
{
    const auto *p = static_cast<const char *>(data);
    while (bytes > 0) {
        const ssize_t n = ::write(m_fd, p, bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = QStringLiteral("writing it failed: %1").arg(ErrnoText(n < 0 ? errno : ENOSPC));
            return false;
        }
        p += n;
        bytes -= static_cast<std::size_t>(n);
    }
    return true;
}

bool AtomicFile::commit(QString &error)
{
    if (m_fd < 0 || m_temporary.isEmpty()) {
        error = QStringLiteral("the file was not written");
        return false;
    }
    if (::fsync(m_fd) != 0) {
        error = QStringLiteral("it could not be written to the disk: %1").arg(ErrnoText(errno));
        return false;
    }
    const QByteArray target = QFile::encodeName(m_target);
    struct stat existing{};
    if (::stat(target.constData(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(m_fd, existing.st_mode & 07777);
    if (::rename(QFile::encodeName(m_temporary).constData(), target.constData()) != 0) {
        error = QStringLiteral("it could not take its name: %1").arg(ErrnoText(errno));
        return false;
    }
    m_temporary.clear();
    ::close(m_fd);
    m_fd = -1;
    // The rename lives in the folder: synced, it survives a power cut. The
    // file is whole either way, so a folder that cannot be synced is no
    // failure of the export.
    SyncFolderOf(m_target);
    return true;
}

void AtomicFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty()) {
        ::unlink(QFile::encodeName(m_temporary).constData());
        m_temporary.clear();
    }
}
