#include "GameFixture.h"

#include "pictures/PictureFile.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QTimer>
#include <QtEndian>

#include <sys/stat.h>

namespace {

// Every pixel of the test picture differs from its neighbours, so a misplaced
// piece shows.
QImage testPicture(int width = 200, int height = 200, int shade = 0)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * 7 + y * 13 + shade) % 256));
    return image;
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

quint32 crc32(QByteArrayView bytes)
{
    quint32 crc = 0xffffffffu;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray pngChunk(const char *type, const QByteArray &body, quint32 claimedLength)
{
    QByteArray chunk(4, '\0');
    qToBigEndian(claimedLength, chunk.data());
    const QByteArray typed = QByteArray(type) + body;
    chunk += typed;
    QByteArray crc(4, '\0');
    qToBigEndian(crc32(typed), crc.data());
    return chunk + crc;
}

QByteArray pngHeader(quint32 width, quint32 height)
{
    QByteArray ihdr(13, '\0');
    qToBigEndian(width, ihdr.data());
    qToBigEndian(height, ihdr.data() + 4);
    ihdr[8] = 8; // bit depth
    ihdr[9] = 2; // true colour
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr, 13);
}

// The GIF sample the build makes (one 200 x 200 frame, a global table of 256
// colours), and where its image block begins, after the header and the table.
QByteArray sampleGif()
{
    QFile sample(QStringLiteral(KVADRIX_BUILD_DIR "/Puzzles/mosaic.gif"));
    return sample.open(QIODevice::ReadOnly) ? sample.readAll() : QByteArray();
}

qsizetype imageBlock(const QByteArray &gif) { return gif.indexOf(',', 13 + 768); }

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Everything that a refused or cancelled Open must leave as it was.
struct Snapshot
{
    std::vector<Picture> holders;
    Picture background;
    Picture overlay;
    board::Layout board{};
    QString flags;
    int layoutIndex = 0;

    explicit Snapshot(const GameFixture &g)
        : background(g.form->backgroundPicture()), overlay(g.form->image35()->picture()), board(g.boardState()),
          layoutIndex(g.form->layoutIndex())
    {
        for (int n = 17; n <= 33; ++n)
            holders.push_back(g.form->holder(n)->picture());
        for (int k = 1; k <= 16; ++k)
            flags += g.form->cell(k)->isEnabled() ? '1' : '0';
        for (const char *name : {"fil", "rfr", "ng", "sup", "bgs", "hlp"})
            flags += g.enabled(name) ? '1' : '0';
    }

    bool operator==(const Snapshot &o) const
    {
        return holders == o.holders && background == o.background && overlay == o.overlay && board == o.board &&
               flags == o.flags && layoutIndex == o.layoutIndex;
    }
};

// A game whose Open dialog answers with `file` and whose warnings are recorded.
struct PictureGame : GameFixture
{
    std::optional<QString> answer;
    QStringList warnings;
    QString filter;
    int dialogFlags = 0;

    PictureGame()
    {
        form->commonDialog().setChooser([this](const OpenFileDialog &dialog) {
            filter = dialog.Filter;
            dialogFlags = dialog.Flags;
            return answer;
        });
        form->setMessageBox([this](const QString &title, const QString &text) { warnings << title + "|" + text; });
    }

    void open(const std::optional<QString> &file)
    {
        answer = file;
        choose("fil", "op");
    }

    void choose(const char *menu, const char *entry)
    {
        QVERIFY(enabled(menu) && enabled(entry));
        action(entry)->trigger();
    }
};

QImage piece(const Picture &picture) { return picture.bitmap().convertToFormat(QImage::Format_RGB32); }

} // namespace

class TestPictures : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(folder.isValid()); }
    void dialogFilterInQtForm();
    void openCutsThePicture();
    void solvedBoardCompletesThePicture();
    void openOpenCloseRestoresTheBuiltInArt();
    void wrongSizeIsRefused_data();
    void wrongSizeIsRefused();
    void cancelChangesNothing();
    void hostileFiles_data();
    void hostileFiles();
    void acceptedFiles_data();
    void acceptedFiles();

private:
    QTemporaryDir folder;
};

