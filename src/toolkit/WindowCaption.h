#pragma once

#include <QString>

class QWidget;

// Shows a top-level window's caption exactly as given. Where a title is empty, the
// toolkit puts the application's name in its place: on X11 an empty caption here
// reaches the window system empty, in WM_NAME and _NET_WM_NAME alike; elsewhere, as on
// Wayland, where a title cannot be empty, the window shows titleShownFor(caption).
// On X11 the caption goes to the window system alone, and windowTitle() is left as
// it was.
void setExactCaption(QWidget *window, const QString &caption);

// The caption itself, or for an empty one a title that shows nothing: a zero-width space.
QString titleShownFor(const QString &caption);
