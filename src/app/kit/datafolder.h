#pragma once

// Where the program's documents (Read Me, Help) and sample tunes are: beside
// the executable in a build tree, the installed data folder after install.

#include <QString>

QString ProgramFolder();

// The program folder for an executable in exeDir.
QString ProgramFolderFor(const QString &exeDir);
