#pragma once

#include "board/Board.h"

#include <QObject>

#include <array>

class PictureBox;
class QAccessibleInterface;
class QString;
class QWidget;

// What a screen reader sees of the board: a table of four rows and four columns,
// each cell named by what it shows and offering one action, Press, which is a
// mouse-down on it. The hidden holders and the loader box are not in the tree; the
// whole picture is, while it is shown. The window hands over the board's widgets as
// it makes them; the accessible interfaces come from `factory`, installed with
// QAccessible::installFactory.
class BoardAccessible : public QObject
{
    Q_OBJECT

public:
    // Lives as a child of `board`, the widget whose children the cells are.
    explicit BoardAccessible(QWidget *board);

    void setCell(int k, PictureBox *cell) { cells_[std::size_t(k - 1)] = cell; }
    void setOverlay(QWidget *overlay) { overlay_ = overlay; }

    static QAccessibleInterface *factory(const QString &className, QObject *object);

private:
    class Table;
    class Cell;

    // The board a widget belongs to, as itself or as one of its cells.
    static BoardAccessible *of(QObject *widget);
    int cellNumber(const QObject *widget) const;

    QWidget *board_;
    std::array<PictureBox *, board::CellCount> cells_{};
    QWidget *overlay_ = nullptr;
};
