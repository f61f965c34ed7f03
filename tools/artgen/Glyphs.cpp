/*
 * Turns characters into shapes in two ways. figure and wordmarkLetter describe a character as
 * centre lines in a small box with y growing downwards, and strokeOutline thickens those lines
 * into one path that can be filled. pixelGlyph stands apart and looks up finished rows of a
 * bitmap. An unknown character is no error in these lookups: it gives a glyph without strokes or
 * an empty list of rows.
 */
#include "Glyphs.h"

#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <map>

StrokeGlyph figure(char digit, double w)
{
    const double m = 12; // middle bar
    switch (digit) {
    case '0': return {w, {{{0, 0}, {w, 0}, {w, 24}, {0, 24}, {0, 0}}}, {}};
    // The foot reaches past the box on both sides: for w = 12 it runs from -2.4 to 14.4, so the 1
    // takes more room than `width` says.
    case '1': return {w, {{{w * 0.15, 5}, {w * 0.55, 0}, {w * 0.55, 24}}, {{-w * 0.2, 24}, {w * 1.2, 24}}}, {}};
    case '2': return {w, {{{0, 0}, {w, 0}, {w, m}, {0, m}, {0, 24}, {w, 24}}}, {}};
    case '3': return {w, {{{0, 0}, {w, 0}, {w, 24}, {0, 24}}, {{w * 0.25, m}, {w, m}}}, {}};
    // The 4 and the 7 end in open strokes at the top or the bottom; squared, those
    // ends reach as far as the round joins of the other figures, so all stand as tall.
    case '4': return {w, {{{0, 0}, {0, 14}, {w, 14}}, {{w, 0}, {w, 24}}}, {}, {{0, 0}, {w, 0}, {w, 24}}};
    case '5': return {w, {{{w, 0}, {0, 0}, {0, 11}, {w, 11}, {w, 24}, {0, 24}}}, {}};
    case '6': return {w, {{{w, 0}, {0, 0}, {0, 24}, {w, 24}, {w, m}, {0, m}}}, {}};
    // A square end has to be written with the same expression as the end of its stroke, since
    // strokeOutline finds it by comparing points.
    case '7': return {w, {{{0, 0}, {w, 0}, {w * 0.35, 24}}}, {}, {{w * 0.35, 24}}};
    case '8': return {w, {{{0, 0}, {w, 0}, {w, 24}, {0, 24}, {0, 0}}, {{0, m}, {w, m}}}, {}};
    case '9': return {w, {{{w, m}, {0, m}, {0, 0}, {w, 0}, {w, 24}, {0, 24}}}, {}};
    default: return {w, {}, {}};
    }
}

StrokeGlyph wordmarkLetter(char letter)
{
    const double x = 16; // top of the lower-case letters
    switch (letter) {
    case 'K': return {20, {{{0, 0}, {0, 46}}, {{20, 0}, {2, 24}, {20, 46}}}, {}};
    case 'v': return {18, {{{0, x}, {9, 46}, {18, x}}}, {}};
    case 'a': return {15, {{{1, x}, {15, x}, {15, 46}, {0, 46}, {0, 31}, {15, 31}}}, {}};
    case 'd': return {15, {{{15, 0}, {15, 46}, {0, 46}, {0, x}, {15, x}}}, {}};
    case 'r': return {10, {{{0, 46}, {0, x}, {10, x}}}, {}};
    case 'i': return {0, {{{0, x}, {0, 46}}}, {{0, 3}}};
    case 'x': return {18, {{{0, x}, {18, 46}}, {{18, x}, {0, 46}}}, {}};
    default: return {0, {}, {}};
    }
}

namespace {

// An end point moved on along its stroke by `by`, away from the point before it.
QPointF runOn(QPointF end, QPointF before, double by)
{
    const QPointF along = end - before;
    const double length = std::hypot(along.x(), along.y());
    // A step of no length has no direction, so the point stays where it is. Otherwise an end at
    // (0, 0) coming from (0, 14) moves by 2 to (0, -2).
    return length > 0 ? end + along * (by / length) : end;
}

} // namespace

