#pragma once

#include <QProxyStyle>

// The program's style: the platform's own, with narrower menu-bar items, so that the
// four menus fit on the bar of a 217-pixel window. A style sheet would do the same,
// far slower. Greyed menus and entries can be reached with the keyboard, so that a
// screen reader says they are unavailable; they still cannot be chosen. The menu the
// keyboard stands on is highlighted, also after Alt alone. Set it as
// the application style before the first widget exists.
class MenuBarStyle : public QProxyStyle
{
    Q_OBJECT

public:
    using QProxyStyle::QProxyStyle;

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override;
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override;
};
