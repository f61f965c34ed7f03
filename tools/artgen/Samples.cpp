/*
 * Paints small square pictures entirely in code, one function per scene, each returning a finished
 * image. A scene takes a raw canvas, covers all of it with its backdrop and then paints from back
 * to front, so the order of the drawing calls decides what hides what. Pen and brush stay set on
 * the painter from one shape to the next, and the small helpers change them too. Scattered details
 * draw on one seeded sequence per scene and so repeat from run to run; the clock instead takes its
 * figures from the stroke glyphs.
 */
#include "Samples.h"

#include "Glyphs.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <random>

namespace {

// Most coordinates below are written out for a side of 200, so changing this alone would not
// rescale the scenes.
constexpr int Side = 200;

// Numbers in [0, 1) from a fixed seed; the raw generator's output is the same on
// every platform, unlike the standard distributions.
class Scatter
{
public:
    explicit Scatter(unsigned seed) : engine_(seed) {}
    // The engine yields whole numbers up to 4294967295, so dividing by one more keeps the result
    // below 1. Each call uses up one number: an extra call anywhere in a scene shifts everything
    // scattered after it.
    double next() { return double(engine_()) / 4294967296.0; }
    double between(double low, double high) { return low + (high - low) * next(); }

private:
    std::mt19937 engine_;
};

// The pixels start out uninitialised and the format has no alpha, so a scene must paint every part
// of the canvas itself.
QImage canvas() { return QImage(Side, Side, QImage::Format_RGB32); }

// The darker base goes down first and hangs lower than the three puffs, which leaves a shaded
// underside: at size 20 it reaches 14 below `at`, the puffs only 9. Afterwards the painter has no
// pen and `colour` as its brush.
void cloud(QPainter &p, QPointF at, double size, const QColor &colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour.darker(115));
    p.drawEllipse(at + QPointF(0, size * 0.25), size * 1.2, size * 0.45);
    p.setBrush(colour);
    p.drawEllipse(at + QPointF(-size * 0.55, 0), size * 0.55, size * 0.45);
    p.drawEllipse(at + QPointF(0, -size * 0.2), size * 0.7, size * 0.6);
    p.drawEllipse(at + QPointF(size * 0.6, size * 0.05), size * 0.5, size * 0.4);
}

