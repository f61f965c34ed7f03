/*
 * Keeps a bitmap, a vector recording or an empty marker in one shared, constant object and draws
 * it through a QPainter. Readers check for a null pointer before the kind held, so none and empty
 * alike have no size and draw nothing. drawPart clips, then hands recordings to drawAt.
 */
#include "toolkit/Picture.h"

#include <QPainter>

Picture Picture::empty() { return Picture(std::make_shared<const Content>(Empty{})); }

Picture Picture::fromImage(const QImage &image)
{
    return Picture(std::make_shared<const Content>(image));
}

Picture Picture::fromVector(const QPicture &vector)
{
    return Picture(std::make_shared<const Content>(vector));
}

bool Picture::hasImage() const
{
    return content_ && !std::holds_alternative<Empty>(*content_);
}

QSize Picture::size() const
{
    if (!content_)
        return {};
    if (const auto *image = std::get_if<QImage>(content_.get()))
        return image->size();
    if (const auto *vector = std::get_if<QPicture>(content_.get()))
        return vector->boundingRect().size();
    return {};
}

QImage Picture::bitmap() const
{
    if (const auto *image = content_ ? std::get_if<QImage>(content_.get()) : nullptr)
        return *image;
    return {};
}

void Picture::drawAt(QPainter &painter, int x, int y) const
{
    if (!content_)
        return;
    // A recording need not start at its own origin: with a bounding left of 10, x = 50 replays it
    // from 40.
    if (const auto *image = std::get_if<QImage>(content_.get()))
        painter.drawImage(x, y, *image);
    else if (const auto *vector = std::get_if<QPicture>(content_.get()))
        painter.drawPicture(x - vector->boundingRect().left(), y - vector->boundingRect().top(), *vector);
}

void Picture::drawPart(QPainter &painter, int dx, int dy, const QRect &source) const
{
    if (!content_)
        return;
    painter.save();
    painter.setClipRect(QRect(QPoint(dx, dy), source.size()), Qt::IntersectClip);
    if (const auto *image = std::get_if<QImage>(content_.get())) {
        // Replaces the target's pixels, transparent ones included, instead of blending.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(dx, dy), *image, source);
    } else {
        // The clip trims the full replay: dx 100 with source left 30 starts it at 70.
        drawAt(painter, dx - source.left(), dy - source.top());
    }
    painter.restore();
}
