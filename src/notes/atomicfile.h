#pragma once

// A file that appears under its name only once it is complete and on the
// disk. It is written beside its target under a temporary name (so the
// rename that puts it in place stays inside one file system); commit()
// syncs it, gives it the mode of the file it replaces, renames it over the
// target and syncs the folder. Until then an older file of that name stays
// as it was, and the temporary file goes when its owner does.

#include <QString>

#include <cstddef>

class AtomicFile
{
public:
    explicit AtomicFile(QString target);
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // Each returns false with what failed, in the system's words, in `error`.
    bool open(QString &error);
    bool write(const void *data, std::size_t bytes, QString &error);
    bool commit(QString &error);

    // The temporary file's descriptor, for a library that writes through it.
    int fd() const { return m_fd; }
    const QString &temporaryPath() const { return m_temporary; }

private:
    void discard();

    QString m_target;
    QString m_temporary; // empty once there is nothing of ours to remove
    int m_fd = -1;
};