void TestPictures::dialogFilterInQtForm()
{
    OpenFileDialog dialog;
    dialog.Filter = QStringLiteral("Images - 200x200 pixels (*.bmp,*.jpg,*.gif)|*.bmp;*.jpg;*.gif;*.jpe;*.jpeg");
    QCOMPARE(dialog.qtNameFilters(),
             QStringList{"Images - 200x200 pixels (*.bmp,*.jpg,*.gif) (*.bmp *.jpg *.gif *.jpe *.jpeg)"});
    dialog.Filter = QStringLiteral("Pictures|*.png|All files|*");
    QCOMPARE(dialog.qtNameFilters(), (QStringList{"Pictures (*.png)", "All files (*)"}));
}

void TestPictures::openCutsThePicture()
{
    PictureGame g;
    const QImage picture = testPicture();
    const QString file = folder.filePath(QStringLiteral("picture.bmp"));
    picture.save(file);
    const int before = g.form->layoutIndex();
    const int step = g.form->marqueeStep();
    g.open(file);

    QCOMPARE(g.filter, QStringLiteral("Images - 200x200 pixels (*.bmp,*.jpg,*.gif)|*.bmp;*.jpg;*.gif;*.jpe;*.jpeg"));
    QCOMPARE(g.dialogFlags, 4096);
    QVERIFY(g.warnings.isEmpty());
    for (int i = 0; i < 16; ++i) {
        const Picture held = g.form->holder(18 + i)->picture();
        QCOMPARE(piece(held), picture.copy(50 * (i % 4), 50 * (i / 4), 50, 50));
        for (int j = 17; j < 18 + i; ++j)
            QVERIFY(!(g.form->holder(j)->picture() == held));
    }
    QVERIFY(!g.form->backgroundPicture().hasImage());
    QVERIFY(!g.form->holder(17)->picture().hasImage());
    const QImage client = g.form->centralWidget()->grab().toImage();
    QCOMPARE(client.pixelColor(2, 2), QColor(0, 0, 128));
    QCOMPARE(client.pixelColor(212, 212), QColor(0, 0, 128));
    const QImage blank = g.form->cell(g.blankCell())->grab().toImage();
    QCOMPARE(blank.pixelColor(0, 0), QColor(0, 0, 128));
    QCOMPARE(blank.pixelColor(49, 49), QColor(0, 0, 128));

    QVERIFY(g.enabled("rfr"));
    QCOMPARE(g.form->layoutIndex(), board::nextLayoutIndex(before));
    QCOMPARE(g.boardState(), board::NormalLayouts[std::size_t(g.form->layoutIndex())]);
    QCOMPARE(g.player->started(), QStringList{"play 62"});
    QCOMPARE(g.form->restartMark(), 5);
    QVERIFY(g.form->findChild<QTimer *>(QStringLiteral("Timer1"))->isActive());
    QVERIFY(g.form->marqueeStep() - step <= 1);

    g.choose("hlp", "hlp2");
    QVERIFY(g.form->image35()->isVisible());
    QCOMPARE(g.form->image35()->image().bitmap(), picture);
}

void TestPictures::solvedBoardCompletesThePicture()
{
    PictureGame g;
    const QImage picture = testPicture(200, 200, 5);
    const QString file = folder.filePath(QStringLiteral("whole.jpg"));
    writeFile(file, encoded(picture, "PNG")); // content decides, not the name
    g.open(file);
    g.form->deal(OneMoveFromSolved);
    g.click(16);
    QVERIFY(!g.form->cell(1)->isEnabled());
    const QImage board = g.form->centralWidget()->grab(QRect(8, 8, 200, 200)).toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(board, picture);
}