// `at` is where the two wings meet, the lowest point of the bird; the tips lie `span` to each
// side. The pen and the empty brush stay set on the painter.
void bird(QPainter &p, QPointF at, double span)
{
    p.setPen(QPen(QColor(40, 40, 60), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath wings;
    wings.moveTo(at + QPointF(-span, -span * 0.3));
    wings.quadTo(at + QPointF(-span * 0.4, -span * 0.6), at);
    wings.quadTo(at + QPointF(span * 0.4, -span * 0.6), at + QPointF(span, -span * 0.3));
    p.drawPath(wings);
}

// The sky's colour drifts from left to right as well as from top to bottom.
QLinearGradient diagonal(const QColor &topLeft, const QColor &bottomRight, double bottom = Side)
{
    // Past its end point the gradient holds the last colour. With a bottom of 120 a point lies (x
    // + y) / 240 of the way along: the lower left corner is half way, the lower right already
    // beyond the end. Callers pass the lower edge of their sky as `bottom`.
    QLinearGradient g(0, 0, Side * 0.6, bottom);
    g.setColorAt(0, topLeft);
    g.setColorAt(1, bottomRight);
    return g;
}

} // namespace

// A cottage in a meadow: clouds, birds and the sun above; the house, its path, a
// fence, an apple tree and a pond below.
QImage cottageScene()
{
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(0, 0, Side, 120, diagonal(QColor(60, 120, 210), QColor(190, 225, 250), 120));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 215, 70));
    p.drawEllipse(QPointF(172, 28), 17, 17);
    p.setPen(QPen(QColor(255, 200, 60), 2.5, Qt::SolidLine, Qt::RoundCap));
    // Twelve rays, 30 degrees apart, starting 5 pixels outside the disc of radius 17.
    for (int ray = 0; ray < 12; ++ray) {
        const double a = ray * M_PI / 6;
        p.drawLine(QPointF(172 + 22 * std::cos(a), 28 + 22 * std::sin(a)), QPointF(172 + 29 * std::cos(a), 28 + 29 * std::sin(a)));
    }
    cloud(p, {30, 26}, 22, QColor(250, 250, 255));
    cloud(p, {105, 46}, 16, QColor(240, 244, 252));
    cloud(p, {88, 14}, 11, QColor(255, 255, 255));
    bird(p, {70, 30}, 6);
    bird(p, {128, 20}, 5);
    bird(p, {140, 62}, 4);
    // Far hills, then the meadow.
    p.setPen(Qt::NoPen);
    // The hills reach down to 130 and so also fill the gap at the left, where the sky stops at 120
    // and the meadow begins at 122.
    p.setBrush(QColor(90, 140, 120));
    QPainterPath hills;
    hills.moveTo(0, 118);
    hills.cubicTo(40, 80, 80, 95, 110, 108);
    hills.cubicTo(140, 88, 180, 84, 200, 100);
    hills.lineTo(200, 130);
    hills.lineTo(0, 130);
    p.drawPath(hills);
    QLinearGradient meadow(0, 110, 200, 200);
    meadow.setColorAt(0, QColor(120, 190, 80));
    meadow.setColorAt(1, QColor(40, 120, 40));
    p.setBrush(meadow);
    QPainterPath field;
    field.moveTo(0, 122);
    field.cubicTo(60, 110, 140, 118, 200, 112);
    field.lineTo(200, 200);
    field.lineTo(0, 200);
    p.drawPath(field);
    // The pond.
    p.setBrush(QColor(70, 130, 200));
    p.drawEllipse(QPointF(160, 178), 34, 13);
    p.setPen(QPen(QColor(180, 215, 245), 1.5));
    p.drawLine(QPointF(140, 176), QPointF(158, 176));
    p.drawLine(QPointF(162, 182), QPointF(182, 182));
    // The path from the door.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(215, 190, 130));
    QPainterPath path;
    // The path starts at 150, a little above the foot of the walls at 152, so the house painted
    // after it hides its upper end.
    path.moveTo(50, 150);
    path.cubicTo(45, 170, 80, 180, 75, 200);
    path.lineTo(105, 200);
    path.cubicTo(105, 178, 62, 168, 64, 150);
    p.drawPath(path);
    // The house.
    p.setBrush(QColor(245, 230, 200));
    p.drawRect(QRectF(18, 100, 80, 52));
    p.setBrush(QColor(190, 50, 40));
    p.drawPolygon(QPolygonF{QPointF(10, 102), QPointF(58, 66), QPointF(106, 102)});
    p.setBrush(QColor(120, 60, 50));
    // The chimney is painted over the roof and has to end inside it: the roof's edge is at 88.5
    // where x is 88, and the chimney goes down to 90.
    p.drawRect(QRectF(78, 70, 10, 20));
    p.setBrush(QColor(200, 200, 210, 160));
    p.drawEllipse(QPointF(86, 60), 6, 4);
    p.drawEllipse(QPointF(92, 50), 8, 5);
    p.drawEllipse(QPointF(100, 38), 10, 6);
    p.setBrush(QColor(110, 70, 40));
    p.drawRect(QRectF(50, 122, 16, 30));
    p.setBrush(QColor(250, 220, 60));
    p.drawEllipse(QPointF(62, 138), 1.6, 1.6);
    // The bars are drawn from the centre by 7 and 8, half the height and width of these windows,
    // so a new window size needs new offsets.
    for (const QRectF &window : {QRectF(26, 112, 16, 14), QRectF(74, 112, 16, 14)}) {
        p.setBrush(QColor(120, 180, 230));
        p.setPen(QPen(QColor(90, 60, 40), 2));
        p.drawRect(window);
        p.drawLine(window.center() - QPointF(0, 7), window.center() + QPointF(0, 7));
        p.drawLine(window.center() - QPointF(8, 0), window.center() + QPointF(8, 0));
    }
    // The fence.
    p.setPen(QPen(QColor(250, 245, 235), 3));
    p.drawLine(QPointF(0, 172), QPointF(48, 168));
    p.drawLine(QPointF(0, 184), QPointF(50, 180));
    for (int post = 4; post < 50; post += 11)
        p.drawLine(QPointF(post, 164), QPointF(post, 192));
    // The apple tree.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(110, 75, 40));
    // The trunk comes before the crown, whose middle ellipse reaches down to 107 and covers the
    // trunk's top at 96.
    p.drawRect(QRectF(146, 96, 12, 60));
    for (const auto &[x, y, r] : {std::tuple{152.0, 80.0, 30.0}, {130.0, 92.0, 18.0}, {174.0, 94.0, 18.0}, {152.0, 58.0, 20.0}}) {
        p.setBrush(QColor(40, 130, 50));
        p.drawEllipse(QPointF(x, y), r, r * 0.9);
    }
    // Apples and flowers share this sequence, so another number of apples also moves the flowers.
    Scatter scatter(7);
    p.setBrush(QColor(220, 40, 40));
    for (int apple = 0; apple < 9; ++apple)
        p.drawEllipse(QPointF(scatter.between(128, 178), scatter.between(62, 104)), 3, 3);
    // Flowers in the grass.
    const QColor petals[] = {QColor(255, 255, 255), QColor(250, 210, 40), QColor(230, 90, 160), QColor(140, 110, 230)};
    for (int flower = 0; flower < 70; ++flower) {
        const QPointF at(scatter.between(0, 200), scatter.between(130, 200));
        // Keeps flowers off the pond and the path, using boxes around them; the pond's box leaves
        // 2 to 3 pixels of margin for the petals. A skipped flower is not replaced, so fewer than
        // 70 may appear, but it still uses its two numbers and its turn in the colours.
        if (QRectF(124, 162, 72, 32).contains(at) || QRectF(44, 150, 66, 50).contains(at))
            continue;
        p.setBrush(petals[flower % 4]);
        p.drawEllipse(at, 2.2, 2.2);
    }
    return image;
}

