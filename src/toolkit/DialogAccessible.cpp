/*
 * Adds the modal state to what Qt reports for dialogs, read afresh at each query.
 */
#include "toolkit/DialogAccessible.h"

#include <QAccessibleWidget>
#include <QDialog>

namespace {

class DialogAccessible : public QAccessibleWidget
{
public:
    explicit DialogAccessible(QWidget *dialog) : QAccessibleWidget(dialog, QAccessible::Dialog) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.modal = widget()->isModal();
        return state;
    }
};

} // namespace

QAccessibleInterface *dialogAccessibleFactory(const QString &className, QObject *object)
{
    // Qt asks again with each base class's name, so subclasses of QDialog match too; null leaves
    // other objects to Qt.
    if (className == QLatin1String("QDialog") && object->isWidgetType())
        return new DialogAccessible(static_cast<QWidget *>(object));
    return nullptr;
}
