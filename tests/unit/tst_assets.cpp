/*
 * Checks the program's drawings, sample pictures and sounds against fixed sizes, sample colours
 * and freshly generated copies. One test runs the two generator programs twice into temporary
 * folders, compares the two runs byte for byte, and then compares part of the result with what the
 * program itself reads. The other tests read Qt resources under :/art and files in the build
 * folder, so the build must have produced both beforehand. Small helpers turn raw tile bytes into
 * images and measure the figures on them, and the tests judge single pixels, extents or mean
 * differences.
 */
#include "pictures/PictureFile.h"
#include "pictures/Pieces.h"
#include "sound/Sounds.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPicture>
#include <QProcess>
#include <QTemporaryDir>
#include <QDir>
#include <QTest>

namespace {

// A file that cannot be opened gives an empty array, so callers cannot tell it from an empty file.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The .rgb files have no header, so the size has to be known here: 50 rows of 50 pixels at 3 bytes
// make 7500 bytes.
QImage tile(const QString &name)
{
    const QByteArray raw = readAll(QStringLiteral(":/art/") + name);
    QImage image(50, 50, QImage::Format_RGB888);
    // Rows are copied one by one because QImage aligns each scan line to four bytes: a row holds
    // 150 bytes of pixels but takes up 152. Data of any other length is not copied at all, which
    // keeps the reads inside the array.
    for (int y = 0; y < 50 && raw.size() == 7500; ++y)
        std::memcpy(image.scanLine(y), raw.constData() + y * 150, 150);
    return image;
}

// The slack applies to each channel separately, not to their sum, and alpha is ignored.
bool near(const QColor &a, const QColor &b, int slack)
{
    return qAbs(a.red() - b.red()) <= slack && qAbs(a.green() - b.green()) <= slack && qAbs(a.blue() - b.blue()) <= slack;
}

// The columns and the rows holding a pixel of the figures' pale blue or their
// highlight, among the columns from `from` up to `to`.
QSize figureSize(const QImage &image, int from = 0, int to = 50)
{
    // The limits start inside out, so the first matching pixel sets all four. With no match the
    // result is -50 by -50, which fails the callers' lower bounds.
    int left = 50, right = -1, top = 50, bottom = -1;
    for (int y = 0; y < 50; ++y)
        for (int x = from; x < to; ++x) {
            const QColor c = image.pixelColor(x, y);
            // The row limits matter as much as the colour: the bright corner where the ridges
            // meet, about (163, 163, 255) at (5, 5), can pass the colour test too. Only rows 10 to
            // 44 count.
            if (c.red() >= 100 && c.blue() >= 250 && y > 9 && y < 45) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    return {right - left + 1, bottom - top + 1};
}

void runGenerators(const QString &folder)
{
    // QProcess::execute waits for the program to end and returns a negative number if it crashed
    // or could not be started, so comparing with 0 covers those cases as well as a failing exit
    // code.
    QCOMPARE(QProcess::execute(QStringLiteral(KVADRIX_ARTGEN), {folder + "/art", folder + "/Puzzles"}), 0);
    QVERIFY(QDir().mkpath(folder + "/sounds"));
    QCOMPARE(QProcess::execute(QStringLiteral(KVADRIX_SOUNDGEN), {folder + "/sounds"}), 0);
}

} // namespace

class TestAssets : public QObject
{
    Q_OBJECT

private slots:
    void generatorsRepeatTheirBytesAndMatchTheProgram();
    void numberTiles();
    void blankTile();
    // Qt Test pairs this slot with sharperDrawings by its _data suffix and runs the test once for
    // each row it adds.
    void sharperDrawings_data();
    void sharperDrawings();
    void windowBackground();
    void icon();
    void logo();
    void samplePictures();
};

void TestAssets::generatorsRepeatTheirBytesAndMatchTheProgram()
{
    QTemporaryDir first, second;
    runGenerators(first.path());
    runGenerators(second.path());
    QDirIterator files(first.path(), QDir::Files, QDirIterator::Subdirectories);
    int count = 0;
    while (files.hasNext()) {
        const QString path = files.next();
        // The path below the first folder, such as art/tile07.rgb, finds the counterpart in the
        // second.
        const QString relative = QDir(first.path()).relativeFilePath(path);
        QVERIFY2(readAll(path) == readAll(second.filePath(relative)), qPrintable(relative));
        ++count;
    }
    // Without a minimum count the loop above would pass even if the generators had written
    // nothing.
    QVERIFY(count >= 30);
    // From here on the fresh files are compared with what the program reads, which shows whether
    // its built-in copies still match the generators' output.
    for (qint16 id = 61; id <= 64; ++id)
        QCOMPARE(Sounds::readEffect(id), readAll(first.filePath(QStringLiteral("sounds/%1.wav").arg(id))));
    for (const QString &name : {QStringLiteral("tile07.rgb"), QStringLiteral("blank.rgb"), QStringLiteral("background.pic"),
                                QStringLiteral("filmstrip.bmp"), QStringLiteral("logo.bmp")})
        QCOMPARE(readAll(":/art/" + name), readAll(first.filePath("art/" + name)));
}

void TestAssets::numberTiles()
{
    for (int n = 1; n <= 15; ++n) {
        // The number is padded to two digits with a zero, so 7 gives tile07.rgb.
        const QImage key = tile(QStringLiteral("tile%1.rgb").arg(n, 2, 10, QLatin1Char('0')));
        QCOMPARE(key.pixelColor(0, 25), QColor(6, 6, 166));   // rim, left
        QCOMPARE(key.pixelColor(25, 1), QColor(6, 6, 166));   // rim, top
        // The rim and the face are flat and compared exactly; the shaded edges are allowed a few
        // levels per channel.
        QVERIFY(near(key.pixelColor(5, 30), QColor(62, 62, 222), 4));   // middle of the lit ridge
        QVERIFY(near(key.pixelColor(49, 25), QColor(0, 0, 64), 2));     // outer edge of the dark band
        QVERIFY(near(key.pixelColor(41, 25), QColor(0, 0, 153), 2));    // dark band next to the face
        QVERIFY(near(key.pixelColor(5, 5), QColor(163, 163, 255), 8));  // where the ridges meet
        QCOMPARE(key.pixelColor(10, 40), QColor(10, 10, 170));          // the face
        // Both colours must occur exactly somewhere on the tile. Blended pixels along the edges of
        // a figure do not count.
        bool figure = false, highlight = false;
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 50; ++x) {
                figure |= key.pixelColor(x, y) == QColor(113, 153, 255);
                highlight |= key.pixelColor(x, y) == QColor(177, 216, 255);
            }
        QVERIFY(figure && highlight);
        // The width spans the whole number, while the heights below are taken digit by digit:
        // numbers from 10 up are split at column 25, so a short digit cannot hide beside a tall
        // one.
        const int width = figureSize(key).width();
        // Every figure stands as tall as the others, the open-ended 4 and 7 too.
        for (const auto &[from, to] : n < 10 ? std::vector<std::pair<int, int>>{{0, 50}} : std::vector<std::pair<int, int>>{{0, 25}, {25, 50}}) {
            const int height = figureSize(key, from, to).height();
            QVERIFY2(height >= 29 && height <= 31, qPrintable(QStringLiteral("%1, columns %2 on: %3").arg(n).arg(from).arg(height)));
        }
        if (n < 10)
            QVERIFY2(width >= 13 && width <= 20, qPrintable(QStringLiteral("%1: %2").arg(n).arg(width)));
        else
            QVERIFY2(width >= 26 && width <= 34, qPrintable(QStringLiteral("%1: %2").arg(n).arg(width)));
    }
}

