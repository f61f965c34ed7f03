#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// Dialogs tell a screen reader that they are modal while they are: Qt's own
// interface leaves the state out. Install with QAccessible::installFactory.
QAccessibleInterface *dialogAccessibleFactory(const QString &className, QObject *object);
