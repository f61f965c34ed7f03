#pragma once

#include <QByteArray>
#include <QRgba64>
#include <QSize>

#include <optional>

// The structural checks that stand between a picture file and Qt's decoders. Each
// format's check walks the file's own structure, takes the picture's size from its
// header and, only when that is the wanted size, builds the bytes a decoder may see:
// the parts the pixels need, within bounds that follow from the size, so that no
// file can make a decoder expand, keep or decode more than a picture of that size.
struct CheckedPicture
{
    const char *decoder = nullptr; // the name of Qt's decoder for the format
    QSize size;                    // as shown: turned when the orientation says so
    int orientation = 1;           // the EXIF orientation, 1 (as stored) to 8
    QByteArray forDecoder;         // empty unless `size` is the wanted size
    // A 16-bit PNG's transparent colour, which its decoder is not shown: pixels of
    // exactly these samples (grey ones in red, green and blue alike) are transparent.
    std::optional<QRgba64> colourKey;
};

// Nothing when the data is no picture of a format the program reads, or a damaged or
// hostile one.
std::optional<CheckedPicture> checkPictureData(const QByteArray &data, QSize wanted);

// The EXIF orientation that a TIFF structure's first directory holds, 1 without one.
int exifOrientation(QByteArrayView tiff);
