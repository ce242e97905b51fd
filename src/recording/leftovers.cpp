#include "recording/leftovers.h"

#include "app/kit/durablefile.h"
#include "app/kit/globals.h"
#include "app/kit/shownlanguage.h"
#include "recording/uniquefd.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("modRecord", text);
}

QString Native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString ErrnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The user's state folder ($XDG_STATE_HOME), where the notes of the takes
// under way are kept: they must outlive a restart, which the runtime folder
// does not, and are no cache to be cleaned away.
QString NotesFolder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/ondavel/takes");
}

// ".<name>.XXXXXX.part", the name a take's hidden file has.
const QRegularExpression &HiddenName()
{
    static const QRegularExpression *name =
        new QRegularExpression(QStringLiteral("^\\.(.+)\\.[A-Za-z0-9]{6}\\.part$"));
    return *name;
}

// Whether no running take holds the file (and it can be opened at all).
bool FreeToTake(const QString &file)
{
    const UniqueFd fd(::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    return fd && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
}

std::uint32_t Le32(const unsigned char *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void PutLe32(unsigned char *p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Where a WAVE file's sound begins and how it is laid out, from its header.
struct WaveLayout
{
    bool ok = false;
    qint64 dataStart = 0; // the first byte of the "data" chunk's sound
    int blockAlign = 0;
    int bytesPerSec = 0;
};

WaveLayout ReadLayout(int fd)
{
    WaveLayout layout;
    unsigned char head[4096];
    const ssize_t n = ::pread(fd, head, sizeof head, 0);
    if (n < 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return layout;
    for (qint64 at = 12; at + 8 <= n;) {
        const std::uint32_t size = Le32(head + at + 4);
        if (std::memcmp(head + at, "fmt ", 4) == 0 && at + 8 + 16 <= n) {
            layout.bytesPerSec = int(Le32(head + at + 8 + 8));
            layout.blockAlign = head[at + 8 + 12] | head[at + 8 + 13] << 8;
        } else if (std::memcmp(head + at, "data", 4) == 0) {
            layout.dataStart = at + 8;
            layout.ok = layout.blockAlign > 0 && layout.bytesPerSec > 0;
            return layout;
        }
        at += 8 + qint64(size) + (size & 1);
    }
    return layout;
}

// Makes the header say that all the whole frames the file holds are its
// sound: a take killed between a write and the header that follows it still
// plays to its end.
void MakeHeaderWhole(int fd)
{
    const WaveLayout layout = ReadLayout(fd);
    struct stat st{};
    if (!layout.ok || ::fstat(fd, &st) != 0 || st.st_size < layout.dataStart)
        return;
    const qint64 data = (st.st_size - layout.dataStart) / layout.blockAlign * layout.blockAlign;
    qint64 end = layout.dataStart + data;
    if (::ftruncate(fd, end) != 0)
        return;
    if (data & 1) {
        // A chunk of odd length is followed by a pad byte.
        const unsigned char pad = 0;
        if (::pwrite(fd, &pad, 1, end) == 1)
            ++end;
    }
    unsigned char field[4];
    PutLe32(field, std::uint32_t(end - 8));
    [[maybe_unused]] ssize_t written = ::pwrite(fd, field, 4, 4);
    PutLe32(field, std::uint32_t(data));
    written = ::pwrite(fd, field, 4, layout.dataStart - 4);
    ::fsync(fd);
}

QString SoundLength(double seconds)
{
    const QLocale locale;
    if (seconds < 60)
        return tr("%1 seconds").arg(locale.toString(seconds, 'f', 1));
    const auto whole = qint64(seconds + 0.5);
    return tr("%1 min %2 s").arg(whole / 60).arg(whole % 60);
}

// Gives the file a name no file has yet, without replacing one: a hard link
// where the file system has them, a copy elsewhere.
bool MoveWithoutReplacing(const QString &from, const QString &to, QString &error)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return true;
    }
    if (errno == EEXIST || errno == ENOENT || errno == ENOTDIR || errno == EACCES || errno == EROFS
        || errno == ENOSPC) {
        error = ErrnoText();
        return false;
    }
    // Another file system, or one without links.
    if (!QFile::copy(from, to)) {
        error = tr("It could not be copied there.");
        return false;
    }
    const UniqueFd copy(::open(target.constData(), O_RDONLY | O_CLOEXEC));
    if (!copy || ::fsync(copy.get()) != 0) {
        error = ErrnoText();
        QFile::remove(to);
        return false;
    }
    QFile::remove(from);
    return true;
}

} // namespace

QString TakeCacheFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return (base.isEmpty() ? QDir::tempPath() : base) + QStringLiteral("/ondavel");
}

QString HiddenTakeStem(const QString &folder, const QString &target)
{
    const QString name = target.isEmpty() ? QStringLiteral("recording.wav") : QFileInfo(target).fileName();
    return folder + QStringLiteral("/.") + name + QLatin1Char('.');
}

QString NoteTakeInProgress(const QString &file, const QString &target)
{
    const QString folder = NotesFolder();
    if (!QDir().mkpath(folder))
        return {};
    // Named after the hidden file's random part, which no other take has
    // while this one's file exists.
    const QString note = folder + QLatin1Char('/') + QFileInfo(file).fileName().mid(1) + QStringLiteral(".take");
    QSaveFile out(note);
    if (!out.open(QIODevice::WriteOnly))
        return {};
    out.write(QFileInfo(file).absoluteFilePath().toUtf8() + '\n');
    out.write((target.isEmpty() ? QString() : QFileInfo(target).absoluteFilePath()).toUtf8() + '\n');
    return out.commit() ? note : QString();
}

void ForgetTakeNote(const QString &note)
{
    if (!note.isEmpty())
        QFile::remove(note);
}