// The two points need different colours, further apart than their slack, so a tile filled with one
// flat colour fails.
void TestAssets::blankTile()
{
    const QImage blank = tile(QStringLiteral("blank.rgb"));
    QVERIFY(near(blank.pixelColor(0, 0), QColor(11, 22, 161), 1));
    QVERIFY(near(blank.pixelColor(25, 45), QColor(3, 9, 138), 3));
}

void TestAssets::sharperDrawings_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QImage>("oneX");
    QTest::addColumn<bool>("pixelDesign"); // drawn in whole pixels, so blocks at 2x and 3x
    for (int n = 1; n <= 15; ++n) {
        const QString name = QStringLiteral("tile%1").arg(n, 2, 10, QLatin1Char('0'));
        // Tiles go through tile() because their files are bare pixels; the bitmaps and the icon in
        // the later rows carry headers that QImage can read by itself.
        QTest::newRow(qPrintable(name)) << name << tile(name + ".rgb") << false;
    }
    QTest::newRow("blank") << QStringLiteral("blank") << tile(QStringLiteral("blank.rgb")) << false;
    QTest::newRow("logo") << QStringLiteral("logo") << QImage(QStringLiteral(":/art/logo.bmp")) << false;
    QTest::newRow("icon32") << QStringLiteral("icon32") << QImage(QStringLiteral(KVADRIX_BUILD_DIR "/art/icon32.png")) << false;
    QTest::newRow("filmstrip") << QStringLiteral("filmstrip") << QImage(QStringLiteral(":/art/filmstrip.bmp")) << true;
}