// A harbour at evening: a lighthouse on its rock, gulls and clouds, sailing boats on
// rippled water, and the pier in front.
QImage harbourScene()
{
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(0, 0, Side, 110, diagonal(QColor(250, 170, 90), QColor(120, 80, 160), 110));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 240, 180));
    p.drawEllipse(QPointF(120, 88), 15, 15);
    cloud(p, {150, 22}, 18, QColor(255, 205, 170));
    cloud(p, {70, 40}, 13, QColor(250, 190, 160));
    cloud(p, {24, 14}, 9, QColor(255, 220, 190));
    bird(p, {104, 22}, 6);
    bird(p, {116, 34}, 4);
    bird(p, {182, 60}, 5);
    // Town on the far shore.
    Scatter scatter(11);
    // The houses stand in front of the sun: it reaches down to 103, and even the lowest roof is
    // above that, at 102 or higher. The last house starts at 192 and is cut off by the edge of the
    // picture.
    for (int x = 60; x < 200; x += 12) {
        const double h = scatter.between(8, 22);
        p.setBrush(QColor(90 + x / 4, 70, 110));
        p.drawRect(QRectF(x, 110 - h, 11, h));
        p.setBrush(QColor(255, 220, 120));
        // The lit window ends 6 below the roof, so it fits even the lowest house of 8.
        p.drawRect(QRectF(x + 3, 110 - h + 3, 3, 3));
    }
    // The sea, in bands that darken towards the viewer.
    for (int band = 0; band < 18; ++band) {
        // Eighteen bands of 5 fill exactly the 90 rows below the horizon. From band to band red
        // and green rise while blue falls: the left end goes from (30, 70, 140) to (64, 121, 89).
        const double y = 110 + band * 5;
        QLinearGradient sea(0, y, 200, y);
        sea.setColorAt(0, QColor(30 + band * 2, 70 + band * 3, 140 - band * 3));
        sea.setColorAt(1, QColor(60 + band * 3, 60 + band * 2, 120 - band * 2));
        p.setBrush(sea);
        p.drawRect(QRectF(0, y, 200, 5));
    }
    p.setPen(QPen(QColor(255, 220, 150, 170), 1.5));
    for (int ripple = 0; ripple < 40; ++ripple) {
        // The ripples carry on the town's sequence, and the rock, boats and pier painted later
        // cover those that fall beneath them.
        const double x = scatter.between(0, 200), y = scatter.between(114, 196);
        p.drawLine(QPointF(x, y), QPointF(x + scatter.between(4, 12), y));
    }
    // The lighthouse on its rock.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 60, 60));
    QPainterPath rock;
    rock.moveTo(0, 150);
    rock.cubicTo(10, 110, 40, 112, 56, 130);
    rock.cubicTo(62, 140, 60, 150, 52, 160);
    rock.lineTo(0, 165);
    p.drawPath(rock);
    for (int stripe = 0; stripe < 5; ++stripe) {
        p.setBrush(stripe % 2 ? QColor(250, 250, 250) : QColor(200, 40, 40));
        // Each stripe widens downwards, and the next starts almost where it ended: the tower is 16
        // wide at 40 and 24.4 wide at 120. Even stripes are red, so both the top and the bottom
        // one are.
        const double top = 40 + stripe * 16;
        p.drawPolygon(QPolygonF{QPointF(20 - stripe * 0.8, top), QPointF(36 + stripe * 0.8, top),
                                QPointF(37 + stripe * 0.8, top + 16), QPointF(19 - stripe * 0.8, top + 16)});
    }
    p.setBrush(QColor(60, 60, 70));
    p.drawRect(QRectF(18, 28, 20, 12));
    p.setBrush(QColor(255, 240, 150));
    p.drawRect(QRectF(22, 30, 12, 8));
    p.setBrush(QColor(255, 240, 150, 90));
    // The beam is translucent and fans out from 6 high at the lantern to 24 high at its far end.
    p.drawPolygon(QPolygonF{QPointF(34, 31), QPointF(90, 16), QPointF(90, 40), QPointF(34, 37)});
    p.setBrush(QColor(60, 60, 70));
    p.drawPolygon(QPolygonF{QPointF(16, 28), QPointF(28, 18), QPointF(40, 28)});
    // Boats.
    const auto boat = [&p](QPointF at, double size, const QColor &hull, const QColor &sail) {
        // `at` is the middle of the deck and `size` half its length; the rest is measured from
        // these two.
        p.setPen(Qt::NoPen);
        p.setBrush(hull);
        p.drawPolygon(QPolygonF{at + QPointF(-size, 0), at + QPointF(size, 0), at + QPointF(size * 0.7, size * 0.4),
                                at + QPointF(-size * 0.7, size * 0.4)});
        p.setPen(QPen(QColor(60, 40, 30), 1.5));
        p.drawLine(at, at - QPointF(0, size * 1.6));
        p.setPen(Qt::NoPen);
        p.setBrush(sail);
        // Subtracting a point with a negative x moves right, so this sail stands 1 pixel right of
        // the mast and the smaller one 1 pixel left. At size 20 the mast is 32 tall, this sail
        // peaks at 31 and the other at 26.
        p.drawPolygon(QPolygonF{at - QPointF(-1, size * 1.55), at - QPointF(-1, size * 0.1), at + QPointF(size * 0.9, -size * 0.1)});
        p.setBrush(sail.darker(130));
        p.drawPolygon(QPolygonF{at - QPointF(1, size * 1.3), at - QPointF(1, size * 0.1), at - QPointF(size * 0.6, size * 0.1)});
    };
    // Boats further down the picture are nearer and so larger: size 7 at 118, 11 at 126, 16 at 140
    // and 20 at 172.
    boat({98, 140}, 16, QColor(150, 40, 40), QColor(250, 245, 230));
    boat({160, 126}, 11, QColor(40, 80, 150), QColor(250, 200, 90));
    boat({142, 172}, 20, QColor(230, 230, 230), QColor(230, 90, 70));
    boat({70, 118}, 7, QColor(60, 120, 60), QColor(240, 240, 240));
    // The pier, its posts and a lamp.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 80, 50));
    p.drawPolygon(QPolygonF{QPointF(0, 178), QPointF(110, 186), QPointF(110, 192), QPointF(0, 192)});
    p.setBrush(QColor(90, 60, 40));
    // The posts follow the slope of the pier. Even the first, from 186.3 down to 200.3, passes the
    // lower edge of the picture, so no foot shows.
    for (int post = 6; post < 110; post += 16)
        p.drawRect(QRectF(post, 186 + post * 0.05, 5, 14));
    p.setPen(QPen(QColor(40, 40, 40), 2));
    p.drawLine(QPointF(96, 186), QPointF(96, 160));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 230, 130));
    p.drawEllipse(QPointF(96, 158), 4, 4);
    return image;
}

