#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QString>

#include <vector>

// Our own figures and letters, drawn as thick strokes along centre lines, so the
// artwork never depends on the fonts a machine has installed.
struct StrokeGlyph
{
    double width;                               // centre-line box width
    std::vector<std::vector<QPointF>> strokes;  // polylines; a repeated first point closes one
    std::vector<QPointF> dots;                  // round dots, as the dot of an i
    std::vector<QPointF> squareEnds = {};       // stroke ends that run on by half the thickness
};

// Figures 0 to 9 on a box `width` wide and 24 tall.
StrokeGlyph figure(char digit, double width);

// The letters of the wordmark, on a box 46 tall with the x-height from 16 down.
StrokeGlyph wordmarkLetter(char letter);

// The outline of a glyph's strokes `thickness` wide, placed at `origin` and scaled.
QPainterPath strokeOutline(const StrokeGlyph &glyph, double thickness, QPointF origin, double scale = 1.0);

// A small bitmap font, seven rows tall, for the credit line: '#' marks a pixel.
const std::vector<QString> &pixelGlyph(QChar c);
