// Makes all of the game's built-in pictures. The output depends on nothing but this
// code, so running it again gives the same bytes.
//   artgen ART_FOLDER PUZZLES_FOLDER

#include "about/Credits.h"
#include "Glyphs.h"
#include "Samples.h"
#include "Writers.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPicture>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

namespace {

constexpr int Tile = 50;
constexpr int SharperScales[] = {2, 3};

QColor mix(const QColor &a, const QColor &b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// An outline drawn as layers, bottom first, each moved by its offset and filled with
// its colour: shadow, highlight and face make it stand out of the surface.
struct Layer
{
    QPointF offset;
    QColor colour;
};

void drawRaised(QPainter &painter, const QPainterPath &outline, std::initializer_list<Layer> layers)
{
    painter.setPen(Qt::NoPen);
    for (const Layer &layer : layers) {
        painter.setBrush(layer.colour);
        painter.drawPath(outline.translated(layer.offset));
    }
}

// --- Number tiles -----------------------------------------------------------

// Every board picture is a 50 x 50 design drawn at 1, 2 or 3 device pixels a unit.
// The design is sampled at each device pixel's centre, in 1x pixel-centre units:
// (0, 0) is the middle of the top-left pixel at 1x. Every band of the key ends half
// way between two 1x pixel centres, so at 1x each pixel is what it always was, and
// at 2x and 3x the bands keep their widths exactly and only the curves get finer.
QPointF designPoint(int x, int y, int scale)
{
    return {(x + 0.5) / scale - 0.5, (y + 0.5) / scale - 0.5};
}

// The raised key: a rim and a lit ridge along the top and left, a dark band along
// the bottom and right, a flat face in the middle.
QColor keyPixel(QPointF at)
{
    const QColor rim(6, 6, 166), ridge(62, 62, 222), face(10, 10, 170);
    const QColor shadeInner(0, 0, 153), shadeOuter(0, 0, 64), glow(163, 163, 255);
    const double x = at.x(), y = at.y();
    const double toRight = Tile - 1 - x, toBottom = Tile - 1 - y;
    const double lit = std::min(x, y), dark = std::min(toRight, toBottom);
    // Where a lit and a dark edge meet, the diagonal decides which one shows.
    const bool pastDiagonal = x + y > Tile - 1.5;
    const bool darkSide = dark < 8.5 && (dark < lit || (toRight < 8.5 && pastDiagonal && toRight < y + 0.5) ||
                                         (toBottom < 8.5 && pastDiagonal && toBottom < x + 0.5));
    if (darkSide)
        return mix(shadeOuter, shadeInner, dark / 8.0);
    if (lit < 1.5)
        return rim;
    if (lit < 8.5) {
        const double t = (lit - 2 + 0.5) / 7.0;
        QColor c = mix(face, ridge, std::sin(M_PI * t));
        const double corner = std::hypot(x - 5.0, y - 5.0);
        return mix(c, glow, (1.0 - corner / 9.0) * std::sin(M_PI * t) * 1.2);
    }
    return face;
}

// A board picture of the design `pixel` at `scale` device pixels a unit.
QImage sampled(QColor (*pixel)(QPointF), int scale, QImage::Format format)
{
    QImage tile(Tile * scale, Tile * scale, format);
    for (int y = 0; y < tile.height(); ++y)
        for (int x = 0; x < tile.width(); ++x)
            tile.setPixelColor(x, y, pixel(designPoint(x, y, scale)));
    return tile;
}

QImage numberTile(int number, int scale)
{
    QImage tile = sampled(keyPixel, scale, QImage::Format_RGB32);
    const QString figures = QString::number(number);
    const bool two = figures.size() == 2;
    const double width = two ? 8 : 10, thickness = two ? 5 : 6, gap = two ? 2 : 0;
    const double total = figures.size() * (width + thickness) + (figures.size() - 1) * gap;
    QPainterPath outline;
    double left = (Tile - total) / 2 + thickness / 2;
    for (QChar c : figures) {
        outline.addPath(strokeOutline(figure(char(c.unicode()), width), thickness, QPointF(left, 13)));
        left += width + thickness + gap;
    }
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    drawRaised(painter, outline, {{{1, 1}, QColor(30, 50, 150)}, {{-1, -1}, QColor(177, 216, 255)}, {{0, 0}, QColor(113, 153, 255)}});
    painter.end();
    return tile.convertToFormat(QImage::Format_RGB888);
}

QColor blankPixel(QPointF at)
{
    return mix(QColor(11, 22, 161), QColor(3, 9, 138), (at.x() + 2.0 * at.y()) / (2.0 * Tile));
}

QImage blankTile(int scale) { return sampled(blankPixel, scale, QImage::Format_RGB888); }

// --- Window background and icon ---------------------------------------------

// 29 filled shapes: the far corner's navy, then discs from the outermost band in
// to the bright centre, 12 pixels apart around (21, 37).
QPicture background()
{
    const QSize size(272, 249);
    QPicture picture;
    picture.setBoundingRect(QRect(QPoint(0, 0), size));
    QPainter painter(&picture);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 38));
    painter.drawRect(QRect(QPoint(0, 0), size));
    std::vector<int> blues = {38, 43, 55};
    for (int blue = 63; blue <= 255; blue += 8)
        blues.push_back(blue);
    const QPointF centre(21, 37);
    for (std::size_t band = 0; band < blues.size(); ++band) {
        const double radius = 12.0 * double(blues.size() - band);
        painter.setBrush(QColor(0, 0, blues[band]));
        painter.drawEllipse(centre, radius, radius);
    }
    painter.end();
    return picture;
}