// A city skyline at dusk: moon and stars, towers with lit windows, a bridge and the
// river that mirrors it all.
QImage skylineScene()
{
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(0, 0, Side, 150, diagonal(QColor(20, 20, 70), QColor(240, 130, 80), 150));
    Scatter scatter(23);
    p.setPen(Qt::NoPen);
    for (int star = 0; star < 45; ++star) {
        const QPointF at(scatter.between(0, 200), scatter.between(0, 70));
        // The opacity is drawn too, from 120 to 254, so that some stars are fainter than others.
        p.setBrush(QColor(255, 255, 220, int(scatter.between(120, 255))));
        p.drawEllipse(at, 1.1, 1.1);
    }
    p.setBrush(QColor(250, 245, 210));
    p.drawEllipse(QPointF(40, 30), 14, 14);
    // A second disc, 7 to the right and 5 up, covers part of the moon and leaves a crescent at the
    // lower left.
    p.setBrush(QColor(40, 40, 95));
    p.drawEllipse(QPointF(47, 25), 12, 12);
    cloud(p, {150, 24}, 12, QColor(150, 110, 150));
    cloud(p, {110, 56}, 9, QColor(200, 120, 130));
    // Towers, each of its own height, width and colour, with lit windows.
    struct Tower
    {
        // `x` is the left edge; `height` counts upwards from the river bank at 150.
        double x, width, height;
        QColor colour;
    };
    // Each tower starts 2 pixels before the one on its left ends, so no sky shows between them,
    // and the later tower covers the overlap. The last ends at 200, the edge of the picture.
    const Tower towers[] = {
        {0, 22, 70, QColor(50, 40, 80)},     {20, 16, 100, QColor(70, 50, 90)},  {34, 26, 58, QColor(40, 50, 90)},
        {58, 14, 124, QColor(80, 60, 100)},  {70, 24, 84, QColor(55, 45, 85)},   {92, 18, 110, QColor(35, 40, 75)},
        {108, 28, 66, QColor(75, 55, 95)},   {134, 12, 136, QColor(45, 40, 85)}, {144, 24, 92, QColor(65, 50, 100)},
        {166, 16, 76, QColor(50, 45, 80)},   {180, 20, 104, QColor(70, 55, 90)},
    };
    for (const Tower &t : towers) {
        const double top = 150 - t.height;
        p.setBrush(t.colour);
        p.drawRect(QRectF(t.x, top, t.width, t.height));
        // The limits keep windows inside the tower: the last row starts above 146 and is 3.5 tall,
        // the last column starts more than 3 from the right edge and is 2.5 wide.
        for (double y = top + 5; y < 146; y += 7)
            for (double x = t.x + 3; x < t.x + t.width - 3; x += 5) {
                // A dark window uses one number and a lit one two, so any change to the towers
                // alters the windows after it and the glints on the river.
                if (scatter.next() < 0.45)
                    continue;
                p.setBrush(scatter.next() < 0.5 ? QColor(255, 220, 120) : QColor(250, 180, 90));
                p.drawRect(QRectF(x, y, 2.5, 3.5));
            }
    }
    // The spire of the tallest tower, with its light.
    p.setPen(QPen(QColor(200, 200, 220), 1.5));
    // These coordinates repeat the tower at 134, 12 wide and 136 tall: its middle is 140 and its
    // top 150 - 136 = 14. Moving that tower means moving the spire.
    p.drawLine(QPointF(140, 14), QPointF(140, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 60, 60));
    p.drawEllipse(QPointF(140, 14), 2.5, 2.5);
    // The river, the bridge and the mirrored lights.
    QLinearGradient river(0, 150, 200, 200);
    river.setColorAt(0, QColor(60, 50, 100));
    river.setColorAt(1, QColor(20, 30, 60));
    p.fillRect(QRectF(0, 150, 200, 50), river);
    p.setPen(QPen(QColor(255, 200, 110, 150), 1.2));
    // The glints are scattered at random, not worked out from the windows. They come before the
    // bridge, which therefore lies over them.
    for (int glint = 0; glint < 70; ++glint) {
        const double x = scatter.between(0, 200), y = scatter.between(154, 198);
        p.drawLine(QPointF(x, y), QPointF(x + scatter.between(2, 7), y));
    }
    p.setPen(QPen(QColor(150, 70, 50), 3));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(0, 166), QPointF(200, 160));
    QPainterPath arches;
    for (int arch = 0; arch < 4; ++arch) {
        const double left = arch * 50;
        // The deck rises 6 pixels over 200, or 0.03 per pixel, and the arches start and end on it:
        // at 50 the height is 164.5. The empty brush set above keeps their curves from being
        // filled.
        arches.moveTo(left, 166 - left * 0.03);
        arches.quadTo(left + 25, 186, left + 50, 166 - (left + 50) * 0.03);
    }
    p.setPen(QPen(QColor(130, 60, 45), 2.5));
    p.drawPath(arches);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 230, 150));
    // The lamps keep level with the deck, about 2 pixels above its line: 22 across at 0.03 per
    // pixel makes the step of 0.66.
    for (int lamp = 0; lamp < 9; ++lamp)
        p.drawEllipse(QPointF(12 + lamp * 22, 163.5 - lamp * 0.66), 1.8, 1.8);
    return image;
}

