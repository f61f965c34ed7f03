#include "window/MenuBarStyle.h"

namespace {
constexpr int ItemPadding = 6; // pixels beside an item's caption, both sides together
}

QSize MenuBarStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                     const QWidget *widget) const
{
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_MenuBarItem && !size.isEmpty())
        result.setWidth(size.width() + ItemPadding);
    return result;
}
