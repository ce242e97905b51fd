#pragma once

// Where the program's documents (Read Me, Help) and sample tunes are: beside
// the executable in a build tree, the installed data folder after install.

#include <QString>

QString ProgramFolder();

// A folder of the caller's in place of the program's own (tests); an empty
// one brings the program's own back.
void SetProgramFolder(const QString &folder);

// The program folder for an executable in exeDir.
QString ProgramFolderFor(const QString &exeDir);
