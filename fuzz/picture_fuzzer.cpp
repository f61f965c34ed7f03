// libFuzzer target for the one outside input the game takes: a picture file's bytes,
// from the checks and the decoder to the sixteen pieces or a refusal.

#include "pictures/PictureFile.h"
#include "pictures/Pieces.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv); // the JPEG and GIF readers are plugins
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const PictureRead read = readPictureData(bytes, QSize(200, 200), QColor(0, 0, 255));
    if (read.status == PictureRead::Status::Read) {
        if (read.image.size() != QSize(200, 200) || read.image.hasAlphaChannel())
            std::abort();
        const auto pieces = cutIntoPieces(Picture::fromImage(read.image), QColor(0, 0, 255));
        if (!pieces || (*pieces)[15].size() != QSize(50, 50))
            std::abort();
    }
    return 0;
}
