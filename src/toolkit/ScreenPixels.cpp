#include "toolkit/ScreenPixels.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <cmath>
#include <utility>

namespace {

// How a screen maps Qt's pixels onto its own: its top-left corner is the same in both,
// and the rest scales from there.
class ScreenMapping
{
public:
    explicit ScreenMapping(const QScreen *screen)
    {
        if (screen) {
            origin_ = screen->geometry().topLeft();
            ratio_ = screen->devicePixelRatio();
        }
    }

    QRect toDevice(const QRect &rect) const
    {
        const QPointF topLeft = origin_ + (QPointF(rect.topLeft()) - origin_) * ratio_;
        return QRectF(topLeft, QSizeF(rect.size()) * ratio_).toAlignedRect();
    }
    // The pixel of Qt's that the screen's pixel lies in.
    QPoint toLogical(const QPoint &point) const
    {
        const QPointF logical = origin_ + (QPointF(point) - origin_) / ratio_;
        return {int(std::floor(logical.x())), int(std::floor(logical.y()))};
    }

private:
    QPointF origin_;
    qreal ratio_ = 1;
};

// Set while another interface finds its child at a point: it takes the point in Qt's
// pixels and may hold it to the places its children give, which must then be in Qt's
// pixels too. The toolkit asks for interfaces, and asks them, on its own thread only.
bool inQtPixels = false;

// Another factory's interface, handed on in the screen's pixels. A widget's is made by
// the factory and goes with the widget, as Qt's own does. One reached through it that
// belongs to an object (a menu entry's action) is kept by Qt's cache under that object,
// where Qt's own code looks first, and goes with it too. One that belongs to no object
// (an item view's cell) is kept by the widget's, its owner, which lets it go when the
// view drops the cell it stands for, and with itself.
class Accessible final : public QAccessibleInterface,
                         public QAccessibleTextInterface,
                         public QAccessibleTableInterface,
                         public QAccessibleTableCellInterface
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    ,
                         public QAccessibleSelectionInterface
#endif
{
public:
    // `place`: the widget whose screen maps it; `owner`: the widget's own interface,
    // for one that belongs to no object.
    Accessible(QAccessibleInterface *theirs, QWidget *place, Accessible *owner = nullptr)
        : theirs_(theirs), object_(theirs->object()), theirsId_(owner ? QAccessible::uniqueId(theirs) : 0),
          place_(place), owner_(owner ? owner : this)
    {
    }
    ~Accessible() override
    {
        for (const Placeless &kept : std::as_const(placeless_))
            QAccessible::deleteAccessibleInterface(kept.ours);
    }
    Accessible(const Accessible &) = delete;
    Accessible &operator=(const Accessible &) = delete;

    // The interface that `raw` is handed on behind.
    QAccessibleInterface *wrap(QAccessibleInterface *raw) const;
    static const QAccessibleInterface *unwrapped(const QAccessibleInterface *iface)
    {
        const auto *ours = dynamic_cast<const Accessible *>(iface);
        return ours ? ours->theirs_ : iface;
    }
    static QAccessibleInterface *unwrapped(QAccessibleInterface *iface)
    {
        return const_cast<QAccessibleInterface *>(unwrapped(static_cast<const QAccessibleInterface *>(iface)));
    }

    // QAccessibleInterface
    bool isValid() const override
    {
        // One that belongs to no object checks that its view still keeps what it stands for.
        return (!theirsId_ || QAccessible::accessibleInterface(theirsId_) == theirs_) && theirs_->isValid();
    }
    // Also asked as Qt's cache lets it go, when what it stands for may be gone.
    QObject *object() const override { return object_; }
    QWindow *window() const override { return theirs_->window(); }
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        auto related = theirs_->relations(match);
        for (auto &relation : related)
            relation.first = wrap(relation.first);
        return related;
    }
    QAccessibleInterface *focusChild() const override { return wrap(theirs_->focusChild()); }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint point = inQtPixels ? QPoint(x, y) : mapping().toLogical(QPoint(x, y));
        const bool outer = std::exchange(inQtPixels, true);
        QAccessibleInterface *found = theirs_->childAt(point.x(), point.y());
        inQtPixels = outer;
        return wrap(found);
    }
    QAccessibleInterface *parent() const override { return wrap(theirs_->parent()); }
    QAccessibleInterface *child(int index) const override { return wrap(theirs_->child(index)); }
    int childCount() const override { return theirs_->childCount(); }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return theirs_->indexOfChild(unwrapped(child));
    }
    QString text(QAccessible::Text t) const override { return theirs_->text(t); }
    void setText(QAccessible::Text t, const QString &text) override { theirs_->setText(t, text); }
    QRect rect() const override { return inQtPixels ? theirs_->rect() : mapping().toDevice(theirs_->rect()); }
    QAccessible::Role role() const override { return theirs_->role(); }
    QAccessible::State state() const override { return theirs_->state(); }
    QColor foregroundColor() const override { return theirs_->foregroundColor(); }
    QColor backgroundColor() const override { return theirs_->backgroundColor(); }
    void virtual_hook(int id, void *data) override { theirs_->virtual_hook(id, data); }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        void *their = theirs_->interface_cast(type);
        if (!their)
            return nullptr;
        switch (type) {
        case QAccessible::TextInterface:
            return static_cast<QAccessibleTextInterface *>(this);
        case QAccessible::TableInterface:
            return static_cast<QAccessibleTableInterface *>(this);
        case QAccessible::TableCellInterface:
            return static_cast<QAccessibleTableCellInterface *>(this);
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
        case QAccessible::SelectionInterface:
            return static_cast<QAccessibleSelectionInterface *>(this);
#endif
        default:
            return their; // what the bridge reads of the others holds no place and no object
        }
    }

    // QAccessibleTextInterface
    void selection(int index, int *start, int *end) const override { text_()->selection(index, start, end); }
    int selectionCount() const override { return text_()->selectionCount(); }
    void addSelection(int start, int end) override { text_()->addSelection(start, end); }
    void removeSelection(int index) override { text_()->removeSelection(index); }
    void setSelection(int index, int start, int end) override { text_()->setSelection(index, start, end); }
    int cursorPosition() const override { return text_()->cursorPosition(); }
    void setCursorPosition(int position) override { text_()->setCursorPosition(position); }
    QString text(int start, int end) const override { return text_()->text(start, end); }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *start, int *end) const override
    {
        return text_()->textBeforeOffset(offset, type, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *start, int *end) const override
    {
        return text_()->textAfterOffset(offset, type, start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int *start, int *end) const override
    {
        return text_()->textAtOffset(offset, type, start, end);
    }
    int characterCount() const override { return text_()->characterCount(); }
    QRect characterRect(int offset) const override { return mapping().toDevice(text_()->characterRect(offset)); }
    int offsetAtPoint(const QPoint &point) const override { return text_()->offsetAtPoint(mapping().toLogical(point)); }
    void scrollToSubstring(int start, int end) override { text_()->scrollToSubstring(start, end); }
    QString attributes(int offset, int *start, int *end) const override { return text_()->attributes(offset, start, end); }

    // QAccessibleTableInterface
    QAccessibleInterface *caption() const override { return wrap(table_()->caption()); }
    QAccessibleInterface *summary() const override { return wrap(table_()->summary()); }
    QAccessibleInterface *cellAt(int row, int column) const override { return wrap(table_()->cellAt(row, column)); }
    int selectedCellCount() const override { return table_()->selectedCellCount(); }
    QList<QAccessibleInterface *> selectedCells() const override { return wrap(table_()->selectedCells()); }
    QString columnDescription(int column) const override { return table_()->columnDescription(column); }
    QString rowDescription(int row) const override { return table_()->rowDescription(row); }
    int selectedColumnCount() const override { return table_()->selectedColumnCount(); }
    int selectedRowCount() const override { return table_()->selectedRowCount(); }
    int columnCount() const override { return table_()->columnCount(); }
    int rowCount() const override { return table_()->rowCount(); }
    QList<int> selectedColumns() const override { return table_()->selectedColumns(); }
    QList<int> selectedRows() const override { return table_()->selectedRows(); }
    bool isColumnSelected(int column) const override { return table_()->isColumnSelected(column); }
    bool isRowSelected(int row) const override { return table_()->isRowSelected(row); }
    bool selectRow(int row) override { return table_()->selectRow(row); }
    bool selectColumn(int column) override { return table_()->selectColumn(column); }
    bool unselectRow(int row) override { return table_()->unselectRow(row); }
    bool unselectColumn(int column) override { return table_()->unselectColumn(column); }
    // Where a view drops the cells a change of its model leaves behind.
    void modelChange(QAccessibleTableModelChangeEvent *event) override
    {
        table_()->modelChange(event);
        owner_->dropGone();
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override { return cell_()->isSelected(); }
    QList<QAccessibleInterface *> columnHeaderCells() const override { return wrap(cell_()->columnHeaderCells()); }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return wrap(cell_()->rowHeaderCells()); }
    int columnIndex() const override { return cell_()->columnIndex(); }
    int rowIndex() const override { return cell_()->rowIndex(); }
    int columnExtent() const override { return cell_()->columnExtent(); }
    int rowExtent() const override { return cell_()->rowExtent(); }
    QAccessibleInterface *table() const override { return wrap(cell_()->table()); }

#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    // QAccessibleSelectionInterface
    int selectedItemCount() const override { return selection_()->selectedItemCount(); }
    QList<QAccessibleInterface *> selectedItems() const override { return wrap(selection_()->selectedItems()); }
    QAccessibleInterface *selectedItem(int index) const override { return wrap(selection_()->selectedItem(index)); }
    bool isSelected(QAccessibleInterface *item) const override { return selection_()->isSelected(unwrapped(item)); }
    bool select(QAccessibleInterface *item) override { return selection_()->select(unwrapped(item)); }
    bool unselect(QAccessibleInterface *item) override { return selection_()->unselect(unwrapped(item)); }
    bool selectAll() override { return selection_()->selectAll(); }
    bool clear() override { return selection_()->clear(); }
#endif

private:
    struct Placeless
    {
        QAccessibleInterface *theirs;
        QAccessible::Id ours;
    };

    ScreenMapping mapping() const
    {
        if (place_)
            return ScreenMapping(place_->screen());
        const QScreen *screen = QGuiApplication::screenAt(theirs_->rect().center());
        return ScreenMapping(screen ? screen : QGuiApplication::primaryScreen());
    }
    QList<QAccessibleInterface *> wrap(QList<QAccessibleInterface *> raw) const
    {
        for (QAccessibleInterface *&iface : raw)
            iface = wrap(iface);
        return raw;
    }
    QAccessibleInterface *keepPlaceless(QAccessibleInterface *raw);
    void dropGone();

    QAccessibleTextInterface *text_() const { return theirs_->textInterface(); }
    QAccessibleTableInterface *table_() const { return theirs_->tableInterface(); }
    QAccessibleTableCellInterface *cell_() const { return theirs_->tableCellInterface(); }
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    QAccessibleSelectionInterface *selection_() const { return theirs_->selectionInterface(); }
#endif

    QAccessibleInterface *theirs_;
    QObject *object_;
    QAccessible::Id theirsId_; // for one that belongs to no object: what Qt's cache knows it by
    QPointer<QWidget> place_;
    Accessible *owner_;
    QHash<QAccessible::Id, Placeless> placeless_; // by their interface's id, in a widget's own
};

QAccessibleInterface *Accessible::wrap(QAccessibleInterface *raw) const
{
    if (!raw || raw->role() == QAccessible::Application || dynamic_cast<Accessible *>(raw))
        return raw; // the application has no place
    if (QObject *object = raw->object()) {
        QAccessible::uniqueId(raw); // Qt's own is kept by Qt's cache, as when Qt hands it on
        if (auto *known = dynamic_cast<Accessible *>(QAccessible::queryAccessibleInterface(object)))
            return known;
        auto *made = new Accessible(raw, place_);
        QAccessible::registerAccessibleInterface(made);
        return made;
    }
    return owner_->keepPlaceless(raw);
}

QAccessibleInterface *Accessible::keepPlaceless(QAccessibleInterface *raw)
{
    const QAccessible::Id theirs = QAccessible::uniqueId(raw);
    const auto kept = placeless_.constFind(theirs);
    if (kept != placeless_.cend() && kept->theirs == raw)
        return QAccessible::accessibleInterface(kept->ours);
    if (kept != placeless_.cend()) // the id of one dropped since, given to another
        QAccessible::deleteAccessibleInterface(kept->ours);
    auto *made = new Accessible(raw, place_, this);
    placeless_.insert(theirs, {raw, QAccessible::registerAccessibleInterface(made)});
    return made;
}

void Accessible::dropGone()
{
    for (auto kept = placeless_.begin(); kept != placeless_.end();) {
        if (QAccessible::accessibleInterface(kept.key()) == kept->theirs) {
            ++kept;
            continue;
        }
        QAccessible::deleteAccessibleInterface(kept->ours);
        kept = placeless_.erase(kept);
    }
}

} // namespace

QAccessibleInterface *screenPixelsFactory(const QString &, QObject *object)
{
    // While the other factories are asked for the interface to hand on. The toolkit
    // asks for interfaces on its own thread only.
    static bool asking = false;
    if (asking || !object || !object->isWidgetType())
        return nullptr;
    asking = true;
    QAccessibleInterface *theirs = QAccessible::queryAccessibleInterface(object);
    asking = false;
    return theirs ? new Accessible(theirs, static_cast<QWidget *>(object)) : nullptr;
}
