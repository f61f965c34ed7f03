#pragma once

#include <QImage>
#include <QPicture>
#include <QSize>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QPainter;

// An immutable image shared by reference. Copying a Picture copies the reference;
// two Pictures are equal only when they refer to the same object, never by content.
// A default-constructed Picture is "none"; Picture::empty() makes an empty picture
// object of its own, which draws nothing and has no size.
//
// Sizes and positions are in device-independent pixels. A bitmap may come with
// sharper drawings of itself for screens of two and three device pixels a pixel;
// they belong to the same object, are made the first time such a screen draws it,
// and are drawn in its place there.
class Picture
{
public:
    // The sharper drawing of a bitmap for 2 or 3 device pixels a pixel, with that
    // device pixel ratio; a null image where there is none.
    using Sharper = std::function<QImage(int scale)>;
    static constexpr int MaxScale = 3;

    Picture() = default;

    static Picture empty();
    // A bitmap of `image.devicePixelRatio()` device pixels a pixel.
    static Picture fromImage(const QImage &image, Sharper sharper = {});
    static Picture fromVector(const QPicture &vector);

    // The drawing a device of this pixel ratio needs: the next larger of 1, 2 and 3,
    // which a fractional ratio scales down smoothly.
    static int scaleFor(qreal devicePixelRatio);

    bool hasImage() const;
    QSize size() const;

    // The bitmap behind the picture as it was made, or a null image for vector and
    // empty pictures.
    QImage bitmap() const;
    // The bitmap drawn on a device of this pixel ratio.
    QImage bitmapFor(qreal devicePixelRatio) const;

    // Draws the picture unscaled with its top-left corner at (x, y).
    void drawAt(QPainter &painter, int x, int y) const;

    // Draws the source rectangle of the picture at (dx, dy), unscaled, as an opaque copy.
    void drawPart(QPainter &painter, int dx, int dy, const QRect &source) const;

    friend bool operator==(const Picture &a, const Picture &b) { return a.content_ == b.content_; }

private:
    struct Empty {};
    struct Bitmap
    {
        QImage image;
        Sharper sharper;
        mutable std::array<std::optional<QImage>, MaxScale - 1> drawn; // at 2x and 3x, once asked for
    };
    using Content = std::variant<Empty, Bitmap, QPicture>;

    explicit Picture(std::shared_ptr<const Content> content) : content_(std::move(content)) {}
    const Bitmap *bitmapContent() const;

    std::shared_ptr<const Content> content_;
};

// Draws `image` (device pixels `source`) into the rectangle `target`, smoothly
// wherever its pixel ratio is not the device's.
void drawScaledImage(QPainter &painter, const QRectF &target, const QImage &image, const QRectF &source);
