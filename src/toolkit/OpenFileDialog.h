#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

// The standard dialog for opening an existing file. It starts in the working
// directory, has no title of its own, and offers a filter of "description|pattern;
// pattern" entries.
class OpenFileDialog
{
public:
    // Shows the dialog and waits for the user: the chosen file, or nothing when the
    // user cancels.
    std::optional<QString> chooseExistingFile(QWidget *parent, const QString &filter) const;

    // `filter` in Qt's own "description (patterns)" form, an entry a line.
    static QStringList qtNameFilters(const QString &filter);

    // Replaces the real dialog, for tests: given the filter, returns the chosen name
    // or nothing.
    using Chooser = std::function<std::optional<QString>(const QString &filter)>;
    void setChooser(Chooser chooser) { chooser_ = std::move(chooser); }

private:
    Chooser chooser_;
};
