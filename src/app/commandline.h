#pragma once

// The command line, read before anything opens a window, the sound system or
// the settings store, so that asking for help needs no display.

#include <QString>
#include <QStringList>

struct CommandLine
{
    // False when the program is to end at once with exitCode, having written
    // `out` to stdout and `err` to stderr.
    bool run = true;
    int exitCode = 0;
    QString out;
    QString err;
    // Note files to open in the Note View, as absolute paths, in the order given.
    QStringList files;
};

// `arguments` as the program received them, the program's own name first.
// Relative file names are taken from `workingFolder`.
CommandLine ReadCommandLine(const QStringList &arguments, const QString &workingFolder);
