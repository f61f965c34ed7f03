/*
 * Shows a picture over a back colour until something is painted on, then a stored surface instead.
 * paintPicture starts that surface from the current look and later calls add to it. setPicture
 * drops it, so colour and picture show again.
 */
#include "toolkit/PictureBox.h"

#include <QMouseEvent>
#include <QPainter>

PictureBox::PictureBox(const QString &name, QWidget *parent) : QWidget(parent)
{
    setObjectName(name);
    // Qt then skips erasing the background, so paintEvent has to cover the box itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureBox::setBackColor(const QColor &color)
{
    backColor_ = color;
    update();
}

void PictureBox::setPicture(const Picture &picture)
{
    picture_ = picture;
    surface_.reset();
    if (autoSize_ && picture.hasImage())
        resize(picture.size());
    update();
    emit pictureChanged();
}

void PictureBox::paintPicture(const Picture &source, int x, int y, const QRect &sourceRect)
{
    if (!surface_)
        surface_ = renderSurface();
    QPainter painter(&*surface_);
    source.drawPart(painter, x, y, sourceRect);
    update(QRect(QPoint(x, y), sourceRect.size()));
}

Picture PictureBox::image() const
{
    // The deep copy keeps later painting out of the returned picture; without a surface, one is
    // rendered but not kept.
    return Picture::fromImage(surface_ ? surface_->copy() : renderSurface());
}

QImage PictureBox::renderSurface() const
{
    // As sharp as the screen the box is on, so that what is painted onto it keeps the
    // detail of the pictures' sharper drawings.
    const int scale = Picture::scaleFor(devicePixelRatioF());
    QImage surface(size() * scale, QImage::Format_RGB32);
    // Set before the painter opens, so drawing stays in widget units: at scale 2, a 100 by 50 box
    // fills 200 by 100 pixels.
    surface.setDevicePixelRatio(scale);
    QPainter painter(&surface);
    drawDefaultSurface(painter);
    return surface;
}

void PictureBox::drawDefaultSurface(QPainter &painter) const
{
    painter.fillRect(QRect(QPoint(0, 0), size()), backColor_);
    picture_.drawAt(painter, 0, 0);
}

void PictureBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (surface_)
        drawScaledImage(painter, QRectF(QPointF(0, 0), surface_->deviceIndependentSize()), *surface_, surface_->rect());
    else
        drawDefaultSurface(painter);
}

void PictureBox::mousePressEvent(QMouseEvent *event)
{
    // Without a call to the base handler the press stays accepted and does not reach the parent.
    emit mouseDown(event->button(), event->modifiers(), event->position().toPoint());
}
