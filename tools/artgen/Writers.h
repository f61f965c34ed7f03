#pragma once

#include <QImage>
#include <QString>

// Writers for the two formats Qt cannot write the way the game needs them.

// The standard 16-colour palette.
const QList<QRgb> &standardPalette();

// A 4-bit BMP with the standard 16-colour palette; `image` is indexed 8-bit with
// values 0 to 15.
bool write4BitBmp(const QImage &image, const QString &path);

// A GIF of an indexed 8-bit image with its colour table.
bool writeGif(const QImage &image, const QString &path);
