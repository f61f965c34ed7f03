#include "window/MenuBarKeys.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

QAction *MenuBarKeys::heldGreyed() const
{
    QAction *held = activeAction();
    return held && !held->isEnabled() && hasFocus() ? held : nullptr;
}

bool MenuBarKeys::event(QEvent *event)
{
    // A menu's letter with Alt: the toolkit would open the menu with its first entry
    // chosen, and do nothing visible for a greyed one.
    if (event->type() == QEvent::Shortcut) {
        if (QAction *menu = byMnemonic(static_cast<QShortcutEvent *>(event)->key())) {
            moveTo(menu);
            return true;
        }
    }
    return QMenuBar::event(event);
}

void MenuBarKeys::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    // An open menu hands on to the bar the keys it has no use for: Left, Right, and
    // letters that none of its entries has. After Alt alone a letter needs no Alt.
    const bool letters = modifiers == Qt::AltModifier || (modifiers == Qt::NoModifier && hasFocus() && !opensAlong());
    QAction *lettered = letters ? byMnemonic(QKeySequence(Qt::AltModifier | Qt::Key(event->key()))) : nullptr;
    QAction *next = modifiers == Qt::NoModifier && step != 0 && activeAction() && opensAlong()
                        ? neighbour(activeAction(), isRightToLeft() ? -step : step)
                        : nullptr;
    if (lettered || next) {
        moveTo(lettered ? lettered : next);
    } else if (heldGreyed() && event->matches(QKeySequence::Cancel)) {
        letGo();
        emit keyboardReleased();
    } else if (!heldGreyed() || step != 0) {
        // Along the bar after Alt alone the toolkit highlights without opening.
        opening_ = false;
        QAction *before = activeAction();
        QMenuBar::keyPressEvent(event);
        if (activeAction() != before && activeAction() && !activeAction()->isEnabled())
            tellGreyed();
        return;
    }
    // Nothing else a greyed menu is asked to do does anything, and no key goes on to
    // the window behind it.
    event->accept();
}

// Whether the menus the arrows reach along the bar open: after an open menu, and
// after a greyed one held in its place.
bool MenuBarKeys::opensAlong() const
{
    return QApplication::activePopupWidget() || (heldGreyed() && opening_);
}

void MenuBarKeys::focusInEvent(QFocusEvent *event)
{
    QMenuBar::focusInEvent(event);
    opening_ = false;
    // Alt alone highlights the first menu, greyed or not.
    if (activeAction() && !activeAction()->isEnabled())
        tellGreyed();
}

void MenuBarKeys::focusOutEvent(QFocusEvent *event)
{
    QMenuBar::focusOutEvent(event);
    // The keyboard went elsewhere (a click, another window): the greyed menu goes too.
    if (activeAction() && !activeAction()->isEnabled())
        letGo();
}

void MenuBarKeys::moveTo(QAction *menu)
{
    setActiveAction(menu); // opens an enabled menu with no entry chosen
    if (!menu->isEnabled()) {
        if (hasFocus())
            tellGreyed();
        else
            setFocus(Qt::MenuBarFocusReason); // told as the bar takes it
    }
    opening_ = true;
}

// The toolkit keeps a greyed menu as the bar's current one without showing it or
// telling anyone: it is shown highlighted and told to a screen reader as the focus,
// as any other menu the keyboard reaches is.
void MenuBarKeys::tellGreyed()
{
    update();
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(int(actions().indexOf(activeAction())));
    QAccessible::updateAccessibility(&focus);
}

void MenuBarKeys::letGo()
{
    // Cancel clears the bar's current menu and its opened-menu mode together; without
    // it, merely moving the mouse over the bar would open the menus.
    opening_ = false;
    QKeyEvent cancel(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QMenuBar::keyPressEvent(&cancel);
    update();
}

QAction *MenuBarKeys::byMnemonic(const QKeySequence &key) const
{
    for (QAction *menu : actions())
        if (menu->menu() && menu->isVisible() && QKeySequence::mnemonic(menu->text()) == key)
            return menu;
    return nullptr;
}

QAction *MenuBarKeys::neighbour(QAction *from, int step) const
{
    const QList<QAction *> menus = actions();
    const qsizetype count = menus.size();
    const qsizetype start = menus.indexOf(from);
    for (qsizetype i = 1; i < count; ++i) {
        QAction *menu = menus.at((start + step * i + count * count) % count);
        if (menu->menu() && menu->isVisible() && !actionGeometry(menu).isNull())
            return menu;
    }
    return nullptr;
}
