#include "art/Art.h"

#include <QFile>
#include <QImageReader>
#include <QResource>

#include <cmath>
#include <cstring>

namespace art {

namespace {

constexpr int IconSize = 32;

QString resourcePath(const QString &file) { return QStringLiteral(":/art/") + file; }

// An embedded image of a known format. Told the format and kept from guessing it,
// the reader never wakes the image plugins, which Qt would all load to recognise a file.
QImage decoded(const QString &file, const char *format)
{
    QImageReader reader(resourcePath(file), format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

// The drawing for 2x or 3x, with that pixel ratio; a null image for a missing one.
QImage sharper(const QString &name, int scale)
{
    QImage image = decoded(QStringLiteral("%1@%2x.png").arg(name).arg(scale), "png");
    image.setDevicePixelRatio(scale);
    return image;
}

// The 1x board art and icon are embedded as raw pixel rows, so start-up decodes nothing.
QImage raw(const QString &file, QSize size, QImage::Format format)
{
    const QResource resource(resourcePath(file));
    QImage image(size, format);
    const auto rowBytes = qsizetype(size.width()) * image.depth() / 8;
    if (resource.size() != rowBytes * size.height())
        return {};
    for (int y = 0; y < size.height(); ++y)
        std::memcpy(image.scanLine(y), resource.data() + y * rowBytes, std::size_t(rowBytes));
    return image;
}

} // namespace

Picture boardPicture(const QString &name)
{
    const QSize size(BoardPictureSize, BoardPictureSize);
    return Picture::fromImage(raw(name + QStringLiteral(".rgb"), size, QImage::Format_RGB888),
                              [name](int scale) { return sharper(name, scale); });
}

Picture aboutPicture(const QString &name)
{
    return Picture::fromImage(decoded(name + QStringLiteral(".bmp"), "bmp"),
                              [name](int scale) { return sharper(name, scale); });
}

QPixmap aboutPixmap(const QString &name, qreal devicePixelRatio)
{
    const QImage image = aboutPicture(name).bitmapFor(devicePixelRatio);
    if (image.devicePixelRatio() == devicePixelRatio)
        return QPixmap::fromImage(image);
    // A fractional ratio: scaled down smoothly once, here, so that it is shown pixel for pixel.
    const QSize device(int(std::lround(image.deviceIndependentSize().width() * devicePixelRatio)),
                       int(std::lround(image.deviceIndependentSize().height() * devicePixelRatio)));
    QPixmap pixmap = QPixmap::fromImage(image.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QIcon windowIcon(qreal devicePixelRatio)
{
    QIcon icon(QPixmap::fromImage(raw(QStringLiteral("icon32.argb"), QSize(IconSize, IconSize), QImage::Format_ARGB32)));
    for (int scale = 2; scale <= Picture::scaleFor(devicePixelRatio); ++scale) {
        QImage image = sharper(QStringLiteral("icon32"), scale);
        image.setDevicePixelRatio(1); // an icon's sizes are counted in device pixels
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

QPicture background()
{
    QPicture vector;
    QFile file(resourcePath(QStringLiteral("background.pic")));
    if (file.open(QIODevice::ReadOnly))
        vector.load(&file);
    return vector;
}

} // namespace art
