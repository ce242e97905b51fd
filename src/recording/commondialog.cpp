#include "recording/commondialog.h"

#include <QFileDialog>
#include <QFileInfo>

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

bool CommonDialog::ShowSave(QWidget *parent)
{
    if (s_standIn)
        return s_standIn(*this);
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QtFilter(Filter));
    dialog.setDefaultSuffix(QStringLiteral("wav"));
    // The recorder replaces the file only once the new recording is saved,
    // and it never asks; the dialog does not ask either.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!FileName.isEmpty())
        dialog.selectFile(FileName);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        FileName = dialog.selectedFiles().constFirst();
    return true;
}
