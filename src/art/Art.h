#pragma once

#include "pictures/Picture.h"

#include <QIcon>
#include <QPicture>
#include <QPixmap>
#include <QString>

// The program's built-in pictures. Each bitmap is embedded as drawn for one device
// pixel a pixel, read at start-up, and as drawn for two and three, read only when a
// screen of that pixel ratio first shows it.
namespace art {

// The side, in pixels, of a board picture as artgen draws it.
inline constexpr int BoardPictureSize = 50;

// A board picture, BoardPictureSize square: "blank", or "tile01" to "tile15".
Picture boardPicture(const QString &name);

// A picture of the About box: "logo" or "filmstrip".
Picture aboutPicture(const QString &name);

// The same, as a pixmap of exactly the device pixels a screen of this ratio shows.
QPixmap aboutPixmap(const QString &name, qreal devicePixelRatio);

// The window's icon, with the sizes a screen of this pixel ratio needs.
QIcon windowIcon(qreal devicePixelRatio);

// The window's background, a recorded drawing: as sharp as the screen it is drawn on.
QPicture background();

} // namespace art
