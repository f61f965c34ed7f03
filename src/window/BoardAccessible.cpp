#include "window/BoardAccessible.h"

#include "toolkit/PictureBox.h"
#include "window/BoardControls.h"

#include <QAccessibleWidget>

#include <algorithm>

BoardAccessible::BoardAccessible(QWidget *board) : QObject(board), board_(board) {}

BoardAccessible *BoardAccessible::of(QObject *widget)
{
    for (QObject *candidate : {widget, widget->parent()})
        if (candidate)
            if (auto *found = candidate->findChild<BoardAccessible *>(QString(), Qt::FindDirectChildrenOnly))
                return found;
    return nullptr;
}

int BoardAccessible::cellNumber(const QObject *widget) const
{
    const auto found = std::find(cells_.begin(), cells_.end(), widget);
    return found == cells_.end() ? 0 : int(found - cells_.begin()) + 1;
}

class BoardAccessible::Table : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit Table(const BoardAccessible *board) : QAccessibleWidget(board->board_, QAccessible::Table), board_(board) {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TableInterface ? static_cast<QAccessibleTableInterface *>(this)
                                                   : QAccessibleWidget::interface_cast(type);
    }

    // The sixteen cells, then the whole picture while it lies over them.
    int childCount() const override { return board::CellCount + (overlay()->isVisible() ? 1 : 0); }
    QAccessibleInterface *child(int index) const override
    {
        if (index >= 0 && index < board::CellCount)
            return QAccessible::queryAccessibleInterface(cellBox(index + 1));
        return index == board::CellCount && overlay()->isVisible() ? QAccessible::queryAccessibleInterface(overlay())
                                                                    : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (int i = 0; i < childCount(); ++i)
            if (this->child(i) == child)
                return i;
        return -1;
    }

    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override
    {
        const bool inside = row >= 0 && row < board::Side && column >= 0 && column < board::Side;
        return inside ? child(row * board::Side + column) : nullptr;
    }
    int columnCount() const override { return board::Side; }
    int rowCount() const override { return board::Side; }
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    int selectedCellCount() const override { return 0; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    QList<QAccessibleInterface *> selectedCells() const override { return {}; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *) override {}

private:
    QWidget *cellBox(int k) const { return board_->cells_[std::size_t(k - 1)]; }
    QWidget *overlay() const { return board_->overlay_; }

    const BoardAccessible *board_;
};

class BoardAccessible::Cell : public QAccessibleWidget, public QAccessibleTableCellInterface
{
public:
    Cell(PictureBox *box, int k) : QAccessibleWidget(box, QAccessible::Cell), box_(box), k_(k) {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface *>(this)
                                                       : QAccessibleWidget::interface_cast(type);
    }

    QStringList actionNames() const override { return {pressAction()}; }
    // Exactly what a mouse-down does; the window decides whether the board takes it.
    void doAction(const QString &action) override
    {
        if (action == pressAction())
            emit box_->mouseDown(Qt::LeftButton, Qt::NoModifier, QPoint(controls::CellSize / 2, controls::CellSize / 2));
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    int columnExtent() const override { return 1; }
    QList<QAccessibleInterface *> columnHeaderCells() const override { return {}; }
    int columnIndex() const override { return board::columnOf(k_); }
    int rowExtent() const override { return 1; }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int rowIndex() const override { return board::rowOf(k_); }
    bool isSelected() const override { return false; }
    QAccessibleInterface *table() const override { return QAccessible::queryAccessibleInterface(box_->parentWidget()); }

private:
    PictureBox *box_;
    int k_;
};

QAccessibleInterface *BoardAccessible::factory(const QString &className, QObject *object)
{
    if (className != QLatin1String("PictureBox"))
        return nullptr;
    const BoardAccessible *board = of(object);
    if (!board)
        return nullptr;
    if (object == board->board_)
        return new Table(board);
    if (const int k = board->cellNumber(object))
        return new Cell(static_cast<PictureBox *>(object), k);
    return nullptr;
}
