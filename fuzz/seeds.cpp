// Writes the crafted seeds of the picture fuzzer into a folder: bombs of each kind the
// reader bounds, small enough for the fuzzer to mutate, pictures turned by EXIF, a
// frame hidden behind a restart marker, and run-length bitmaps and LZW data written
// whole, which the fuzzer cuts short.

#include "CraftedPictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

namespace {

QByteArray encoded(const char *format)
{
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv); // the JPEG writer is a plugin
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const std::pair<const char *, QByteArray> seeds[] = {
        {"lzw-bomb.gif", crafted::gifLzwBomb(8 * 1024)},
        {"idat-bomb.png", crafted::pngIdatBomb(2048)},
        {"small-idat.png", crafted::pngWithSmallIdat(encoded("PNG"), 64)},
        {"turned.png", crafted::pngWithOrientation(encoded("PNG"), 6)},
        {"turned.jpg", crafted::jpegWithOrientation(encoded("JPEG"), 8)},
        {"hidden-frame.jpg", crafted::jpegHiding(encoded("JPEG"), 0xd0, crafted::jpegSegment(encoded("JPEG"), 0xc0))},
        {"rle4.bmp", crafted::rleBmp(4, 16, crafted::rleRows(QByteArray("\xc8\x12", 2)))},
        {"rle8.bmp", crafted::rleBmp(8, 16, crafted::rleRows(QByteArray("\x64\x03\0\x64", 4) + QByteArray(100, '\x02')))},
        {"early-end.gif", crafted::gifEndingEarly(200, 200, 40000)},
    };
    for (const auto &[name, bytes] : seeds) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
    }
    return 0;
}
