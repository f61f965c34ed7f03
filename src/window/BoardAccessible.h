#pragma once

#include "board/Board.h"

#include <QObject>
#include <QString>

#include <array>

class PictureBox;
class QAccessibleInterface;
class QWidget;

// What a screen reader sees of the board: a table of four rows and four columns,
// each cell named by what it shows and offering one action, Press, which is a
// mouse-down on it. The hidden holders and the loader box are not in the tree; the
// whole picture is, while it is shown. The window hands over the board's widgets as
// it makes them; the accessible interfaces come from `factory`, installed with
// QAccessible::installFactory.
//
// The keyboard focus never leaves the board widget, but a screen reader is told that
// its focus stands on what changed last: the cell a tile moved into, so that a move is
// heard as the tile that moved and the reader takes a fresh look at the board; the
// board itself when its state is the news (a deal, the solve), with the state as its
// description; the whole picture while it is shown. A reader says nothing of a focus
// that stays where it was, and no two of these in a row are the same object.
class BoardAccessible : public QObject
{
    Q_OBJECT

public:
    // Lives as a child of `board`, the widget whose children the cells are.
    explicit BoardAccessible(QWidget *board);

    void setCell(int k, PictureBox *cell) { cells_[std::size_t(k - 1)] = cell; }
    void setOverlay(QWidget *overlay) { overlay_ = overlay; }

    // A tile has moved into cell k.
    void movedInto(int k);
    // The board's state ("Solved", or nothing while a game runs) is the news: the
    // focus goes to the board, or to the whole picture while that is shown.
    void showState(const QString &state);

    static QAccessibleInterface *factory(const QString &className, QObject *object);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Part;
    class Table;
    class Cell;

    // The board a widget belongs to, as itself or as one of its cells.
    static BoardAccessible *of(QObject *widget);
    int cellNumber(const QObject *widget) const;
    bool keyboardHere() const;
    // Whether a screen reader is to see the widget, the board or one of its parts, focused.
    bool hasFocus(const QWidget *widget) const { return widget == focus_ && keyboardHere(); }
    void focusOn(QWidget *widget);
    void tellFocus() const;

    QWidget *board_;
    std::array<PictureBox *, board::CellCount> cells_{};
    QWidget *overlay_ = nullptr;
    QWidget *focus_;
    QString state_;
};
