#include "notefile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// A path that can name a note file at all; `error` says why not.
bool IsFilePath(const QString &path, QString &error)
{
    if (path.isEmpty()) {
        error = QStringLiteral("No file name");
        return false;
    }
    if (QFileInfo(path).isDir()) {
        error = QStringLiteral("It is a folder");
        return false;
    }
    return true;
}

} // namespace

bool ReadNoteFile(const QString &path, QString &text, QString &error)
{
    if (!IsFilePath(path, error))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return false;
    }
    text = QString::fromLatin1(bytes);
    return true;
}

bool WriteNoteFile(const QString &path, QStringView text, QString &error)
{
    if (!IsFilePath(path, error))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    const QByteArray bytes = text.toLatin1();
    if (file.write(bytes) != bytes.size()) {
        error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}
