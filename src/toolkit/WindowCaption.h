#pragma once

#include <QString>

class QWidget;

// Shows a top-level window's caption exactly as given. On X11 the toolkit writes the
// application's name into _NET_WM_NAME when a title is empty; an empty caption here
// reaches the window system empty, in WM_NAME and _NET_WM_NAME alike.
void setExactCaption(QWidget *window, const QString &caption);
