#pragma once

// A rename reaches the disk only when the folder that holds the name does:
// after a file has been moved into place (a recording, a note file), its
// folder is synced too, so that a power loss after "saved" keeps the file.

#include <QString>

// Creates a file under a name no file has yet: `stem`, six random letters
// and `suffix`. It is made as any new file of the user is (the kernel applies
// the umask), because it becomes the saved file by a rename. Returns the
// descriptor, with the name in `path`, or -1 with errno set.
int CreateNewFile(const QString &stem, const QString &suffix, QString &path);

// Syncs the folder that holds `file`. Best effort: false when it could not be
// opened or the system refused (some file systems cannot sync a folder).
bool SyncFolderOf(const QString &file);
