#pragma once

#include <QProxyStyle>

// The application's style with narrower menu-bar items, so that the four menus fit
// on the bar of a 217-pixel window. A style sheet would do the same, far slower.
class MenuBarStyle : public QProxyStyle
{
    Q_OBJECT

public:
    using QProxyStyle::QProxyStyle;

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override;
};
