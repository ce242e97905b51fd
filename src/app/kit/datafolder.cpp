#include "app/kit/datafolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString s_folder;

} // namespace

QString ProgramFolder()
{
    return s_folder.isEmpty() ? ProgramFolderFor(QCoreApplication::applicationDirPath()) : s_folder;
}

void SetProgramFolder(const QString &folder)
{
    s_folder = folder;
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