void TestPictures::openOpenCloseRestoresTheBuiltInArt()
{
    PictureGame g;
    std::vector<QImage> tiles;
    for (int n = 17; n <= 32; ++n)
        tiles.push_back(piece(g.form->holder(n)->picture()));
    const auto saved = g.form->defaultPics();
    const QImage startClient = g.form->centralWidget()->grab().toImage();
    const int start = g.form->layoutIndex();

    testPicture(200, 200, 1).save(folder.filePath(QStringLiteral("a.bmp")));
    testPicture(200, 200, 2).save(folder.filePath(QStringLiteral("b.png")));
    g.open(folder.filePath(QStringLiteral("a.bmp")));
    g.open(folder.filePath(QStringLiteral("b.png")));
    QVERIFY(g.enabled("rfr"));
    g.choose("fil", "rfr");

    QVERIFY(!g.enabled("rfr"));
    QCOMPARE(g.form->restoreMark(), 0);
    QVERIFY(g.form->holder(17)->picture() == saved[2]);
    QVERIFY(g.form->backgroundPicture() == saved[1]);
    for (int n = 18; n <= 32; ++n)
        QCOMPARE(piece(g.form->holder(n)->picture()), tiles[std::size_t(n - 17)]);
    QCOMPARE(piece(g.form->holder(33)->picture()), tiles[0]); // the final piece is the blank again
    QCOMPARE(piece(g.form->image35()->picture()), saved[0].bitmap().convertToFormat(QImage::Format_RGB32));
    QCOMPARE(g.form->layoutIndex(), (start + 3) % 50);
    QCOMPARE(g.player->started(), (QStringList{"play 62", "play 62", "play 62"}));

    // Dealt again from the restored holders, the board shows what a fresh start would.
    g.form->deal(board::NormalLayouts[std::size_t(start)]);
    QCOMPARE(g.form->centralWidget()->grab().toImage(), startClient);
}

void TestPictures::wrongSizeIsRefused_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("200 x 199") << QSize(200, 199) << QByteArray("BMP");
    QTest::newRow("199 x 200") << QSize(199, 200) << QByteArray("JPEG");
    QTest::newRow("201 x 201") << QSize(201, 201) << QByteArray("PNG");
    QTest::newRow("1 x 1") << QSize(1, 1) << QByteArray("BMP");
    QTest::newRow("640 x 480") << QSize(640, 480) << QByteArray("JPEG");
}

void TestPictures::wrongSizeIsRefused()
{
    QFETCH(QSize, size);
    QFETCH(QByteArray, format);
    PictureGame g;
    const QString file = folder.filePath(QStringLiteral("wrong"));
    writeFile(file, encoded(testPicture(size.width(), size.height()), format.constData()));
    const Snapshot before(g);
    g.open(file);
    QCOMPARE(g.warnings, QStringList{"Warning!!!|Image size must be: 200 x 200 pixels.  \r\nIMAGE NOT LOADED!"});
    QVERIFY(Snapshot(g) == before);
    QVERIFY(!g.form->image34()->picture().hasImage());
    QVERIFY(g.player->log.isEmpty());
}

void TestPictures::cancelChangesNothing()
{
    PictureGame g;
    testPicture().save(folder.filePath(QStringLiteral("first.bmp")));
    g.open(folder.filePath(QStringLiteral("first.bmp")));
    g.player->log.clear();
    const Snapshot before(g);
    g.open(std::nullopt);
    QVERIFY(Snapshot(g) == before);
    QVERIFY(g.enabled("rfr"));
    QVERIFY(g.warnings.isEmpty() && g.player->log.isEmpty());
}

void TestPictures::hostileFiles_data()
{
    QTest::addColumn<QString>("kind");
    const QStringList kinds = {"truncated png", "truncated jpeg", "truncated bmp", "truncated gif", "corrupt png",
                               "text named .jpg", "empty file", "directory", "fifo", "device", "missing file",
                               "png claiming 100000 x 100000", "bmp claiming 60000 x 60000", "bmp whose row size overflows",
                               "gif claiming 65535 x 65535", "png text chunk claiming 2 GB"};
    for (const QString &kind : kinds)
        QTest::newRow(qPrintable(kind)) << kind;
}