std::vector<LeftoverTake> FindLeftoverTakes()
{
    std::vector<LeftoverTake> found;
    QSet<QString> seen;
    const QDir notes(NotesFolder());
    for (const QFileInfo &note : notes.entryInfoList({QStringLiteral("*.take")}, QDir::Files | QDir::Hidden)) {
        QFile in(note.absoluteFilePath());
        if (!in.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = in.readAll().split('\n');
        const QString file = lines.value(0).isEmpty() ? QString() : QString::fromUtf8(lines.value(0));
        // A take whose file is gone was saved or let go: nothing to offer.
        if (file.isEmpty() || !QFileInfo(file).isFile()) {
            QFile::remove(note.absoluteFilePath());
            continue;
        }
        if (!FreeToTake(file))
            continue;
        seen.insert(QFileInfo(file).canonicalFilePath());
        found.push_back({file, QString::fromUtf8(lines.value(1)), note.absoluteFilePath(), {}, 0});
    }

    // Takes whose note could not be written wait where takes begin: beside
    // the default target in the home folder, or in the cache folder.
    const QString home = QDir::homePath();
    for (const QString &folder : {TakeCacheFolder(), home}) {
        for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
            const QRegularExpressionMatch match = HiddenName().match(entry.fileName());
            if (!match.hasMatch() || entry.isSymLink() || entry.ownerId() != ::getuid()
                || seen.contains(entry.canonicalFilePath()) || !FreeToTake(entry.absoluteFilePath()))
                continue;
            seen.insert(entry.canonicalFilePath());
            found.push_back({entry.absoluteFilePath(), home + QLatin1Char('/') + match.captured(1), {}, {}, 0});
        }
    }

    for (LeftoverTake &take : found) {
        const QFileInfo info(take.file);
        take.written = info.lastModified();
        const UniqueFd fd(::open(QFile::encodeName(take.file).constData(), O_RDONLY | O_CLOEXEC));
        const WaveLayout layout = fd ? ReadLayout(fd.get()) : WaveLayout{};
        if (layout.ok)
            take.seconds = double(std::max<qint64>(0, info.size() - layout.dataStart)) / layout.bytesPerSec;
    }
    std::sort(found.begin(), found.end(),
              [](const LeftoverTake &a, const LeftoverTake &b) { return a.written < b.written; });
    return found;
}

QString RecoveredName(const LeftoverTake &take)
{
    const QFileInfo target(take.target.isEmpty() ? QDir::home().filePath(QStringLiteral("Recorded.wav"))
                                                 : take.target);
    QString base = target.completeBaseName();
    if (base.isEmpty())
        base = QStringLiteral("Recorded");
    const QString stem = target.absolutePath() + QLatin1Char('/') + base + QStringLiteral(" (recovered ")
                         + take.written.toString(QStringLiteral("yyyy-MM-dd HH-mm")) + QLatin1Char(')');
    QString name = stem + QStringLiteral(".wav");
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = stem + QStringLiteral(" (%1).wav").arg(n);
    return name;
}

QString KeepLeftoverTake(const LeftoverTake &take, QString &error)
{
    {
        const UniqueFd fd(::open(QFile::encodeName(take.file).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
        if (!fd) {
            error = ErrnoText();
            return {};
        }
        MakeHeaderWhole(fd.get());
    }
    // Beside its target; in the home folder when that folder will not have it.
    LeftoverTake home = take;
    home.target = QDir::home().filePath(QFileInfo(take.target.isEmpty() ? QStringLiteral("Recorded.wav")
                                                                         : take.target).fileName());
    for (const LeftoverTake &place : {take, home}) {
        const QString name = RecoveredName(place);
        QString why;
        if (MoveWithoutReplacing(take.file, name, why)) {
            SyncFolderOf(name);
            ForgetTakeNote(take.note);
            return name;
        }
        error = tr("%1 (%2)").arg(Native(name), why);
        if (QFileInfo(name).absolutePath() == QFileInfo(home.target).absolutePath())
            break;
    }
    return {};
}

bool DeleteLeftoverTake(const LeftoverTake &take, QString &error)
{
    QFile file(take.file);
    if (!file.remove()) {
        error = file.errorString();
        return false;
    }
    ForgetTakeNote(take.note);
    return true;
}

void OfferLeftoverTakes()
{
    if (!AskUser)
        return;
    QStringList trouble;
    for (const LeftoverTake &take : FindLeftoverTakes()) {
        const QString keepAs = RecoveredName(take);
        const QString held = take.seconds > 0 ? tr("It holds %1 of sound, last written on %2.")
                                                    .arg(SoundLength(take.seconds),
                                                         QLocale().toString(take.written, QLocale::ShortFormat))
                                              : tr("It holds no sound that could be read.");
        const QString text = tr("A recording that was never saved was found, hidden as %1. %2\n\n"
                                "Keep it as %3, or delete it?")
                                 .arg(Native(take.file), held, Native(keepAs));
        // Closed without an answer, it is kept: nothing goes unasked.
        const int answer = AskUser(text, kProgramTitle, {InShownLanguage("Keep", "Simpan"), InShownLanguage("Delete", "Hapus")});
        QString error;
        if (answer == 1) {
            if (!DeleteLeftoverTake(take, error))
                trouble << tr("%1 could not be deleted: %2").arg(Native(take.file), error);
        } else if (KeepLeftoverTake(take, error).isEmpty()) {
            trouble << tr("The recording could not be kept as %1. It stays hidden as %2.")
                           .arg(error, Native(take.file));
        }
    }
    if (!trouble.isEmpty() && ShowErrorBox)
        ShowErrorBox(trouble.join(QLatin1Char('\n')), kProgramTitle, BoxReturn::AtOnce);
}
