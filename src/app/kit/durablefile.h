#pragma once

// A rename reaches the disk only when the folder that holds the name does:
// after a file has been moved into place (a recording, a note file), its
// folder is synced too, so that a power loss after "saved" keeps the file.

#include <QString>

// Syncs the folder that holds `file`. Best effort: false when it could not be
// opened or the system refused (some file systems cannot sync a folder).
bool SyncFolderOf(const QString &file);
