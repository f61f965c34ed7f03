#include "toolkit/OpenFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QPixmapCache>
#include <QSettings>
#include <QTreeView>

namespace {

// Wide enough that a file's size, type and date read whole beside a name of some
// thirty characters; the size, type and date columns take the width their contents
// need as the folder is read, and the name column takes the rest.
constexpr QSize DialogSize(720, 440);

void readWhole(QFileDialog &dialog)
{
    dialog.setViewMode(QFileDialog::Detail);
    dialog.resize(DialogSize.expandedTo(dialog.sizeHint()));
    auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!view)
        return;
    QHeaderView *header = view->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

} // namespace

QStringList OpenFileDialog::qtNameFilters(const QString &filter)
{
    // Entries alternate description and patterns: "desc|*.a;*.b|desc|*.c".
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
        filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return filters;
}

std::optional<QString> OpenFileDialog::chooseExistingFile(QWidget *parent, const QString &filter) const
{
    if (chooser_)
        return chooser_(filter);
    // The game writes no files. Qt's dialog keeps its history, sidebar and columns in
    // the user's QtProject.conf as it closes; a settings folder that cannot exist
    // leaves it nowhere to write, and every dialog opens as the first did.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
    QFileDialog dialog(parent, QString(), QDir::currentPath());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The descriptions carry their own pattern summary, so Qt's is hidden.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(qtNameFilters(filter));
    readWhole(dialog);
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    // Every dialog makes its icons anew, and Qt's pixmap cache keeps their drawings
    // under the new icons' keys, which no later dialog asks for, until its 10 MB are
    // full: they go with the dialog, so that the game's memory does not grow with
    // every picture opened. Qt 6.4 still keeps their keys, some 3 KB a dialog, as
    // much as a bare dialog does (the picture benchmark shows both).
    QPixmapCache::clear();
    return chosen ? std::optional(dialog.selectedFiles().constFirst()) : std::nullopt;
}
