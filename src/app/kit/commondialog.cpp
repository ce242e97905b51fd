#include "app/kit/commondialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

CommonDialog::StandIn s_standIn;

// "Wav File|*.wav|All|*.*" becomes "Wav File (*.wav)" and "All (*.*)".
QStringList QtFilters(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Parts are taken in description and pattern pairs, and an unpaired trailing description is
    // dropped: "A|*.a|B" gives only "A (*.a)". The ';' separators become spaces, as in
    // "*.mid;*.midi" to "*.mid *.midi".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << QStringLiteral("%1 (%2)").arg(parts[i], QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')));
    return filters;
}

// The extension of a filter's first pattern ("*.wav" gives "wav"), or
// nothing for a pattern such as "*.*".
QString FilterExtension(const QString &filter, int index)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    // The index is 1-based and points at the pattern half of its pair. For "Wav|*.wav|All|*.*",
    // index 2 gives at 3, which is "*.*"; that leaves "*" after the "*.", so the result is empty.
    const qsizetype at = 2 * qsizetype(index - 1) + 1;
    if (index < 1 || at >= parts.size())
        return {};
    const QString pattern = parts[at].section(QLatin1Char(';'), 0, 0).trimmed();
    if (!pattern.startsWith(QLatin1String("*.")))
        return {};
    const QString extension = pattern.mid(2);
    return extension.contains(QLatin1Char('*')) || extension.contains(QLatin1Char('?')) ? QString() : extension;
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
        const QStringList filters = QtFilters(Filter);
        dialog.setNameFilters(filters);
        // An index outside 1..filters.size() selects no filter explicitly.
        if (FilterIndex >= 1 && FilterIndex <= filters.size())
            dialog.selectNameFilter(filters[FilterIndex - 1]);
        if (mode == Mode::Open) {
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(QFileDialog::ExistingFile);
        } else {
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            // The option is the negation of the field: ConfirmOverwrite true means overwrites are
            // confirmed.
            dialog.setOption(QFileDialog::DontConfirmOverwrite, !ConfirmOverwrite);
        }
        dialog.setDefaultSuffix(DefaultExt);
        if (mode == Mode::Save && ExtensionFromFilter) {
            auto follow = [this, &dialog, &filters](const QString &chosen) {
                // A filter not in the list makes indexOf return -1, so the index is 0,
                // FilterExtension returns empty and the default suffix is cleared.
                dialog.setDefaultSuffix(FilterExtension(Filter, int(filters.indexOf(chosen)) + 1));
            };
            // This applies to the initially selected filter, before any filterSelected signal has
            // fired.
            follow(dialog.selectedNameFilter());
            QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, follow);
        }
        // The start folder falls back in turn from initDir to the last folder, then Documents,
        // then home when the candidate is not an existing folder.
        QString folder = initDir.isEmpty() ? m_lastFolder : initDir;
        if (folder.isEmpty())
            folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (!QFileInfo(folder).isDir())
            folder = QDir::homePath();
        dialog.setDirectory(folder);
        if (!FileName.isEmpty())
            dialog.selectFile(FileName);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            chosen = dialog.selectedFiles().constFirst();
            // FilterIndex changes only when the selected filter is one of ours.
            if (const qsizetype at = filters.indexOf(dialog.selectedNameFilter()); at >= 0)
                FilterIndex = int(at) + 1;
        }
    }
    if (chosen.isEmpty())
        return false;
    FileName = chosen;
    m_lastFolder = QFileInfo(chosen).absolutePath();
    return true;
}
