#pragma once

#include "pictures/Picture.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <optional>

// A borderless box with a back colour, a picture and a drawing surface that keeps
// what is painted on it. Setting the picture resets the surface to the back colour
// with the picture at its top-left corner; drawing onto the box changes the surface
// only. The surface is materialised lazily, so assigning a picture copies no pixels,
// and it has the device pixels of the screen the box is on when it is.
// A disabled box ignores the mouse but looks exactly as an enabled one.
class PictureBox : public QWidget
{
    Q_OBJECT

public:
    PictureBox(const QString &name, QWidget *parent);

    QColor backColor() const { return backColor_; }
    void setBackColor(const QColor &color);

    // Boxes that size themselves take the size of every picture set into them.
    void setAutoSize(bool on) { autoSize_ = on; }

    Picture picture() const { return picture_; }
    void setPicture(const Picture &picture);

    // Paints the source rectangle of `source` onto the surface at (x, y), unscaled.
    void paintPicture(const Picture &source, int x, int y, const QRect &sourceRect);

    // A new picture copied from the surface as it is now.
    Picture image() const;

signals:
    void pictureChanged();
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint position);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QImage renderSurface() const;
    void drawDefaultSurface(QPainter &painter) const;

    QColor backColor_;
    Picture picture_;
    std::optional<QImage> surface_; // set once something has been drawn onto the box
    bool autoSize_ = false;
};
