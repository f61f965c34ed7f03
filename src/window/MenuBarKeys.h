#pragma once

#include <QMenuBar>

class QKeySequence;

// The window's menu bar, as the keyboard works it. A menu opened by its letter, or
// reached by the arrows along the bar from an open menu, shows with no entry chosen
// yet, as a click opens it: a screen reader then names the menu, and each entry as the
// arrows reach it. A greyed menu is reached the same ways, and by the arrows after Alt
// alone: it is highlighted and named with its state, but never opens; the arrows go on
// along the bar from it, and Escape, or the keyboard going elsewhere, gives it up. The
// mouse works the bar as it always has.
class MenuBarKeys : public QMenuBar
{
    Q_OBJECT

public:
    using QMenuBar::QMenuBar;

    // The greyed menu the keyboard holds, if any.
    QAction *heldGreyed() const;

signals:
    // Escape has given up a greyed menu, and with it the keyboard.
    void keyboardReleased();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool opensAlong() const;
    void moveTo(QAction *menu);
    void tellGreyed();
    void letGo();
    QAction *byMnemonic(const QKeySequence &key) const;
    QAction *neighbour(QAction *from, int step) const;

    bool opening_ = false; // menus reached along the bar open, as after a menu was open
};
