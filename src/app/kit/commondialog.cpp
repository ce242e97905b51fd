#include "app/kit/commondialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

CommonDialog::StandIn s_standIn;

// "Wav File|*.wav|All|*.*" becomes "Wav File (*.wav);;All (*.*)".
QString QtFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << QStringLiteral("%1 (%2)").arg(parts[i], QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')));
    return filters.join(QStringLiteral(";;"));
}

} // namespace

void CommonDialog::setStandIn(StandIn standIn)
{
    s_standIn = std::move(standIn);
}

bool CommonDialog::ShowOpen(QWidget *parent, const QString &initDir)
{
    return show(parent, Mode::Open, initDir);
}

bool CommonDialog::ShowSave(QWidget *parent, const QString &initDir)
{
    return show(parent, Mode::Save, initDir);
}

bool CommonDialog::show(QWidget *parent, Mode mode, const QString &initDir)
{
    QString chosen;
    if (s_standIn) {
        chosen = s_standIn(*this, mode, initDir);
    } else {
        QFileDialog dialog(parent);
        dialog.setNameFilter(QtFilter(Filter));
        if (mode == Mode::Open) {
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(QFileDialog::ExistingFile);
        } else {
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            dialog.setOption(QFileDialog::DontConfirmOverwrite, !ConfirmOverwrite);
        }
        dialog.setDefaultSuffix(DefaultExt);
        QString folder = initDir.isEmpty() ? m_lastFolder : initDir;
        if (folder.isEmpty())
            folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (!QFileInfo(folder).isDir())
            folder = QDir::homePath();
        dialog.setDirectory(folder);
        if (!FileName.isEmpty())
            dialog.selectFile(FileName);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().constFirst();
    }
    if (chosen.isEmpty())
        return false;
    FileName = chosen;
    m_lastFolder = QFileInfo(chosen).absolutePath();
    return true;
}