void TestPictures::hostileFiles()
{
    QFETCH(QString, kind);
    const QImage picture = testPicture();
    const QString file = folder.filePath(QStringLiteral("hostile-") + QString(kind).replace(' ', '-'));
    const auto truncated = [&](const char *format) {
        const QByteArray whole = encoded(picture, format);
        writeFile(file, whole.left(whole.size() * 3 / 5));
    };
    QString chosen = file;
    if (kind == "truncated png") truncated("PNG");
    else if (kind == "truncated jpeg") truncated("JPEG");
    else if (kind == "truncated bmp") truncated("BMP");
    else if (kind == "truncated gif") {
        const QByteArray gif = sampleGif();
        QVERIFY(!gif.isEmpty());
        writeFile(file, gif.left(gif.size() * 3 / 5));
    } else if (kind == "corrupt png") {
        QByteArray png = encoded(picture, "PNG");
        for (qsizetype i = png.indexOf("IDAT") + 20; i < png.size() - 30; i += 7)
            png[i] = char(png[i] ^ 0x5a);
        writeFile(file, png);
    } else if (kind == "text named .jpg") {
        chosen = file + ".jpg";
        writeFile(chosen, "This is not a picture at all.\n");
    } else if (kind == "empty file") writeFile(file, {});
    else if (kind == "directory") QVERIFY(QDir().mkpath(file));
    else if (kind == "fifo") QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    else if (kind == "device") chosen = QStringLiteral("/dev/zero");
    else if (kind == "missing file") chosen = file + "-not-there.bmp";
    else if (kind == "png claiming 100000 x 100000")
        writeFile(file, pngHeader(100000, 100000) + pngChunk("IDAT", QByteArray(8, 'x'), 8) + pngChunk("IEND", {}, 0));
    else if (kind == "bmp claiming 60000 x 60000") {
        QByteArray bmp = encoded(testPicture(4, 4), "BMP");
        qToLittleEndian(qint32(60000), bmp.data() + 18);
        qToLittleEndian(qint32(60000), bmp.data() + 22);
        writeFile(file, bmp);
    } else if (kind == "bmp whose row size overflows") {
        QByteArray bmp = encoded(testPicture(4, 4), "BMP");
        qToLittleEndian(qint32(0x7fffffff), bmp.data() + 18);
        qToLittleEndian(qint32(-0x7fffffff), bmp.data() + 22);
        qToLittleEndian(quint16(0xffff), bmp.data() + 28);
        writeFile(file, bmp);
    } else if (kind == "gif claiming 65535 x 65535") {
        QByteArray gif = sampleGif();
        QVERIFY(!gif.isEmpty());
        const qsizetype image = imageBlock(gif);
        for (qsizetype at : {qsizetype(6), qsizetype(8), image + 5, image + 7})
            qToLittleEndian(quint16(65535), gif.data() + at);
        writeFile(file, gif);
    } else if (kind == "png text chunk claiming 2 GB") {
        const QByteArray png = pngHeader(200, 200) + pngChunk("tEXt", QByteArray("Comment\0", 8) + QByteArray(60, 'a'), 0x7ffffff0u);
        QCOMPARE(png.size(), 113);
        writeFile(file, png);
    }

    PictureGame g;
    testPicture(200, 200, 9).save(folder.filePath(QStringLiteral("good.bmp")));
    g.open(folder.filePath(QStringLiteral("good.bmp"))); // a picture in use, with Close enabled
    g.player->log.clear();
    const Snapshot before(g);
    g.open(chosen);
    QVERIFY(Snapshot(g) == before);
    QVERIFY(g.warnings.isEmpty());
    QVERIFY(g.player->log.isEmpty());
    QVERIFY(!QApplication::overrideCursor());
}

void TestPictures::acceptedFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("spaces") << "with some spaces.bmp" << QByteArray("BMP");
    QTest::newRow("quotes") << "quote's \"here\".jpg" << QByteArray("PNG");
    QTest::newRow("leading dash") << "-rf.gif" << QByteArray("BMP");
    QTest::newRow("non-ASCII") << QString::fromUtf8("Żółw ünïcødé.jpeg") << QByteArray("JPEG");
    QTest::newRow("animated gif") << "animated.gif" << QByteArray("GIF");
}

void TestPictures::acceptedFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    const QString file = folder.filePath(name);
    QImage expected = testPicture(200, 200, 3);
    if (format == "GIF") {
        const QByteArray gif = sampleGif();
        QVERIFY(!gif.isEmpty());
        expected = QImage::fromData(gif).convertToFormat(QImage::Format_RGB32);
        // The image block once more, as a second frame, before the trailer.
        const qsizetype image = imageBlock(gif);
        writeFile(file, gif.left(gif.size() - 1) + gif.mid(image, gif.size() - 1 - image) + ";");
    } else {
        writeFile(file, encoded(expected, format.constData()));
        expected = loadPictureFile(file).value_or(QImage());
    }
    PictureGame g;
    g.open(file);
    QVERIFY(g.warnings.isEmpty());
    QVERIFY(g.enabled("rfr"));
    QCOMPARE(piece(g.form->holder(18)->picture()), expected.copy(0, 0, 50, 50));
    QCOMPARE(piece(g.form->holder(33)->picture()), expected.copy(150, 150, 50, 50));
}

QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
