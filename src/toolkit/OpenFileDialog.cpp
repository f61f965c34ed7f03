#include "toolkit/OpenFileDialog.h"

#include <QDir>
#include <QFileDialog>

QStringList OpenFileDialog::qtNameFilters() const
{
    // Entries alternate description and patterns: "desc|*.a;*.b|desc|*.c".
    const QStringList parts = Filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
        filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return filters;
}

bool OpenFileDialog::ShowOpen(QWidget *parent)
{
    std::optional<QString> chosen;
    if (chooser_) {
        chosen = chooser_(*this);
    } else {
        QFileDialog dialog(parent, QString(), QDir::currentPath());
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode((Flags & FileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        // The descriptions carry their own pattern summary, so Qt's is hidden.
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setNameFilters(qtNameFilters());
        if (!FileName.isEmpty())
            dialog.selectFile(FileName);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().constFirst();
    }
    if (!chosen)
        return false;
    FileName = *chosen;
    return true;
}
