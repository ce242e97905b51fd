#include "app/kit/datafolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString ProgramFolder()
{
    return ProgramFolderFor(QCoreApplication::applicationDirPath());
}

QString ProgramFolderFor(const QString &exeDir)
{
    // A build tree keeps the documents beside the executable; an installed
    // program keeps them in its data folder, found relative to the binary so
    // that any install prefix works.
    if (QFileInfo::exists(exeDir + QStringLiteral("/read me.txt")))
        return exeDir;
    const QString installed = QDir::cleanPath(exeDir + QStringLiteral("/" ONDAVEL_REL_DATADIR));
    if (QFileInfo(installed).isDir())
        return installed;
    return exeDir;
}
