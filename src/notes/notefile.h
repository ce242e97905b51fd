#pragma once

// Note files (*.nte) are the note text's bytes, one character per byte, with
// no header, no added line end and no guess at an encoding.

#include <QString>
#include <QStringView>

// On failure `error` says why (the system's words) and `text` is untouched.
bool ReadNoteFile(const QString &path, QString &text, QString &error);

// Writes through a temporary file that replaces the old one only once it is
// complete, so a failed save leaves an existing file as it was.
bool WriteNoteFile(const QString &path, QStringView text, QString &error);