// The icon's design on a 32-unit square: the figures 15, cream with a dark edge.
QPainterPath iconOutline()
{
    QPainterPath outline = strokeOutline(figure('1', 6), 6, QPointF(5, 4), 1.0);
    outline.addPath(strokeOutline(figure('5', 9), 6, QPointF(17, 4), 1.0));
    return outline;
}
const QColor IconFill(233, 233, 190);
const QColor IconEdge(40, 32, 16);

QImage icon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 32.0, size / 32.0);
    painter.setPen(QPen(IconEdge, 1.0));
    painter.setBrush(IconFill);
    painter.drawPath(iconOutline());
    return image;
}

// The same design as a scalable picture, the outline written out as SVG path data.
QByteArray iconSvg()
{
    const QPainterPath outline = iconOutline();
    QByteArray d;
    const auto point = [&d](const QPainterPath::Element &e) { d += QByteArray::number(e.x, 'f', 3) + ' ' + QByteArray::number(e.y, 'f', 3); };
    for (int i = 0; i < outline.elementCount(); ++i) {
        const QPainterPath::Element e = outline.elementAt(i);
        if (e.isMoveTo()) {
            d += 'M';
        } else if (e.isLineTo()) {
            d += 'L';
        } else if (e.isCurveTo()) {
            d += 'C';
            point(e);
            d += ' ';
            point(outline.elementAt(++i));
            d += ' ';
            point(outline.elementAt(++i));
            continue;
        }
        point(e);
    }
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" viewBox=\"0 0 32 32\">\n"
                      "  <path fill=\"") + IconFill.name().toLatin1() + "\" stroke=\"" + IconEdge.name().toLatin1() +
           "\" stroke-width=\"1\" fill-rule=\"" + (outline.fillRule() == Qt::WindingFill ? "nonzero" : "evenodd") +
           "\" d=\"" + d + "\"/>\n</svg>\n";
}

// --- About box --------------------------------------------------------------