// The 2x and 3x drawings are the 1x design drawn finer: scaled down, each is the 1x
// picture, yet it has detail of its own where the design has curves and slopes.
void TestAssets::sharperDrawings()
{
    QFETCH(QString, name);
    QFETCH(QImage, oneX);
    QFETCH(bool, pixelDesign);
    // Both drawings are brought to one format, because the exact comparison at the end of the loop
    // would also fail on a difference in format.
    const QImage small = oneX.convertToFormat(QImage::Format_ARGB32);
    for (int scale : {2, 3}) {
        const QImage sharper =
            QImage(QStringLiteral(":/art/%1@%2x.png").arg(name).arg(scale)).convertToFormat(QImage::Format_ARGB32);
        // A 50 by 50 tile needs drawings of 100 by 100 and 150 by 150. A drawing that did not load
        // has an empty size and stops here.
        QCOMPARE(sharper.size(), small.size() * scale);
        const QImage down = sharper.scaled(small.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        qint64 sum = 0;
        for (int y = 0; y < small.height(); ++y)
            for (int x = 0; x < small.width(); ++x) {
                const QRgb p = down.pixel(x, y), q = small.pixel(x, y);
                sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q)) + qAbs(qAlpha(p) - qAlpha(q));
            }
        // The mean is per pixel and channel, alpha included. For a 50 by 50 tile the divisor is
        // 10000, so the summed differences must stay below 30000.
        const double mean = double(sum) / (4.0 * small.width() * small.height());
        QVERIFY2(mean < 3, qPrintable(QStringLiteral("%1x: %2").arg(scale).arg(mean)));
        // The fast transformation only repeats pixels, so this is the 1x picture blown up into
        // blocks. The comparison works both ways: a pixel design must equal it, and any other
        // drawing must not.
        const QImage blocks = small.scaled(sharper.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        QCOMPARE(sharper == blocks, pixelDesign);
    }
}

void TestAssets::windowBackground()
{
    QPicture vector;
    QFile file(QStringLiteral(":/art/background.pic"));
    QVERIFY(file.open(QIODevice::ReadOnly) && vector.load(&file));
    QCOMPARE(vector.boundingRect(), QRect(0, 0, 272, 249));
    QImage image(272, 249, QImage::Format_RGB32);
    // White shows up gaps: a pixel the picture leaves unpainted keeps red and green at 255 and
    // fails the loop at the end.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawPicture(0, 0, vector);
    painter.end();
    QCOMPARE(image.pixelColor(21, 37), QColor(0, 0, 255));
    // Blue falls from 255 to 247 over 18 pixels of the same row, and reaches 38 in the bottom
    // right corner.
    QCOMPARE(image.pixelColor(21 + 18, 37), QColor(0, 0, 247));
    QCOMPARE(image.pixelColor(271, 248), QColor(0, 0, 38));
    for (int y = 0; y < 249; ++y)
        for (int x = 0; x < 272; ++x)
            QVERIFY(image.pixelColor(x, y).red() == 0 && image.pixelColor(x, y).green() == 0);
}

