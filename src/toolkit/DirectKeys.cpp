#include "toolkit/DirectKeys.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>

#include <algorithm>
#include <array>

namespace {

// What a player presses in the board and the menus, without Ctrl, Alt or Meta.
constexpr std::array DirectKeyCodes = {Qt::Key_Up,    Qt::Key_Down,   Qt::Key_Left,  Qt::Key_Right,
                                       Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space};

bool readerModifier(const QKeyEvent &key)
{
    return key.key() == Qt::Key_Insert || key.key() == Qt::Key_CapsLock;
}

} // namespace

bool DirectKeys::takesDirectly(const QKeyEvent &key) const
{
    if (readerModifiersHeld_ > 0 || !QAccessible::isActive())
        return false;
    // The keypad's keys are the screen reader's own (review, where am I).
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::KeypadModifier))
        return false;
    if (std::find(DirectKeyCodes.begin(), DirectKeyCodes.end(), key.key()) == DirectKeyCodes.end())
        return false;
    // Keys go to the open menu, if any, else to the active window.
    QWidget *target = activePopupWidget() ? activePopupWidget() : activeWindow();
    return qobject_cast<QMenu *>(target) || qobject_cast<QMainWindow *>(target);
}

bool DirectKeys::notify(QObject *receiver, QEvent *event)
{
    const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    if (!key || !event->spontaneous() || !receiver->isWindowType())
        return QApplication::notify(receiver, event);
    auto *original = static_cast<QKeyEvent *>(event);
    if (readerModifier(*original) && !original->isAutoRepeat())
        readerModifiersHeld_ = std::max(0, readerModifiersHeld_ + (event->type() == QEvent::KeyPress ? 1 : -1));
    if (!takesDirectly(*original))
        return QApplication::notify(receiver, event);
    // The bridge to the accessibility bus looks only at keys from the window system;
    // the same key, sent from here, passes it by.
    QKeyEvent direct(original->type(), original->key(), original->modifiers(), original->nativeScanCode(),
                     original->nativeVirtualKey(), original->nativeModifiers(), original->text(),
                     original->isAutoRepeat(), original->count(), original->device());
    direct.setTimestamp(original->timestamp());
    const bool handled = QApplication::notify(receiver, &direct);
    original->setAccepted(direct.isAccepted());
    return handled;
}