QImage logo(int scale)
{
    QImage image(189 * scale, 91 * scale, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainterPath word;
    // Strokes, bevel and shadow together span rows 13 to 63 and columns 8 to 180.
    constexpr double Scale = 40.0 / 46.0;
    double left = 12;
    for (char letter : QByteArray("Kvadrix")) {
        const StrokeGlyph glyph = wordmarkLetter(letter);
        word.addPath(strokeOutline(glyph, 8, QPointF(left, 17), Scale));
        left += glyph.width * Scale + 13;
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    drawRaised(painter, word,
               {{{3, 2}, QColor(96, 96, 96)}, {{1, 1}, QColor(40, 20, 120)}, {{-1, -1}, QColor(190, 180, 255)},
                {{0, 0}, QColor(112, 88, 232)}});
    // A small trademark sign above the end of the word: lines one unit thick, from
    // pixel centre to pixel centre.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(190, 180, 255), 1, Qt::SolidLine, Qt::SquareCap));
    for (const QLineF &line : {QLineF(170, 4, 174, 4), QLineF(172, 4, 172, 9), QLineF(176, 4, 176, 9), QLineF(176, 4, 178, 7),
                               QLineF(178, 7, 180, 4), QLineF(180, 4, 180, 9)})
        painter.drawLine(line.translated(0.5, 0.5));
    painter.end();
    return image.convertToFormat(QImage::Format_RGB888);
}

// A pixel of a bitmap design, `scale` device pixels square.
void fillUnit(QImage &image, QPoint unit, int scale, uchar colour)
{
    for (int y = 0; y < scale; ++y)
        for (int x = 0; x < scale; ++x)
            image.setPixel(unit.x() * scale + x, unit.y() * scale + y, colour);
}

// 38 frames of the credit line; the bright run grows in from the left, moves one
// character a frame and shrinks into the right edge, so frame k lights characters
// max(0, k - 7) up to k - 1 and frame 37 only the last of the 31.
QImage filmStrip(int scale)
{
    const QString line = QStringLiteral(KVADRIX_CREDIT_LINE);
    constexpr uchar Black = 0, Navy = 4, Blue = 12;
    constexpr int Width = 178, Height = 11, Frames = 38, Run = 7;
    QImage strip(Width * scale, Height * Frames * scale, QImage::Format_Indexed8);
    strip.setColorTable(standardPalette());
    strip.fill(Black);
    for (int frame = 0; frame < Frames; ++frame) {
        const int first = std::max(0, frame - Run), last = std::min<int>(frame, int(line.size()));
        int x = 1;
        for (int i = 0; i < line.size(); ++i) {
            const auto &rows = pixelGlyph(line[i]);
            const uchar colour = (frame > 0 && i >= first && i < last) ? Blue : Navy;
            for (int row = 0; row < int(rows.size()); ++row)
                for (int col = 0; col < rows[row].size(); ++col)
                    if (rows[row][col] == QLatin1Char('#'))
                        fillUnit(strip, QPoint(x + col, frame * Height + 2 + row), scale, colour);
            x += int(rows.empty() ? 0 : rows[0].size()) + 2;
        }
    }
    return strip;
}

// Raw pixel rows, as the game embeds its board art: nothing to decode at start-up.
bool saveRaw(const QImage &image, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (int y = 0; y < image.height(); ++y) {
        const auto bytes = qsizetype(image.width()) * image.depth() / 8;
        if (file.write(reinterpret_cast<const char *>(image.constScanLine(y)), bytes) != bytes)
            return false;
    }
    return true;
}

bool save(const QImage &image, const QString &path, const char *format, int quality = -1)
{
    if (image.save(path, format, quality))
        return true;
    std::fprintf(stderr, "artgen: cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: artgen ART_FOLDER PUZZLES_FOLDER\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A build machine may have no runtime folder, and Qt would say so at every build.
    QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QGuiApplication app(argc, argv);
    const QString art = QString::fromLocal8Bit(argv[1]), puzzles = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(art);
    QDir().mkpath(puzzles);

    // The board, the icon and the About box come at 1x, read at every start, and at
    // 2x and 3x, read only on a screen that needs them.
    const auto sharper = [&art](const QString &name, int scale) {
        return art + QStringLiteral("/%1@%2x.png").arg(name).arg(scale);
    };
    bool ok = true;
    for (int n = 1; n <= 15; ++n) {
        const QString name = QStringLiteral("tile%1").arg(n, 2, 10, QLatin1Char('0'));
        ok &= saveRaw(numberTile(n, 1), art + QStringLiteral("/%1.rgb").arg(name));
        for (int scale : SharperScales)
            ok &= save(numberTile(n, scale), sharper(name, scale), "PNG");
    }
    ok &= saveRaw(blankTile(1), art + QStringLiteral("/blank.rgb"));
    ok &= saveRaw(icon(32), art + QStringLiteral("/icon32.argb"));
    ok &= save(logo(1), art + QStringLiteral("/logo.bmp"), "BMP");
    ok &= write4BitBmp(filmStrip(1), art + QStringLiteral("/filmstrip.bmp"));
    for (int scale : SharperScales) {
        ok &= save(blankTile(scale), sharper(QStringLiteral("blank"), scale), "PNG");
        ok &= save(icon(32 * scale), sharper(QStringLiteral("icon32"), scale), "PNG");
        ok &= save(logo(scale), sharper(QStringLiteral("logo"), scale), "PNG");
        ok &= save(filmStrip(scale), sharper(QStringLiteral("filmstrip"), scale), "PNG");
    }
    // A recorded drawing, so it is as sharp as the screen it is replayed on.
    ok &= background().save(art + QStringLiteral("/background.pic"));
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        ok &= save(icon(size), art + QStringLiteral("/icon%1.png").arg(size), "PNG");
    QFile svg(art + QStringLiteral("/icon.svg"));
    ok &= svg.open(QIODevice::WriteOnly | QIODevice::Truncate) && svg.write(iconSvg()) > 0;
    ok &= save(cottageScene(), puzzles + QStringLiteral("/cottage.bmp"), "BMP");
    ok &= save(harbourScene(), puzzles + QStringLiteral("/harbour.jpg"), "JPEG", 92);
    ok &= save(skylineScene(), puzzles + QStringLiteral("/skyline.jpg"), "JPEG", 92);
    ok &= writeGif(clockScene().convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::PreferDither),
                   puzzles + QStringLiteral("/clock.gif"));
    return ok ? 0 : 1;
}
