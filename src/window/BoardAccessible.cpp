#include "window/BoardAccessible.h"

#include "toolkit/PictureBox.h"
#include "window/BoardControls.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>

#include <algorithm>

namespace {

// The board's widgets as a screen reader finds them: one that is hidden has no place.
class ShownWidget : public QAccessibleWidget
{
public:
    using QAccessibleWidget::QAccessibleWidget;

    QRect rect() const override { return widget()->isVisible() ? QAccessibleWidget::rect() : QRect(); }
};

} // namespace

BoardAccessible::BoardAccessible(QWidget *board) : QObject(board), board_(board), focus_(board)
{
    board->installEventFilter(this);
}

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

bool BoardAccessible::keyboardHere() const
{
    return board_->hasFocus() && board_->isActiveWindow() && !QApplication::activePopupWidget();
}

void BoardAccessible::tellFocus() const
{
    if (!keyboardHere())
        return; // told when the board takes the keyboard back
    QAccessibleEvent event(focus_, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

void BoardAccessible::focusOn(QWidget *widget)
{
    focus_ = widget;
    tellFocus();
}

void BoardAccessible::movedInto(int k) { focusOn(cells_[std::size_t(k - 1)]); }

void BoardAccessible::showState(const QString &state)
{
    state_ = state;
    // Before Qt 6.8 the toolkit's description event carries no text, and a reader that
    // has the board in focus tries to speak what it carries: the event comes while the
    // focus is elsewhere (a cell, a menu, the whole picture), and the focus then brings
    // the news. It is told no other way: a reader that speaks announcements as well
    // (Orca 48 with Qt 6.8) says the focused board's new description and the
    // announcement both, and only the focus keeps where-am-I and flat review on the
    // board as it now is.
    QAccessibleEvent changed(board_, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
    focusOn(overlay_->isVisible() ? overlay_ : board_);
}

bool BoardAccessible::eventFilter(QObject *watched, QEvent *event)
{
    // The board takes the keyboard back after a menu, a dialog or another window. The
    // toolkit tells a reader of the board only for some of these; the part in focus
    // follows, once the toolkit has done.
    if (watched == board_ && event->type() == QEvent::FocusIn)
        QMetaObject::invokeMethod(this, &BoardAccessible::tellFocus, Qt::QueuedConnection);
    return false;
}

// A cell or the whole picture: focusable for a screen reader, which follows the game
// by them, while the keyboard itself stays with the board.
class BoardAccessible::Part : public ShownWidget
{
public:
    Part(const BoardAccessible *board, QWidget *widget, QAccessible::Role role)
        : ShownWidget(widget, role), board_(board)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = ShownWidget::state();
        state.focusable = true;
        state.focused = board_->hasFocus(widget());
        return state;
    }

protected:
    const BoardAccessible *board_;
};

class BoardAccessible::Table : public ShownWidget, public QAccessibleTableInterface
{
public:
    explicit Table(const BoardAccessible *board) : ShownWidget(board->board_, QAccessible::Table), board_(board) {}

    // Focused while the board has the keyboard, whichever of its parts is in focus too.
    QAccessible::State state() const override
    {
        QAccessible::State state = ShownWidget::state();
        state.focused = board_->keyboardHere();
        return state;
    }
    QAccessibleInterface *focusChild() const override
    {
        return board_->focus_ != board_->board_ && board_->keyboardHere()
                   ? QAccessible::queryAccessibleInterface(board_->focus_)
                   : nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Description ? board_->state_ : ShownWidget::text(t);
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TableInterface ? static_cast<QAccessibleTableInterface *>(this)
                                                   : ShownWidget::interface_cast(type);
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
        // By the object: the interface asked about may be one handed on behind another.
        for (int i = 0; i < childCount(); ++i)
            if (this->child(i)->object() == child->object())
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

class BoardAccessible::Cell : public Part, public QAccessibleTableCellInterface
{
public:
    Cell(const BoardAccessible *board, PictureBox *box, int k) : Part(board, box, QAccessible::Cell), box_(box), k_(k) {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface *>(this)
                                                       : Part::interface_cast(type);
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
        return new Cell(board, static_cast<PictureBox *>(object), k);
    if (object == board->overlay_)
        return new Part(board, board->overlay_, QAccessible::Graphic);
    return nullptr;
}