QPainterPath strokeOutline(const StrokeGlyph &glyph, double thickness, QPointF origin, double scale)
{
    const auto squared = [&glyph](QPointF p) {
        return std::find(glyph.squareEnds.begin(), glyph.squareEnds.end(), p) != glyph.squareEnds.end();
    };
    QPainterPath centre;
    for (std::vector<QPointF> line : glyph.strokes) {
        // `thickness` is in output units while the points are still unscaled, so the run is
        // divided by the scale: thickness 4 at scale 0.42 gives about 4.76 units, which scale back
        // to 2. The scale must not be zero.
        const double runBy = thickness / 2 / scale;
        if (line.size() > 1 && squared(line.front()))
            line.front() = runOn(line.front(), line[1], runBy);
        if (line.size() > 1 && squared(line.back()))
            line.back() = runOn(line.back(), line[line.size() - 2], runBy);
        centre.moveTo(origin + line.front() * scale);
        for (std::size_t i = 1; i < line.size(); ++i)
            centre.lineTo(origin + line[i] * scale);
    }
    QPainterPathStroker stroker;
    stroker.setWidth(thickness);
    stroker.setJoinStyle(Qt::RoundJoin);
    // Flat caps stop exactly at the end points, so only the ends moved above reach any further.
    stroker.setCapStyle(Qt::FlatCap);
    QPainterPath outline = stroker.createStroke(centre);
    // The scale moves a dot but does not resize it: its diameter is the stroke thickness.
    for (const QPointF &dot : glyph.dots)
        outline.addEllipse(origin + dot * scale, thickness / 2, thickness / 2);
    return outline.simplified();
}

// The reference points to static data and stays valid after the call. Rows within one glyph are
// equally long, but glyphs differ: 2 for the space, 3 for I, 5 for T. Check for an empty result
// before reading a row.
const std::vector<QString> &pixelGlyph(QChar c)
{
    static const std::map<QChar, std::vector<QString>> font = {
        {QChar(' '), {"..", "..", "..", "..", "..", "..", ".."}},
        {QChar('('), {".#", "#.", "#.", "#.", "#.", "#.", ".#"}},
        {QChar(')'), {"#.", ".#", ".#", ".#", ".#", ".#", "#."}},
        {QChar('0'), {".##.", "#..#", "#..#", "#..#", "#..#", "#..#", ".##."}},
        {QChar('2'), {".##.", "#..#", "...#", "..#.", ".#..", "#...", "####"}},
        {QChar('6'), {".##.", "#...", "#...", "###.", "#..#", "#..#", ".##."}},
        {QChar('A'), {".##.", "#..#", "#..#", "####", "#..#", "#..#", "#..#"}},
        {QChar('C'), {".###", "#...", "#...", "#...", "#...", "#...", ".###"}},
        {QChar('D'), {"###.", "#..#", "#..#", "#..#", "#..#", "#..#", "###."}},
        {QChar('E'), {"####", "#...", "#...", "###.", "#...", "#...", "####"}},
        {QChar('H'), {"#..#", "#..#", "#..#", "####", "#..#", "#..#", "#..#"}},
        {QChar('I'), {"###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"}},
        {QChar('K'), {"#..#", "#..#", "#.#.", "##..", "#.#.", "#..#", "#..#"}},
        {QChar('L'), {"#...", "#...", "#...", "#...", "#...", "#...", "####"}},
        {QChar('O'), {".##.", "#..#", "#..#", "#..#", "#..#", "#..#", ".##."}},
        {QChar('P'), {"###.", "#..#", "#..#", "###.", "#...", "#...", "#..."}},
        {QChar('R'), {"###.", "#..#", "#..#", "###.", "#.#.", "#..#", "#..#"}},
        {QChar('S'), {".###", "#...", "#...", ".##.", "...#", "...#", "###."}},
        {QChar('T'), {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
        {QChar('V'), {"#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."}},
        {QChar('X'), {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    };
    static const std::vector<QString> none;
    const auto found = font.find(c);
    return found == font.end() ? none : found->second;
}
