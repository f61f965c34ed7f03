#pragma once

#include <QImage>
#include <QPicture>
#include <QSize>

#include <memory>
#include <variant>

class QPainter;

// An immutable image shared by reference. Copying a Picture copies the reference;
// two Pictures are equal only when they refer to the same object, never by content.
// A default-constructed Picture is "none"; Picture::empty() makes an empty picture
// object of its own, which draws nothing and has no size.
class Picture
{
public:
    Picture() = default;

    static Picture empty();
    static Picture fromImage(const QImage &image);
    static Picture fromVector(const QPicture &vector);

    bool hasImage() const;
    QSize size() const;

    // The bitmap behind the picture, or a null image for vector and empty pictures.
    QImage bitmap() const;

    // Draws the picture unscaled with its top-left corner at (x, y).
    void drawAt(QPainter &painter, int x, int y) const;

    // Draws the source rectangle of the picture at (dx, dy), unscaled, as an opaque copy.
    void drawPart(QPainter &painter, int dx, int dy, const QRect &source) const;

    friend bool operator==(const Picture &a, const Picture &b) { return a.content_ == b.content_; }

private:
    struct Empty {};
    using Content = std::variant<Empty, QImage, QPicture>;

    explicit Picture(std::shared_ptr<const Content> content) : content_(std::move(content)) {}

    std::shared_ptr<const Content> content_;
};
