#include "window/MenuBarStyle.h"

#include <QPainter>
#include <QStyleOption>
#include <QPixmap>

namespace {

constexpr int ItemPadding = 6; // pixels beside an item's caption, both sides together
constexpr int ChevronSize = 16;

// Two small arrow heads pointing right, as a bar's overflow button shows.
QIcon chevron()
{
    QPixmap pixmap(ChevronSize, ChevronSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1.5));
    for (const int left : {4, 8})
        painter.drawPolyline(QPolygonF({QPointF(left, 4), QPointF(left + 4, 8), QPointF(left, 12)}));
    painter.end();
    return QIcon(pixmap);
}

} // namespace

QSize MenuBarStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                     const QWidget *widget) const
{
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_MenuBarItem && !size.isEmpty())
        result.setWidth(size.width() + ItemPadding);
    return result;
}

QIcon MenuBarStyle::standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const
{
    // A menu bar asks for its overflow button's icon as it is made. The base style reads
    // it from an image file, and to learn that file's format Qt loads every image plugin
    // the machine has, tens of milliseconds of start-up. The four menus fit on the bar,
    // so the button shows only under a font too large for it, and a plain chevron does.
    if (icon == SP_ToolBarHorizontalExtensionButton)
        return chevron();
    return QProxyStyle::standardIcon(icon, option, widget);
}

int MenuBarStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                            QStyleHintReturn *returnData) const
{
    if (hint == SH_Menu_AllowActiveAndDisabled)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void MenuBarStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                               const QWidget *widget) const
{
    // Some styles highlight the bar's current menu only while menus are open, not when
    // Alt alone has given the bar the keyboard; the keyboard's menu is shown as a
    // pressed one. The mouse passing over the bar never gives it the keyboard.
    if (element == CE_MenuBarItem && widget && widget->hasFocus() && (option->state & State_Selected)) {
        if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option)) {
            QStyleOptionMenuItem pressed = *item;
            pressed.state |= State_Sunken;
            QProxyStyle::drawControl(element, &pressed, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}
