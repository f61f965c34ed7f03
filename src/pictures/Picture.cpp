/*
 * Holds each picture as one shared, constant variant of nothing, a bitmap or a recorded vector
 * drawing, and paints it. Both drawing methods test the content pointer first, then take bitmaps
 * through bitmapFor, which picks the drawing for the painter's device and keeps it for later
 * calls. Because that store sits in the shared content, copies of a picture reuse it.
 */
#include "pictures/Picture.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

Picture Picture::empty() { return Picture(std::make_shared<const Content>(Empty{})); }

Picture Picture::fromImage(const QImage &image, Sharper sharper)
{
    return Picture(std::make_shared<const Content>(Bitmap{image, std::move(sharper), {}}));
}

Picture Picture::fromVector(const QPicture &vector)
{
    return Picture(std::make_shared<const Content>(vector));
}

int Picture::scaleFor(qreal devicePixelRatio)
{
    // A hair's tolerance, so that a ratio of 2 computed as 2.0000001 still takes 2x.
    return std::clamp(int(std::ceil(devicePixelRatio - 1e-6)), 1, MaxScale);
}

const Picture::Bitmap *Picture::bitmapContent() const
{
    return content_ ? std::get_if<Bitmap>(content_.get()) : nullptr;
}

bool Picture::hasImage() const
{
    return content_ && !std::holds_alternative<Empty>(*content_);
}

QSize Picture::size() const
{
    if (const Bitmap *bitmap = bitmapContent())
        return bitmap->image.deviceIndependentSize().toSize();
    if (const auto *vector = content_ ? std::get_if<QPicture>(content_.get()) : nullptr)
        return vector->boundingRect().size();
    return {};
}

QImage Picture::bitmap() const
{
    const Bitmap *bitmap = bitmapContent();
    return bitmap ? bitmap->image : QImage();
}

QImage Picture::bitmapFor(qreal devicePixelRatio) const
{
    const Bitmap *bitmap = bitmapContent();
    if (!bitmap)
        return {};
    const int scale = scaleFor(devicePixelRatio);
    // A device ratio of 1.5 gives scale 2, so a bitmap of ratio 1 goes on to its 2x drawing, while
    // one already at 2 is returned as it is.
    if (!bitmap->sharper || scale <= bitmap->image.devicePixelRatio())
        return bitmap->image;
    // Scale 2 uses slot 0 and scale 3 slot 1.
    std::optional<QImage> &drawn = bitmap->drawn[std::size_t(scale - 2)];
    if (!drawn) {
        const QImage sharper = bitmap->sharper(scale);
        // Equal logical sizes keep size() true at every scale: a 20 x 10 bitmap of ratio 1 needs
        // 40 x 20 pixels at ratio 2. The fallback is stored too, so a failed drawing is not asked
        // for again.
        const bool fits = sharper.deviceIndependentSize() == bitmap->image.deviceIndependentSize();
        drawn = fits ? sharper : bitmap->image; // a drawing that does not fit is never shown
    }
    return *drawn;
}

void drawScaledImage(QPainter &painter, const QRectF &target, const QImage &image, const QRectF &source)
{
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::SmoothPixmapTransform,
                          smooth || image.devicePixelRatio() != painter.device()->devicePixelRatioF());
    painter.drawImage(target, image, source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

void Picture::drawAt(QPainter &painter, int x, int y) const
{
    if (!content_)
        return;
    if (bitmapContent()) {
        const QImage image = bitmapFor(painter.device()->devicePixelRatioF());
        drawScaledImage(painter, QRectF(QPointF(x, y), image.deviceIndependentSize()), image, image.rect());
    } else if (const auto *vector = std::get_if<QPicture>(content_.get())) {
        // The recording's bounds need not start at its origin: with a left edge of 5 and x of 20,
        // it is played at 15.
        painter.drawPicture(x - vector->boundingRect().left(), y - vector->boundingRect().top(), *vector);
    }
}

void Picture::drawPart(QPainter &painter, int dx, int dy, const QRect &source) const
{
    if (!content_)
        return;
    painter.save();
    painter.setClipRect(QRect(QPoint(dx, dy), source.size()), Qt::IntersectClip);
    if (bitmapContent()) {
        const QImage image = bitmapFor(painter.device()->devicePixelRatioF());
        const qreal ratio = image.devicePixelRatio();
        // Source mode replaces what is underneath, alpha included; restore() undoes it along with
        // the clip.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        drawScaledImage(painter, QRectF(QPoint(dx, dy), source.size()), image,
                        QRectF(QPointF(source.topLeft()) * ratio, QSizeF(source.size()) * ratio));
    } else {
        // The whole picture is shifted and the clip cuts out the part: source left 10 and dx 50
        // put it at 40.
        drawAt(painter, dx - source.left(), dy - source.top());
    }
    painter.restore();
}