void TestAssets::icon()
{
    const QImage icon = QImage(QStringLiteral(KVADRIX_BUILD_DIR "/art/icon32.png"));
    QCOMPARE(icon.size(), QSize(32, 32));
    QVERIFY(icon.hasAlphaChannel());
    QCOMPARE(icon.pixelColor(0, 0).alpha(), 0);
    bool cream = false;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            cream |= icon.pixelColor(x, y) == QColor(233, 233, 190);
    QVERIFY(cream);
    for (int size : {16, 24, 48, 64, 128, 256})
        QCOMPARE(QImage(QStringLiteral(KVADRIX_BUILD_DIR "/art/icon%1.png").arg(size)).size(), QSize(size, size));
    // The scalable icon is the same design: drawn at 128 px it matches the bitmap.
    QImageReader svg(QStringLiteral(KVADRIX_BUILD_DIR "/art/icon.svg"), "svg");
    // The size is set before reading so that the drawing is rendered at 128 pixels, not rendered
    // at its own size and compared at another.
    svg.setScaledSize(QSize(128, 128));
    const QImage scalable = svg.read().convertToFormat(QImage::Format_ARGB32);
    QVERIFY2(!scalable.isNull(), qPrintable(svg.errorString()));
    const QImage bitmap = QImage(QStringLiteral(KVADRIX_BUILD_DIR "/art/icon128.png")).convertToFormat(QImage::Format_ARGB32);
    qint64 difference = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            difference += qAbs(qAlpha(scalable.pixel(x, y)) - qAlpha(bitmap.pixel(x, y))) +
                          qAbs(qRed(scalable.pixel(x, y)) - qRed(bitmap.pixel(x, y)));
    // Alpha and red are summed over 128 * 128 * 2 = 32768 values. The integer division drops the
    // fraction without changing the verdict: a sum of 196607 gives 5 and passes, 196608 gives 6
    // and fails. The message prints the exact mean.
    QVERIFY2(difference / (128 * 128 * 2) < 6, qPrintable(QString::number(difference / (128.0 * 128 * 2))));
}

void TestAssets::logo()
{
    // In RGB32 each pixel reads as opaque, so black compares equal to qRgb(0, 0, 0) whatever
    // format the file was loaded in.
    const QImage logo = QImage(QStringLiteral(":/art/logo.bmp")).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(logo.size(), QSize(189, 91));
    int lit = 0;
    for (int y = 0; y < 91; ++y)
        for (int x = 0; x < 189; ++x) {
            const bool black = logo.pixel(x, y) == qRgb(0, 0, 0);
            // Rows 64 to 90 must be entirely black; the lit pixels are counted only in the rows
            // above.
            if (y >= 64)
                QVERIFY2(black, qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
            else if (!black)
                ++lit;
        }
    QVERIFY(lit > 2000);
}

// Mean absolute difference of two pieces over all pixels and channels, 0 to 255.
double pieceDifference(const QImage &a, const QImage &b)
{
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            // The loops follow the size of the first piece, so the second must be at least as
            // large.
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
        }
    return double(sum) / (3.0 * a.width() * a.height());
}

// Every sample, as the game reads it, cuts into sixteen pieces that differ visibly
// from one another: a player who arranges it by eye arranges the tiles.
void TestAssets::samplePictures()
{
    const QDir folder(QStringLiteral(KVADRIX_BUILD_DIR "/Puzzles"));
    const QStringList samples = folder.entryList(QDir::Files);
    QVERIFY2(samples.size() >= 4, qPrintable(samples.join(' ')));
    // filter() keeps the names that contain the suffix, so at least one sample of each format has
    // to be present.
    for (const char *suffix : {".bmp", ".jpg", ".gif"})
        QVERIFY2(!samples.filter(QLatin1String(suffix)).isEmpty(), suffix);
    for (const QString &name : samples) {
        const PictureRead read = readPictureFile(folder.filePath(name), QSize(200, 200), QColor(0, 0, 255));
        QVERIFY2(read.status == PictureRead::Status::Read, qPrintable(name));
        // Starts at the largest possible difference, so the first pair can only lower it.
        double weakest = 255;
        // Starting j after i visits each pair once, 120 in all, and never compares a piece with
        // itself.
        for (int i = 0; i < 16; ++i)
            for (int j = i + 1; j < 16; ++j)
                weakest = std::min(weakest, pieceDifference(read.image.copy(pieceRect(i)), read.image.copy(pieceRect(j))));
        // Logged on success too, so the margin above the limit of 12 can be seen for each sample.
        qInfo("%s: weakest pair of pieces differs by %.1f", qPrintable(name), weakest);
        QVERIFY2(weakest >= 12, qPrintable(QStringLiteral("%1: %2").arg(name).arg(weakest)));
    }
}

QTEST_MAIN(TestAssets)
#include "tst_assets.moc"
