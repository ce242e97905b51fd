#include "notefile.h"

#include "app/kit/durablefile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

bool ReadNoteFile(const QString &path, QString &text, QString &error)
{
    // A pipe or a device would hold the read up for ever.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile() && !info.isDir()) {
        error = QStringLiteral("Not a regular file");
        return false;
    }
    // Qt refuses an empty name and a folder, and says so.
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
    // A save file without a name opens and fails only at the end, for a
    // reason that names no file; a folder it refuses itself.
    if (path.isEmpty()) {
        error = QStringLiteral("No file name");
        return false;
    }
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
    // The file reached the disk before its rename; the rename itself does
    // once its folder does.
    SyncFolderOf(path);
    return true;
}
