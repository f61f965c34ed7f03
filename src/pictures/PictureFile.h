#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

// Reads a picture file chosen by the user, the program's one outside input. Only
// formats whose structure the program checks itself reach a decoder: BMP, JPEG, GIF
// and PNG, recognised by their content, whatever image plugins the machine has. A
// file is read whole only when it is a regular file of modest size, its structure is
// checked before any decoder sees it, its size is taken from its checked header, and
// only a picture of the wanted size is ever decoded (pictures/FormatChecks.h). A
// picture is read turned as its EXIF orientation says, as picture viewers show it.
struct PictureRead
{
    enum class Status {
        Unreadable, // not a picture this program reads, or a damaged one
        WrongSize,  // a sound picture whose header gives another size
        Read,
    };
    Status status = Status::Unreadable;
    QImage image; // when read: the picture, every pixel opaque
    QSize size;   // when read or of the wrong size: the size its header gives
};

// Reads `path`. Transparent and partly transparent pixels are laid over `matte`.
PictureRead readPictureFile(const QString &path, QSize wanted, const QColor &matte);

// The same for a file's bytes already in memory.
PictureRead readPictureData(const QByteArray &data, QSize wanted, const QColor &matte);