// A wall clock: a wooden case on patterned paper, a face with its figures, the hands
// at ten past ten, and a leaf in each corner.
QImage clockScene()
{
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(image.rect(), diagonal(QColor(230, 200, 160), QColor(150, 90, 80)));
    p.setPen(QPen(QColor(255, 255, 255, 50), 1));
    // The lines slant 200 to the right on their way down, so they must start as far left as -200
    // to reach the lower left corner.
    for (int line = -200; line < 200; line += 10)
        p.drawLine(QPointF(line, 0), QPointF(line + 200, 200));
    const QColor leaves[] = {QColor(60, 140, 60), QColor(200, 120, 40), QColor(120, 60, 150), QColor(40, 110, 160)};
    const QPointF corners[] = {{14, 14}, {186, 14}, {14, 186}, {186, 186}};
    for (int c = 0; c < 4; ++c) {
        // Without save and restore the shift and turn of one leaf would add to the next and to the
        // whole clock after it.
        p.save();
        p.translate(corners[c]);
        p.rotate(45 + 90 * c);
        p.setPen(Qt::NoPen);
        p.setBrush(leaves[c]);
        QPainterPath leaf;
        leaf.moveTo(0, -16);
        leaf.quadTo(10, 0, 0, 16);
        leaf.quadTo(-10, 0, 0, -16);
        p.drawPath(leaf);
        p.setPen(QPen(leaves[c].darker(150), 1.2));
        p.drawLine(QPointF(0, -14), QPointF(0, 14));
        p.restore();
    }
    const QPointF centre(100, 100);
    // Up to 0.8 of the radius the colour is even; beyond that it darkens. Since the face covers
    // the inner 76, only the darkening rim out to 90 shows.
    QRadialGradient wood(centre, 92);
    wood.setColorAt(0.8, QColor(140, 80, 40));
    wood.setColorAt(1, QColor(90, 50, 25));
    p.setPen(Qt::NoPen);
    p.setBrush(wood);
    p.drawEllipse(centre, 90, 90);
    // The light spot sits 20 up and to the left of the centre, which makes the face look lit from
    // there.
    QRadialGradient face(centre - QPointF(20, 20), 90);
    face.setColorAt(0, QColor(255, 252, 235));
    face.setColorAt(1, QColor(225, 215, 185));
    p.setBrush(face);
    p.drawEllipse(centre, 76, 76);
    for (int minute = 0; minute < 60; ++minute) {
        // Angles run clockwise from the top, hence sine for x and minus cosine for y: minute 15
        // gives a quarter turn and points right. Every fifth mark is thicker and starts further
        // in.
        const double a = minute * M_PI / 30;
        const double inner = minute % 5 ? 70 : 64;
        p.setPen(QPen(minute % 5 ? QColor(120, 110, 100) : QColor(40, 30, 30), minute % 5 ? 1 : 2.5));
        p.drawLine(centre + QPointF(inner * std::sin(a), -inner * std::cos(a)),
                   centre + QPointF(74 * std::sin(a), -74 * std::cos(a)));
    }
    // The figures 1 to 12, from the program's own stroke figures.
    p.setPen(Qt::NoPen);
    for (int hour = 1; hour <= 12; ++hour) {
        const QString digits = QString::number(hour);
        const double a = hour * M_PI / 6, scale = 0.42;
        // A figure is 12 * 0.42 = 5.04 wide with 2 between two of them, so 12 takes 12.08. The
        // advance in the loop below must match this, or the numbers sit off centre.
        const double width = digits.size() * 12 * scale + (digits.size() - 1) * 2;
        // The origin is the top left corner of the number, so half its width and half of the 24
        // tall box are taken off the point on the ring.
        QPointF origin = centre + QPointF(52 * std::sin(a), -52 * std::cos(a)) - QPointF(width / 2, 12 * scale);
        p.setBrush(hour % 3 ? QColor(60, 50, 50) : QColor(170, 40, 40));
        for (const QChar digit : digits) {
            p.drawPath(strokeOutline(figure(char(digit.unicode()), 12), 4, origin, scale));
            origin += QPointF(12 * scale + 2, 0);
        }
    }
    // `turns` is the part of a full turn from twelve o'clock; each hand also reaches 10 back past
    // the centre.
    const auto hand = [&](double turns, double length, double width, const QColor &colour) {
        const double a = turns * 2 * M_PI;
        p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(centre - QPointF(10 * std::sin(a), -10 * std::cos(a)), centre + QPointF(length * std::sin(a), -length * std::cos(a)));
    };
    // The hour hand moves on with the minutes: (10 + 1/6) / 12 is about 0.847 of a turn, or 305
    // degrees. The 60.0 matters, as whole-number division would give 0.
    hand((10 + 10 / 60.0) / 12, 38, 5, QColor(30, 30, 40));
    hand(10 / 60.0, 56, 3.5, QColor(30, 30, 40));
    hand(37 / 60.0, 62, 1.2, QColor(190, 30, 30));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(190, 150, 60));
    // The hub comes last to cover the crossing of the hands.
    p.drawEllipse(centre, 5, 5);
    return image;
}
