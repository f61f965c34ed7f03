#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// What a screen reader sees of the board: a table of four rows and four columns,
// each cell named by what it shows and offering one action, Press, which is a
// mouse-down on it. The hidden holders and the loader box are not in the tree; the
// whole picture is, while it is shown. Install with QAccessible::installFactory.
QAccessibleInterface *boardAccessibleFactory(const QString &className, QObject *object);
