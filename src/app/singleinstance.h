#pragma once

// One piano per user. The first start holds a lock and listens on a socket in
// a folder of the runtime folder that only its user may enter; a later start
// that has files to open hands their paths over that socket and ends, and
// one without files ends silently.

#include <QString>
#include <QStringList>

#include <functional>

// An exclusive lock on a file in the runtime folder. The kernel drops it when
// the process ends, however it ends, so a crashed run never leaves it stuck.
// False when another instance holds it; true again on later calls once held.
bool AcquireInstanceLock();

// The socket the running instance listens on.
QString FileChannelPath();

// The running instance's side: listens for paths from later starts. Paths
// that arrive before an opener is set wait for it. False when no private
// place for the socket could be made (the program runs on without it).
bool StartFileChannel();

// Who opens a handed-over path (on the user-interface thread, one call per
// file, in the order given); the paths that waited for it are opened now.
void SetFileOpener(std::function<void(const QString &path)> open);

// Opens the paths through the opener, or keeps them, in order, until one is set.
void OpenFilesWhenReady(const QStringList &paths);

// A later start's side: hands the absolute paths to the running instance and
// tells whether it took them, waiting at most `timeoutMs` for an instance
// that is still starting to listen. Needs no application object.
bool HandFilesToRunningInstance(const QStringList &paths, int timeoutMs, QString &error);

// The limits of what the channel takes in one handing-over.
constexpr int kMaxHandedFiles = 64;
constexpr int kMaxHandedPathBytes = 4096;
