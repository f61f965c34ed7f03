#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The standard open-file dialog, set up through the classic properties: a filter
// of "description|pattern;pattern" entries and flag 4096 for "the file must exist".
// The dialog starts in the working directory and has no title of its own.
class OpenFileDialog
{
public:
    static constexpr int FileMustExist = 4096;

    bool CancelError = false;
    QString FileName;
    int Flags = 0;
    QString Filter;

    // Shows the dialog and waits for the user. False when the user cancels; with
    // CancelError set the caller treats that as a failure and ends its operation.
    bool ShowOpen(QWidget *parent);

    // The filter in Qt's own "description (patterns)" form, one entry per line.
    QStringList qtNameFilters() const;

    // Replaces the real dialog, for tests: returns the chosen name or nothing.
    using Chooser = std::function<std::optional<QString>(const OpenFileDialog &)>;
    void setChooser(Chooser chooser) { chooser_ = std::move(chooser); }

private:
    Chooser chooser_;
};
