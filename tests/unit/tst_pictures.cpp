/*
 * Opens pictures, good and bad, and checks what reaches the decoder, what is read and what the
 * game then shows. The tests work at three depths: checkPictureData() gives the bytes meant for a
 * decoder, readPictureData() and readPictureFile() give the finished image, and PictureGame goes
 * through the Open menu with a scripted dialog. Files are built in memory, from Qt's encoders or
 * byte by byte, and written to one folder shared by the run. Refused and cancelled files are
 * judged by taking a Snapshot of the game before and after and comparing the two.
 */
#include "GameFixture.h"
#include "CraftedPictures.h"

#include "board/Marquee.h"
#include "pictures/FormatChecks.h"
#include "pictures/PictureFile.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>
#include <QImageReader>
#include <QTimer>
#include <QtEndian>

#include <sys/stat.h>

#include <iterator>

namespace {

// Every pixel of the test picture differs from its neighbours, so a misplaced
// piece shows.
QImage testPicture(int width = 200, int height = 200, int shade = 0)
{
    // RGB32 has no alpha, so the result compares exactly with what the reader returns. Pixel (3,
    // 2) with shade 0 is red 3, green 2, blue 3 * 7 + 2 * 13 = 47; another shade changes only
    // blue, which is enough to tell two pictures apart.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * 7 + y * 13 + shade) % 256));
    return image;
}

// It has the size the game wants, so a refusal cannot be put down to a wrong size.
constexpr char RedSvg[] = "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='200'>"
                          "<rect width='200' height='200' fill='red'/></svg>";

// What an .svgz file holds: the data in gzip's wrapping.
QByteArray gzipped(const QByteArray &data)
{
    // Zeroed allocator fields make zlib use its own allocation functions.
    z_stream z{};
    // The window bits are 15 for the largest window, and 16 more to ask for gzip's header and
    // trailer instead of zlib's.
    deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // deflateBound() gives the worst case for this stream, so one deflate() call with Z_FINISH can
    // write the whole output; the buffer is cut to the bytes really written afterwards.
    QByteArray out(qsizetype(deflateBound(&z, uLong(data.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// The result of save() is not checked: with no writer for the format the array stays empty, so a
// caller that depends on an image plugin has to check for it separately.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray pngHeader(quint32 width, quint32 height)
{
    // IHDR is 13 bytes: width and height as big-endian 32-bit numbers, then five single bytes. The
    // last three, for compression, filter and interlace, stay 0, the ordinary values.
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
    // A sample that cannot be opened comes back as an empty array, not as a test failure.
    QFile sample(QStringLiteral(KVADRIX_BUILD_DIR "/Puzzles/clock.gif"));
    return sample.open(QIODevice::ReadOnly) ? sample.readAll() : QByteArray();
}

// The search for the comma that starts an image block begins after the 13 bytes of header and the
// 256 * 3 = 768 bytes of colour table, because a colour in the table may contain the same byte.
qsizetype imageBlock(const QByteArray &gif) { return gif.indexOf(',', 13 + 768); }

// A 200 x 200 GIF of two colours, blue and yellow, with yellow marked transparent.
// The codes are three bits wide, a clear code before every two pixels so that the
// width never grows.
QByteArray transparentGif()
{
    // Colour 0 is blue and colour 1 yellow, and all the pixels are colour 1. A reader that ignored
    // the transparency would therefore show yellow, which the holders' blue cannot be mistaken
    // for.
    QByteArray gif("GIF89a", 6);
    gif += QByteArray("\xc8\x00\xc8\x00\x81\x00\x00", 7); // 200 x 200, a global table of 4 colours
    gif += QByteArray("\x00\x00\xff\xff\xff\x00\x00\x00\x00\x00\x00\x00", 12);
    gif += QByteArray("\x21\xf9\x04\x01\x00\x00\x01\x00", 8); // colour 1 is transparent
    // The image block: at 0, 0, 200 x 200, without a table of its own, followed by the LZW minimum
    // code size of 2.
    gif += QByteArray("\x2c\x00\x00\x00\x00\xc8\x00\xc8\x00\x00\x02", 11);
    crafted::LzwWriter lzw(2);
    // Two pixels a round make 20,000 rounds for the 40,000 pixels, each of three codes of three
    // bits.
    for (int pixel = 0; pixel < 200 * 200; pixel += 2) {
        lzw.put(lzw.clear());
        lzw.put(1);
        lzw.put(1);
    }
    lzw.put(lzw.end());
    // GIF carries its codes in sub-blocks of at most 255 bytes, and the semicolon is the file's
    // trailer.
    return gif + crafted::gifSubBlocks(lzw.finish()) + ';';
}

// A failing QVERIFY returns only from this helper: the test is marked as failed but goes on
// running. Truncating matters because rows of a table write the same name again. The destructor
// closes the file, so the bytes are on disk when the call returns.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Everything that a refused or cancelled Open must leave as it was.
struct Snapshot
{
    // Holders 17 to 33 in order, so index 0 is holder 17.
    std::vector<Picture> holders;
    Picture background;
    Picture overlay;
    board::Layout board{};
    // One '1' or '0' for each thing that can be enabled: 16 characters for the cells, then 6 for
    // the menus and entries.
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

    // A field added to the snapshot has to be compared here too, or a change in it would go
    // unseen.
    bool operator==(const Snapshot &o) const
    {
        return holders == o.holders && background == o.background && overlay == o.overlay && board == o.board &&
               flags == o.flags && layoutIndex == o.layoutIndex;
    }
};

// A game whose Open dialog answers with `file` and whose warnings are recorded.
struct PictureGame : GameFixture
{
    // No value stands for a cancelled dialog. It is read when the dialog is asked for, so it must
    // be set before the menu entry is triggered.
    std::optional<QString> answer;
    QStringList warnings;
    QString filter;

    // Both callbacks replace windows that would wait for a player. They hold `this`, so a
    // PictureGame must stay where it was built and not be copied or moved.
    PictureGame()
    {
        form->commonDialog().setChooser([this](const QString &offered) {
            filter = offered;
            return answer;
        });
        form->setMessageBox([this](const QString &title, const QString &text) { warnings << title + "|" + text; });
    }

    void open(const std::optional<QString> &file)
    {
        answer = file;
        choose("fil", "op");
    }

    // The menu and the entry must both be enabled before the entry is triggered, so a test cannot
    // take a path that a player could not. As in writeFile(), a failed check leaves only this
    // helper.
    void choose(const char *menu, const char *entry)
    {
        QVERIFY(enabled(menu) && enabled(entry));
        trigger(entry);
    }
};

// QImage's comparison takes the format into account, so both sides are brought to RGB32 before
// they are compared.
QImage piece(const Picture &picture) { return picture.bitmap().convertToFormat(QImage::Format_RGB32); }

} // namespace

// Each test makes a game of its own, but files stay in the shared folder from one test to the
// next, so a test must write what it opens and not count on the folder being empty.
class TestPictures : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(folder.isValid()); }
    void dialogFilterInQtForm();
    void dialogColumnsReadWhole();
    void openCutsThePicture();
    void solvedBoardCompletesThePicture();
    void openOpenCloseRestoresTheBuiltInArt();
    void wrongSizeIsRefused_data();
    void wrongSizeIsRefused();
    void cancelChangesNothing();
    void hostileFiles_data();
    void hostileFiles();
    void bombsStripped_data();
    void bombsStripped();
    void transparencyShowsTheHoldersBlue_data();
    void transparencyShowsTheHoldersBlue();
    void sixteenBitKeysShowThePicture_data();
    void sixteenBitKeysShowThePicture();
    void largestFileOpens();
    void acceptedFiles_data();
    void acceptedFiles();
    void unusualValidFilesOpen_data();
    void unusualValidFilesOpen();
    void decoderSeesOnlyWhatPixelsNeed();
    void turnedAsExifSays_data();
    void turnedAsExifSays();

private:
    QTemporaryDir folder;
};

// The input alternates descriptions and patterns, split at the bars. A pair becomes one Qt filter
// with its patterns in brackets, the semicolons turned into spaces; brackets and commas already in
// the description stay, so the first result has two bracketed parts.
void TestPictures::dialogFilterInQtForm()
{
    QCOMPARE(OpenFileDialog::qtNameFilters(QStringLiteral(
                 "Images - 200x200 pixels (*.bmp,*.jpg,*.gif)|*.bmp;*.jpg;*.gif;*.jpe;*.jpeg")),
             QStringList{"Images - 200x200 pixels (*.bmp,*.jpg,*.gif) (*.bmp *.jpg *.gif *.jpe *.jpeg)"});
    QCOMPARE(OpenFileDialog::qtNameFilters(QStringLiteral("Pictures|*.png|All files|*")),
             (QStringList{"Pictures (*.png)", "All files (*)"}));
}

// The real Open dialog, on the sample folder: only an existing file can be chosen, and
// every column is as wide as its contents.
// Only a real window system lays the dialog out as a player sees it.
void TestPictures::dialogColumnsReadWhole()
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        QSKIP("run on an X server by e2e_dialog");
    // The working directory belongs to the whole process and decides which folder the dialog
    // shows, so it is kept to be put back.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(QStringLiteral(KVADRIX_BUILD_DIR "/Puzzles")));
    GameFixture g;
    QStringList cut;
    int rows = 0;
    bool mustExist = false;
    // Triggering "op" below does not return until the dialog closes. The timer is set first so
    // that this code runs inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QTreeView *view = dialog ? dialog->findChild<QTreeView *>(QStringLiteral("treeView")) : nullptr;
        if (dialog)
            mustExist = dialog->fileMode() == QFileDialog::ExistingFile;
        // Section widths mean something only once the dialog is laid out on screen.
        if (view && QTest::qWaitForWindowExposed(dialog)) {
            const auto root = [view] { return view->rootIndex(); };
            // The folder is read in the background; the four samples, then their details.
            QTRY_VERIFY_WITH_TIMEOUT(view->model()->rowCount(root()) >= 4, 60000);
            QTRY_VERIFY_WITH_TIMEOUT(!view->model()->index(0, 1, root()).data().toString().isEmpty(), 60000);
            rows = view->model()->rowCount(root());
            // The width needed is that of the widest row. A column narrower than this is listed by
            // its heading, so a failure names the columns that cut their text.
            for (int column = 0; column < 4; ++column) {
                int needed = 0;
                for (int row = 0; row < rows; ++row)
                    needed = std::max(needed, view->sizeHintForIndex(view->model()->index(row, column, root())).width());
                if (needed > view->header()->sectionSize(column))
                    cut << view->model()->headerData(column, Qt::Horizontal).toString();
            }
        }
        // Without this the dialog would stay open and the trigger below would never return.
        if (dialog)
            dialog->reject();
    });
    g.trigger("op");
    // Put back before the checks, because a failing one returns from the test at once.
    QDir::setCurrent(previous);
    QVERIFY(mustExist); // only a file that exists can be chosen
    QCOMPARE(rows, 4);
    QCOMPARE(cut, QStringList{});
}

void TestPictures::openCutsThePicture()
{
    PictureGame g;
    const QImage picture = testPicture();
    const QString file = folder.filePath(QStringLiteral("picture.bmp"));
    picture.save(file);
    // The layout index, the marquee step and a count of the timer's ticks are taken before the
    // open, so that the checks below can compare against them whatever the values were.
    const int before = g.form->layoutIndex();
    const int step = g.form->marqueeStep();
    int ticks = 0;
    QObject::connect(g.form->findChild<QTimer *>(QStringLiteral("Timer1")), &QTimer::timeout, [&] { ++ticks; });
    g.open(file);

    QCOMPARE(g.filter, QStringLiteral("Images - 200x200 pixels (*.bmp,*.jpg,*.gif)|*.bmp;*.jpg;*.gif;*.jpe;*.jpeg"));
    QVERIFY(g.warnings.isEmpty());
    // Pieces go row by row into holders 18 to 33: i = 6 is holder 24 and comes from column 2, row
    // 1, the square at 100, 50. The inner loop checks that a piece differs from the holders before
    // it, so the match cannot be with a repeated tile.
    for (int i = 0; i < 16; ++i) {
        const Picture held = g.form->holder(18 + i)->picture();
        QCOMPARE(piece(held), picture.copy(50 * (i % 4), 50 * (i / 4), 50, 50));
        for (int j = 17; j < 18 + i; ++j)
            QVERIFY(!(g.form->holder(j)->picture() == held));
    }
    QVERIFY(!g.form->backgroundPicture().hasImage());
    QVERIFY(!g.form->holder(17)->picture().hasImage());
    // The board covers 8 to 207 in both directions, so 2, 2 and 212, 212 lie in the margin on
    // either side of it, where the built-in background must have given way to plain dark blue.
    const QImage client = g.form->centralWidget()->grab().toImage();
    QCOMPARE(client.pixelColor(2, 2), QColor(0, 0, 128));
    QCOMPARE(client.pixelColor(212, 212), QColor(0, 0, 128));
    // Two opposite corners show that the empty cell is blue across its area and holds no part of
    // the picture.
    const QImage blank = g.form->cell(g.blankCell())->grab().toImage();
    QCOMPARE(blank.pixelColor(0, 0), QColor(0, 0, 128));
    QCOMPARE(blank.pixelColor(49, 49), QColor(0, 0, 128));

    QVERIFY(g.enabled("rfr"));
    // A screen reader names the cells by piece while a picture is in use.
    const int first = g.form->readBoard()[0];
    QCOMPARE(QAccessible::queryAccessibleInterface(g.form->cell(1))->text(QAccessible::Name),
             QStringLiteral("Piece %1").arg(first));
    // The new deal takes the layout after the one in use, and the board must match that entry of
    // the table.
    QCOMPARE(g.form->layoutIndex(), board::nextLayoutIndex(before));
    QCOMPARE(g.boardState(), board::NormalLayouts[std::size_t(g.form->layoutIndex())]);
    QCOMPARE(g.player->started(), QStringList{"play 62"});
    QCOMPARE(g.form->restartMark(), 5);
    QVERIFY(g.form->findChild<QTimer *>(QStringLiteral("Timer1"))->isActive());
    // The marquee went on stepping from where it was, neither reset nor held.
    QCOMPARE(g.form->marqueeStep(), (step + ticks) % MarqueeFrameCount);

    g.choose("hlp", "hlp2");
    QVERIFY(g.form->image35()->isVisible());
    // The help overlay must hold the opened picture in one piece, not put together from the tiles.
    QCOMPARE(g.form->image35()->image().bitmap(), picture);
}

void TestPictures::solvedBoardCompletesThePicture()
{
    PictureGame g;
    const QImage picture = testPicture(200, 200, 5);
    const QString file = folder.filePath(QStringLiteral("whole.jpg"));
    // PNG keeps the pixels exactly, so the finished board can be compared for equality; real JPEG
    // data would have changed them.
    writeFile(file, encoded(picture, "PNG")); // content decides, not the name
    g.open(file);
    // From this layout the click on cell 16 is the solving move. The disabled cell checked next
    // shows that the game saw the board as solved.
    g.form->deal(OneMoveFromSolved);
    g.click(16);
    QVERIFY(!g.form->cell(1)->isEnabled());
    // Only the 200 x 200 pixels of the board are grabbed, without the margin of 8, to be compared
    // with the whole picture including the last piece.
    const QImage board = g.form->centralWidget()->grab(QRect(8, 8, 200, 200)).toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(board, picture);
}

void TestPictures::openOpenCloseRestoresTheBuiltInArt()
{
    PictureGame g;
    std::vector<QImage> tiles;
    for (int n = 17; n <= 32; ++n)
        tiles.push_back(piece(g.form->holder(n)->picture()));
    // Judging by the checks below, entry 0 belongs to the overlay, entry 1 to the background and
    // entry 2 to holder 17.
    const auto saved = g.form->defaultPics();
    const QImage startClient = g.form->centralWidget()->grab().toImage();
    const int start = g.form->layoutIndex();

    testPicture(200, 200, 1).save(folder.filePath(QStringLiteral("a.bmp")));
    testPicture(200, 200, 2).save(folder.filePath(QStringLiteral("b.png")));
    // Two opens in a row show that the second does not save the first picture as if it were the
    // built-in art; Close must bring back what was there before both.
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
    // Two opens and one close each move on by one layout and wrap after the last of the 50: from
    // 48 the result is (48 + 3) % 50 = 1.
    QCOMPARE(g.form->layoutIndex(), (start + 3) % 50);
    QCOMPARE(g.player->started(), (QStringList{"play 62", "play 62", "play 62"}));

    // Dealt again from the restored holders, the board shows what a fresh start would.
    g.form->deal(board::NormalLayouts[std::size_t(start)]);
    // The layout index has moved on, so the first layout is dealt again by hand; then the window
    // must match its first grab pixel for pixel.
    QCOMPARE(g.form->centralWidget()->grab().toImage(), startClient);
}

void TestPictures::wrongSizeIsRefused_data()
{
    // The sizes miss by one pixel in height, in width, then in both at once, before the plainly
    // wrong ones. The formats vary so that the size is read from BMP, JPEG and PNG alike.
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
    // The name has no suffix, so the format can be told only from the bytes.
    const QString file = folder.filePath(QStringLiteral("wrong"));
    writeFile(file, encoded(testPicture(size.width(), size.height()), format.constData()));
    const Snapshot before(g);
    g.open(file);
    // Comparing the whole list also proves that the warning is shown once.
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
    // Opening the first picture wrote to the player's log, which is cleared so that whatever is
    // found there later comes from the cancelled dialog.
    g.player->log.clear();
    const Snapshot before(g);
    g.open(std::nullopt);
    QVERIFY(Snapshot(g) == before);
    QVERIFY(g.enabled("rfr"));
    QVERIFY(g.warnings.isEmpty() && g.player->log.isEmpty());
}

namespace {

// What a hostile file must come to: nothing at all, nothing because the format's own
// check refuses it before any decoder sees it, or only the size warning.
enum class Outcome { Silent, Refused, SizeWarning };

// Writes a hostile case's file into `folder`, or names an existing path; returns the
// path the dialog answers with.
using Builder = QString (*)(const QDir &folder);

// The default name has no suffix and is written again by each case, so a file is good only until
// the next case is built.
QString written(const QDir &folder, const QByteArray &bytes, const char *name = "hostile")
{
    const QString file = folder.filePath(QString::fromLatin1(name));
    writeFile(file, bytes);
    return file;
}

QByteArray truncatedTo3Fifths(const QByteArray &whole) { return whole.left(whole.size() * 3 / 5); }

QByteArray jpegPicture() { return encoded(testPicture(), "JPEG"); }

// A zlib stream that inflates to `bytes` zero bytes, as a PNG text chunk holds it.
QByteArray deflatedZeros(int bytes) { return qCompress(QByteArray(bytes, '\0'), 9).mid(4); }

// A valid 200 x 200 PNG with chunks inserted before IDAT or before IEND.
QByteArray pngWith(const QByteArray &chunks, bool afterPixels)
{
    QByteArray png = encoded(testPicture(), "PNG");
    // A chunk starts with a four-byte length before its type, so the insertion point is four bytes
    // ahead of the type's name.
    const qsizetype at = afterPixels ? png.indexOf("IEND") - 4 : png.indexOf("IDAT") - 4;
    return png.insert(at, chunks);
}

QByteArray textBomb(const char *type, int count)
{
    QByteArray chunks;
    // A keyword, its closing zero, a zero for the compression method, then the zlib stream. The
    // stream comes from qCompress() without the four length bytes that Qt puts in front.
    const QByteArray body = QByteArray("Comment\0\0", 9) + deflatedZeros(8 * 1024 * 1024);
    for (int i = 0; i < count; ++i)
        chunks += pngChunk(type, body, quint32(body.size()));
    return chunks;
}

// A BMP of 200 x 200 pixels with the old OS/2 header, 24 bits, `rows` rows present.
QByteArray os2Bmp(int rows)
{
    QByteArray bmp("BM", 2);
    bmp += QByteArray(12, '\0');
    // The pixels begin at byte 26, after the 14 bytes of file header and the 12 of the old
    // information header, whose width and height are 16-bit numbers.
    qToLittleEndian(quint32(26), bmp.data() + 10);
    QByteArray header(12, '\0');
    qToLittleEndian(quint32(12), header.data());
    qToLittleEndian(quint16(200), header.data() + 4);
    qToLittleEndian(quint16(200), header.data() + 6);
    qToLittleEndian(quint16(1), header.data() + 8);
    qToLittleEndian(quint16(24), header.data() + 10);
    // A row is 200 * 3 = 600 bytes, already a multiple of four, so it needs no padding. With 120
    // rows there are 72,000 of the 120,000 bytes the header calls for.
    bmp += header + QByteArray(rows * 600, '\x40');
    // The file's size is filled in last, from the real length, so the size field agrees with the
    // file and only the missing rows are wrong.
    qToLittleEndian(quint32(bmp.size()), bmp.data() + 2);
    return bmp;
}

// An 8-bit run-length BMP of 200 x 200 whose data holds one row, then `ending`.
QByteArray rle8Bmp(const QByteArray &ending)
{
    return crafted::rleBmp(8, 256, QByteArray("\xc8\x01\x00\x00", 4) + ending); // 200 pixels of colour 1, end of row
}

// The extra scans come on top of the one the picture has: 256 extra make 257, which is refused,
// and 255 make 256, which is still read.
QByteArray jpegWithScans(int extra) { return crafted::jpegWithScans(jpegPicture(), extra); }

// Qt's 200 x 200 BMPs of 24 bits and of 8 (an index a pixel, with a palette).
QByteArray bmp24() { return encoded(testPicture(), "BMP"); }
QByteArray bmp8() { return encoded(testPicture().convertToFormat(QImage::Format_Indexed8), "BMP"); }

// One row for each file that must not change the game. The data function takes its count from the
// array, so a new case needs only its row here. A case marked Refused must build a file that can
// be opened, because the test also gives its bytes straight to the check.
const struct HostileCase
{
    const char *name;
    // A plain function pointer, so the lambdas below cannot capture anything; the folder is handed
    // in when the test runs, and no file is built before that.
    Builder build;
    Outcome outcome;
    // A format that only an image plugin decodes: the machine must have that plugin,
    // and it must take the file, or the case would prove nothing.
    const char *decoder = nullptr;
} HostileCases[] = {
    {"truncated png", [](const QDir &d) { return written(d, truncatedTo3Fifths(encoded(testPicture(), "PNG"))); }, Outcome::Silent},
    {"truncated jpeg", [](const QDir &d) { return written(d, truncatedTo3Fifths(jpegPicture())); }, Outcome::Silent},
    {"truncated bmp", [](const QDir &d) { return written(d, truncatedTo3Fifths(encoded(testPicture(), "BMP"))); }, Outcome::Silent},
    {"truncated gif", [](const QDir &d) { return written(d, truncatedTo3Fifths(sampleGif())); }, Outcome::Silent},
    {"jpeg cut short, end marker appended",
     [](const QDir &d) { return written(d, truncatedTo3Fifths(jpegPicture()) + "\xff\xd9"); }, Outcome::Silent},
    {"os/2 bmp with rows missing", [](const QDir &d) { return written(d, os2Bmp(120)); }, Outcome::Silent},
    {"rle8 bmp that ends after one row", [](const QDir &d) { return written(d, rle8Bmp({})); }, Outcome::Silent},
    {"rle8 bmp whose end mark follows one row",
     [](const QDir &d) { return written(d, rle8Bmp(QByteArray("\x00\x01", 2))); }, Outcome::Silent},
    {"corrupt png",
     [](const QDir &d) {
         // Damage begins 20 bytes past the IDAT name and stops 30 bytes before the end, which
         // leaves the header and the closing chunk whole. XOR with a value other than zero changes
         // each byte it touches.
         QByteArray png = encoded(testPicture(), "PNG");
         for (qsizetype i = png.indexOf("IDAT") + 20; i < png.size() - 30; i += 7)
             png[i] = char(png[i] ^ 0x5a);
         return written(d, png);
     },
     Outcome::Silent},
    {"text named .jpg", [](const QDir &d) { return written(d, "This is not a picture at all.\n", "hostile.jpg"); }, Outcome::Silent},
    {"empty file", [](const QDir &d) { return written(d, {}); }, Outcome::Silent},
    {"directory",
     [](const QDir &d) {
         d.mkpath(QStringLiteral("sub"));
         return d.filePath(QStringLiteral("sub"));
     },
     Outcome::Silent},
    {"fifo",
     [](const QDir &d) {
         // Opening a fifo for reading normally blocks until someone opens it for writing. Nobody
         // does here, so a game that simply opened it would hang.
         const QString fifo = d.filePath(QStringLiteral("fifo"));
         ::mkfifo(QFile::encodeName(fifo).constData(), 0600);
         return fifo;
     },
     Outcome::Silent},
    {"device", [](const QDir &) { return QStringLiteral("/dev/zero"); }, Outcome::Silent},
    {"missing file", [](const QDir &d) { return d.filePath(QStringLiteral("not-there.bmp")); }, Outcome::Silent},
    {"png claiming 100000 x 100000",
     [](const QDir &d) {
         // The header is well formed, and the size warning needs nothing more. Decoded at four
         // bytes a pixel, the picture would take 40 GB.
         return written(d, pngHeader(100000, 100000) + pngChunk("IDAT", QByteArray(8, 'x'), 8) + pngChunk("IEND", {}, 0));
     },
     Outcome::SizeWarning},
    {"bmp claiming 60000 x 60000",
     [](const QDir &d) {
         // Bytes 18 and 22 of a BMP hold its width and height. The pixel data stays that of a 4 x
         // 4 picture, far less than the size claimed, and this case expects no warning.
         QByteArray bmp = encoded(testPicture(4, 4), "BMP");
         qToLittleEndian(qint32(60000), bmp.data() + 18);
         qToLittleEndian(qint32(60000), bmp.data() + 22);
         return written(d, bmp);
     },
     Outcome::Silent},
    {"bmp whose row size overflows",
     [](const QDir &d) {
         // The largest width, 65,535 bits a pixel and a negative height, which in BMP means rows
         // stored from the top. Width times bits is about 1.4 * 10^14, far past 32 bits.
         QByteArray bmp = encoded(testPicture(4, 4), "BMP");
         qToLittleEndian(qint32(0x7fffffff), bmp.data() + 18);
         qToLittleEndian(qint32(-0x7fffffff), bmp.data() + 22);
         qToLittleEndian(quint16(0xffff), bmp.data() + 28);
         return written(d, bmp);
     },
     Outcome::Silent},
    {"gif claiming 65535 x 65535",
     [](const QDir &d) {
         // Bytes 6 and 8 are the screen's width and height, and 5 and 7 into the image block are
         // the frame's. Changing both keeps the frame within its screen, so the size is the only
         // thing wrong.
         QByteArray gif = sampleGif();
         const qsizetype image = imageBlock(gif);
         for (qsizetype at : {qsizetype(6), qsizetype(8), image + 5, image + 7})
             qToLittleEndian(quint16(65535), gif.data() + at);
         return written(d, gif);
     },
     Outcome::SizeWarning},
    {"png text chunk claiming 2 GB",
     [](const QDir &d) {
         // The chunk carries 68 bytes of data but claims 0x7ffffff0, so its length must be held
         // against what is left of the file before it is used.
         return written(d, pngHeader(200, 200) +
                               pngChunk("tEXt", QByteArray("Comment\0", 8) + QByteArray(60, 'a'), 0x7ffffff0u));
     },
     Outcome::Silent},
    {"jpeg with 257 scans", [](const QDir &d) { return written(d, jpegWithScans(256)); }, Outcome::Refused},
    {"jpeg with two frame headers",
     [](const QDir &d) { return written(d, crafted::jpegWithSecondFrame(jpegPicture(), 1440, 1440)); }, Outcome::Refused},
    {"jpeg hiding 300 scans behind TEM",
     [](const QDir &d) {
         // TEM is a marker without a length field. A check that read a length after it could step
         // over the 300 scans that follow, while a decoder would still meet them.
         const QByteArray jpeg = jpegPicture();
         return written(d, crafted::jpegHiding(jpeg, 0x01, (crafted::jpegSegment(jpeg, 0xda) + '\0').repeated(300)));
     },
     Outcome::Refused},
    {"jpeg hiding a frame behind a restart marker",
     [](const QDir &d) {
         // Restart markers have no length field either. Here the thing behind one is a second
         // frame header of 1440 x 1440.
         const QByteArray jpeg = jpegPicture();
         return written(d, crafted::jpegHiding(jpeg, 0xd3, crafted::jpegSegment(crafted::jpegWithSecondFrame(jpeg, 1440, 1440), 0xc0)));
     },
     Outcome::Refused},
    {"jpeg with a second start of image",
     [](const QDir &d) {
         // Position 2 is straight after the file's own start marker, so two of them follow each
         // other.
         QByteArray jpeg = jpegPicture();
         return written(d, jpeg.insert(2, "\xff\xd8"));
     },
     Outcome::Refused},
    {"jpeg with 15 MB of repeated tables",
     [](const QDir &d) { return written(d, crafted::jpegWithRepeatedTables(jpegPicture(), 15 << 20)); }, Outcome::Refused},
    {"bmp whose last row is missing", [](const QDir &d) { return written(d, bmp24().chopped(600)); }, Outcome::Refused},
    {"bmp whose pixels start inside its header",
     [](const QDir &d) { return written(d, crafted::bmpWithOffsets(bmp24(), 40, 50)); }, Outcome::Refused},
    {"bmp whose pixels start inside its file header",
     [](const QDir &d) { return written(d, crafted::bmpWithOffsets(bmp24(), 40, 10)); }, Outcome::Refused},
    {"bmp whose header size wraps past 4 GB",
     [](const QDir &d) { return written(d, crafted::bmpWithOffsets(bmp24(), 0xfffffff2u, 54)); }, Outcome::Refused},
    {"8-bit bmp without its palette", [](const QDir &d) { return written(d, crafted::bmpWithoutPalette(bmp8())); }, Outcome::Refused},
    {"rle4 bmp whose rows end early",
     [](const QDir &d) { return written(d, crafted::rleBmp(4, 16, crafted::rleRows(QByteArray("\x64\x12", 2)))); },
     Outcome::Refused},
    {"rle4 bmp whose literal run passes the row's end",
     [](const QDir &d) {
         // The run announces 253 single indices for a row of 200 pixels. At two indices a byte
         // that is 127 bytes, and 128 with the padding to a 16-bit word, so the data is complete
         // and only the row is overrun.
         return written(d, crafted::rleBmp(4, 16, crafted::rleRows(QByteArray("\0\xfd", 2) + QByteArray(128, '\x21'))));
     },
     Outcome::Refused},
    {"rle4 bmp the fuzzer found crashing Qt's conversion",
     [](const QDir &) { return QFINDTESTDATA("../../fuzz/regressions/bmp-rle4-pooled-thread-read.bmp"); }, Outcome::Refused},
    {"rle8 bmp skipping pixels with a delta",
     [](const QDir &d) {
         // 100 pixels of colour 1, a delta of 16 to the right and 0 down, then 84 pixels of colour
         // 2: 100 + 16 + 84 = 200. The row comes out at full width, yet 16 of its pixels are never
         // given a value.
         return written(d, crafted::rleBmp(8, 4, crafted::rleRows(QByteArray("\x64\x01\x00\x02\x10\x00\x54\x02", 8))));
     },
     Outcome::Refused},
    {"rle8 bmp indexing past its palette",
     [](const QDir &d) { return written(d, crafted::rleBmp(8, 4, crafted::rleRows(QByteArray("\xc8\x05", 2)))); },
     Outcome::Refused},
    {"gif whose image data ends after 100 of 40,000 pixels",
     [](const QDir &d) { return written(d, crafted::gifEndingEarly(200, 200, 100)); }, Outcome::Refused},
    {"gif with a 0 x 0 frame", [](const QDir &d) { return written(d, crafted::gifEndingEarly(0, 0, 0)); }, Outcome::Refused},
    {"file of 16 MiB and a byte",
     [](const QDir &d) { return written(d, bmp24().leftJustified(16 * 1024 * 1024 + 1, '\0')); }, Outcome::Silent},
    {"8192 x 8192 png", [](const QDir &d) { return written(d, encoded(testPicture(8192, 8192), "PNG")); }, Outcome::SizeWarning},
    {"svg", [](const QDir &d) { return written(d, RedSvg, "hostile.svg"); }, Outcome::Silent, "svg"},
    {"svg naming a local file",
     [](const QDir &d) {
         // An SVG can name other files for its reader to load. It must end as the plain SVG above
         // does, with nothing opened and nothing said.
         return written(d, "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='200' height='200'><image xlink:href='/etc/passwd' width='200' height='200'/></svg>");
     },
     Outcome::Silent, "svg"},
    {"compressed svg", [](const QDir &d) { return written(d, gzipped(RedSvg), "hostile.svgz"); }, Outcome::Silent, "svgz"},
    {"pdf", [](const QDir &d) { return written(d, "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n"); }, Outcome::Silent, "pdf"},
    {"ico holding a png",
     [](const QDir &d) {
         const QByteArray png = encoded(testPicture(), "PNG");
         // 6 bytes of directory and one entry of 16 make 22, which is therefore also the offset
         // written for the PNG. The size bytes left at zero mean 256 in this format.
         QByteArray ico(22, '\0');
         qToLittleEndian(quint16(1), ico.data() + 2);
         qToLittleEndian(quint16(1), ico.data() + 4);
         qToLittleEndian(quint32(png.size()), ico.data() + 14);
         qToLittleEndian(quint32(22), ico.data() + 18);
         return written(d, ico + png);
     },
     Outcome::Silent},
    {"ppm", [](const QDir &d) { return written(d, encoded(testPicture(), "PPM")); }, Outcome::Silent},
    {"xpm", [](const QDir &d) { return written(d, encoded(testPicture(20, 20), "XPM")); }, Outcome::Silent},
    // Written by the image plugins the tests install, as a player's machine may have them.
    {"tiff", [](const QDir &d) { return written(d, encoded(testPicture(), "TIFF")); }, Outcome::Silent, "tiff"},
    {"webp", [](const QDir &d) { return written(d, encoded(testPicture(), "WEBP")); }, Outcome::Silent, "webp"},
    // Qt's plugin reads TGA but does not write it: an uncompressed true-colour TGA 2.0 by hand.
    {"tga",
     [](const QDir &d) {
         // An 18-byte header: type 2 is uncompressed true colour, with width and height at bytes
         // 12 and 14 and 24 bits a pixel at byte 16.
         QByteArray tga(18, '\0');
         tga[2] = 2;
         qToLittleEndian(quint16(200), tga.data() + 12);
         qToLittleEndian(quint16(200), tga.data() + 14);
         tga[16] = 24;
         // The footer is 26 bytes: two offsets of zero, then the signature of 17 characters with
         // its closing zero, which the explicit length of 18 takes in.
         const QByteArray footer = QByteArray(8, '\0') + QByteArray("TRUEVISION-XFILE.", 18); // TGA 2.0
         return written(d, tga + QByteArray(200 * 200 * 3, '\x40') + footer);
     },
     Outcome::Silent, "tga"},
    {"gif with 1 MB of lzw codes", [](const QDir &d) { return written(d, crafted::gifLzwBomb(1 << 20)); }, Outcome::Silent},
    // Small enough for its size, but its codes stand for some thousand frames' pixels.
    {"gif whose codes run far past the frame",
     [](const QDir &d) { return written(d, crafted::gifLzwBomb(60 * 1024)); }, Outcome::Silent},
    {"gif frame larger than its screen", [](const QDir &d) { return written(d, crafted::gifWithGiantFrame()); }, Outcome::Silent},
    {"png whose image data inflates past its rows",
     [](const QDir &d) { return written(d, crafted::pngIdatBomb(1 << 20)); }, Outcome::Silent},
    {"png whose small image data inflates past its rows",
     [](const QDir &d) { return written(d, crafted::pngIdatBomb(2048)); }, Outcome::Silent},
};

} // namespace

void TestPictures::hostileFiles_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(std::size(HostileCases)); ++i)
        QTest::newRow(HostileCases[i].name) << i;
}

// First the file is shown to be what its case says, then it is opened in a game that already has a
// picture, and the game must come out unchanged.
void TestPictures::hostileFiles()
{
    QFETCH(int, index);
    const HostileCase &hostile = HostileCases[index];
    const QString chosen = hostile.build(QDir(folder.path()));
    if (hostile.decoder)
        QVERIFY2(QImageReader(chosen, hostile.decoder).canRead(),
                 qPrintable(QStringLiteral("no %1 decoder on this machine takes the file").arg(hostile.decoder)));

    // To the player Refused looks the same as Silent. Calling the check directly proves that it
    // was the check that turned the file down, and not a decoder failing later.
    if (hostile.outcome == Outcome::Refused) {
        QFile file(chosen);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!checkPictureData(file.readAll(), QSize(200, 200)));
    }

    PictureGame g;
    // With a picture already in use, the snapshot also covers the opened tiles and the enabled
    // Close entry, which a half-finished open could disturb.
    testPicture(200, 200, 9).save(folder.filePath(QStringLiteral("good.bmp")));
    g.open(folder.filePath(QStringLiteral("good.bmp"))); // a picture in use, with Close enabled
    g.player->log.clear();
    const Snapshot before(g);
    g.open(chosen);
    QVERIFY(Snapshot(g) == before);
    // Only the number of warnings is checked here; wrongSizeIsRefused() compares the wording.
    if (hostile.outcome == Outcome::SizeWarning)
        QCOMPARE(g.warnings.size(), 1);
    else
        QVERIFY(g.warnings.isEmpty());
    QVERIFY(g.player->log.isEmpty());
    // A busy cursor set for the reading has to be taken back on the refusing paths as well.
    QVERIFY(!QApplication::overrideCursor());
}

void TestPictures::bombsStripped_data()
{
    QTest::addColumn<QByteArray>("png");
    // Inflated, the chunks would come to about 8 GB. Deflate shrinks zeros roughly a thousandfold,
    // so the file itself is only some 8 MB.
    QTest::newRow("1000 zTXt chunks of 8 MB each") << pngWith(textBomb("zTXt", 1000), false);
    QTest::newRow("iTXt after the pixels") << pngWith(textBomb("iTXt", 200), true);
}

// Text chunks never reach the decoder: the picture opens, and nothing inflates them.
void TestPictures::bombsStripped()
{
    QFETCH(QByteArray, png);
    const PictureRead read = readPictureData(png, QSize(200, 200), QColor(0, 0, 255));
    QCOMPARE(int(read.status), int(PictureRead::Status::Read));
    // Equality with the plain picture shows that leaving the chunks out did not touch the pixels
    // on either side of them.
    QCOMPARE(read.image, testPicture());
}

void TestPictures::transparencyShowsTheHoldersBlue_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QRgb>("expected"); // where the picture is transparent
    QImage hidden(200, 200, QImage::Format_ARGB32);
    // PNG keeps the colour under alpha 0, so a reader that simply dropped the alpha channel would
    // show yellow.
    hidden.fill(qRgba(255, 255, 0, 0)); // yellow under alpha 0
    QTest::newRow("png hiding yellow under alpha 0") << encoded(hidden, "PNG") << qRgb(0, 0, 255);
    QImage half(200, 200, QImage::Format_ARGB32);
    half.fill(qRgba(255, 0, 0, 128));
    // Red at alpha 128 over blue: 255 * 128 / 255 = 128 of red, and 255 * 127 / 255 = 127 of blue.
    QTest::newRow("half-transparent red png") << encoded(half, "PNG") << qRgb(128, 0, 127);
    QTest::newRow("gif with a transparent yellow index") << transparentGif() << qRgb(0, 0, 255);
}

void TestPictures::transparencyShowsTheHoldersBlue()
{
    QFETCH(QByteArray, file);
    QFETCH(QRgb, expected);
    PictureGame g;
    // The GIF row is written under this .png name too; the content decides how it is read.
    const QString path = folder.filePath(QStringLiteral("clear.png"));
    writeFile(path, file);
    g.open(path);
    QVERIFY(g.enabled("rfr"));
    // The middle of a piece is looked at in each of the 16 holders, so a piece left without its
    // blue would show; the whole picture in the overlay is checked after the loop.
    for (int i = 0; i < 16; ++i) {
        const QImage shown = piece(g.form->holder(18 + i)->picture());
        QCOMPARE(QColor(shown.pixel(25, 25)), QColor(expected));
    }
    QCOMPARE(QColor(g.form->image35()->image().bitmap().pixel(120, 120)), QColor(expected));
}

void TestPictures::sixteenBitKeysShowThePicture_data()
{
    QTest::addColumn<bool>("grey");
    QTest::newRow("grey") << true;
    QTest::newRow("true colour") << false;
}

// The key's exact samples show the tiles' blue; every other pixel, a sample away from
// the key included, shows the picture.
void TestPictures::sixteenBitKeysShowThePicture()
{
    QFETCH(bool, grey);
    // 0x1234 and the sample after it, 0x1235, have the same upper byte. A key compared after
    // reduction to 8 bits would make both transparent, and only a comparison at 16 bits passes.
    constexpr quint16 Key = 0x1234;
    // The key at the top left, a sample more below it, a ramp to the right.
    const auto sample = [](int x, int y) { return quint16(x < 100 ? Key + (y < 100 ? 0 : 1) : x * 331 + y * 199); };
    QImage picture(200, 200, grey ? QImage::Format_Grayscale16 : QImage::Format_RGBX64);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            const quint16 v = sample(x, y);
            if (grey)
                reinterpret_cast<quint16 *>(picture.scanLine(y))[x] = v;
            else
                reinterpret_cast<QRgba64 *>(picture.scanLine(y))[x] = QRgba64::fromRgba64(v, Key, v, 0xffff);
        }
    const QByteArray png = encoded(picture, "PNG");
    // Byte 24 follows the 8 of the signature, 4 of length, 4 of type and 8 of width and height. If
    // the encoder had written 8 bits, the test would prove nothing.
    QCOMPARE(int(png[24]), 16); // the bit depth IHDR gives
    // A grey picture's key is one sample; a true-colour picture's is three.
    const QByteArray keyed = crafted::pngWithKey(png, grey ? QList<quint16>{Key} : QList<quint16>{Key, Key, Key});
    const PictureRead read = readPictureData(keyed, QSize(200, 200), QColor(0, 0, 255));
    QCOMPARE(int(read.status), int(PictureRead::Status::Read));
    QImage expected = picture.convertToFormat(QImage::Format_RGB32);
    // The expected picture is worked out from the samples themselves and not by area, so a pixel
    // of the ramp that happened to equal the key would count as transparent too.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if (sample(x, y) == Key)
                expected.setPixel(x, y, qRgb(0, 0, 255));
    QCOMPARE(read.image, expected);
}

// The largest file read is 16 MiB; a byte more is refused by the hostile table.
void TestPictures::largestFileOpens()
{
    const QString file = folder.filePath(QStringLiteral("large.bmp"));
    // Zeros after the pixels fill the file to exactly 16,777,216 bytes; the reader has to accept
    // the length and pay no attention to the filling.
    writeFile(file, bmp24().leftJustified(16 * 1024 * 1024, '\0'));
    const PictureRead read = readPictureFile(file, QSize(200, 200), QColor(0, 0, 255));
    QCOMPARE(int(read.status), int(PictureRead::Status::Read));
    QCOMPARE(read.image, testPicture());
}

void TestPictures::acceptedFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("spaces") << "with some spaces.bmp" << QByteArray("BMP");
    // PNG data under a .jpg name, and BMP data under .gif in the next row: the suffix must not
    // choose the decoder.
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
        // Everything but the trailer, then the image block again up to the trailer, then a new
        // trailer. The expected picture comes from the untouched sample, so only the first frame
        // may be shown.
        writeFile(file, gif.left(gif.size() - 1) + gif.mid(image, gif.size() - 1 - image) + ";");
    } else {
        writeFile(file, encoded(expected, format.constData()));
        // JPEG changes pixels, so what the reader returns is taken as expected. The test then
        // compares the game with the reader, not with the picture that was encoded.
        expected = readPictureFile(file, QSize(200, 200), QColor(0, 0, 255)).image;
    }
    PictureGame g;
    g.open(file);
    QVERIFY(g.warnings.isEmpty());
    QVERIFY(g.enabled("rfr"));
    // The first and the last piece, cut from opposite corners, are enough to show that the picture
    // was opened and divided.
    QCOMPARE(piece(g.form->holder(18)->picture()), expected.copy(0, 0, 50, 50));
    QCOMPARE(piece(g.form->holder(33)->picture()), expected.copy(150, 150, 50, 50));
}

void TestPictures::unusualValidFilesOpen_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("plain"); // the same picture, built as usual
    const QByteArray png = encoded(testPicture(), "PNG");
    const QByteArray jpeg = jpegPicture();
    const QByteArray noise = encoded(crafted::noise(), "PNG"); // some 120,000 bytes of image data
    // A chunk costs 12 bytes beside its data, so one byte in each turns some 120,000 bytes into
    // about 1.5 MB and as many chunks. The format allows this, so it must still open.
    QTest::newRow("png image data in 1-byte chunks") << crafted::pngWithSmallIdat(noise, 1) << noise;
    QTest::newRow("png with 4100 text chunks") << crafted::pngBeforeIdat(png, crafted::textChunks(4100)) << png;
    QTest::newRow("animated png of 10000 frames") << crafted::animatedPng(png, 10000) << png;
    // 15 << 20 is 15,728,640 bytes, which keeps the file below the 16 MiB limit.
    QTest::newRow("jpeg with 15 MB of comments") << crafted::jpegWithComments(jpeg, 15 << 20) << jpeg;
    // Markers that stand alone, and fill bytes before markers, as the decoder reads them.
    QByteArray loose = jpeg;
    // Seven bytes put before the frame header: TEM, then two fill bytes and a restart marker, then
    // one more fill byte ahead of the frame's own marker.
    loose.insert(loose.indexOf(crafted::jpegSegment(jpeg, 0xc0)), QByteArray("\xff\x01\xff\xff\xff\xd5\xff", 7));
    QTest::newRow("jpeg with TEM, a restart marker and fill bytes between segments") << loose << jpeg;
    QTest::newRow("png with 100000 tRNS chunks")
        << crafted::pngBeforeIdat(png, pngChunk("tRNS", QByteArray(6, '\x01')).repeated(100000)) << png;
    // Rows written whole by runs and by literal runs: 200 pixels of one colour, or four
    // runs of 50 of alternating colours, and the same picture without runs.
    QImage indexed(200, 200, QImage::Format_Indexed8);
    indexed.setColorCount(16);
    for (int i = 0; i < 16; ++i)
        indexed.setColor(i, qRgb(i * 17, i * 17, i * 17));
    // BMP stores its rows from the bottom up, so row y of the run-length data is row 199 - y of
    // the picture. Even rows are colour 3 throughout; odd ones are four bands of 50 in colours 1,
    // 2, 1, 2.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            indexed.setPixel(x, 199 - y, y % 2 ? (x / 50) % 2 ? 2 : 1 : 3);
    QByteArray literal4("\0\x32", 2);
    literal4 += QByteArray(25, '\x11') + '\0'; // 50 indices, and a byte to the next word
    // The pair of rows as data: 200 pixels of index 3 and an end of row, then 50 literal pixels of
    // index 1, runs of 50 in 2, 1 and 2, and an end of row. In 4-bit data a run's byte holds two
    // indices, so 0x33 is colour 3 twice.
    const QByteArray rows4 = QByteArray("\xc8\x33\0\0", 4) + literal4 + QByteArray("\x32\x22\x32\x11\x32\x22\0\0", 8);
    // 100 pairs make the 200 rows. The last end of row is cut off and the end of the bitmap takes
    // its place.
    QByteArray rle4 = crafted::rleBmp(4, 16, rows4.repeated(100).chopped(2) + QByteArray("\0\x01", 2));
    // The same two rows with one byte for an index. The literal run is 50 bytes, an even number,
    // so it needs no padding byte.
    const QByteArray rows8 = QByteArray("\xc8\x03\0\0\x32\x01\x32\x02\0\x32", 10) + QByteArray(50, '\x01') +
                             QByteArray("\x32\x02\0\0", 4);
    QByteArray rle8 = crafted::rleBmp(8, 16, rows8.repeated(100).chopped(2) + QByteArray("\0\x01", 2));
    for (QByteArray *bmp : {&rle4, &rle8}) // the greys of the indexed picture's palette
        for (int i = 0; i < 16; ++i)
            bmp->replace(54 + 4 * i, 4, QByteArray(3, char(i * 17)) + '\0');
    QTest::newRow("rle4 bmp") << rle4 << encoded(indexed, "BMP");
    QTest::newRow("rle8 bmp") << rle8 << encoded(indexed, "BMP");
}

void TestPictures::unusualValidFilesOpen()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, plain);
    const PictureRead read = readPictureData(file, QSize(200, 200), QColor(0, 0, 255));
    QCOMPARE(int(read.status), int(PictureRead::Status::Read));
    // Both files go through the same reader, so losses in JPEG or changes of format fall on both
    // sides alike and only the unusual structure can make a difference.
    QCOMPARE(read.image, readPictureData(plain, QSize(200, 200), QColor(0, 0, 255)).image);
}

// What a decoder is handed: only the parts the pixels need.
void TestPictures::decoderSeesOnlyWhatPixelsNeed()
{
    // Three text chunks, one that inflates to 8 MB, and image data in pieces of 100 bytes. What
    // comes out must have a single IDAT, so the pieces are joined as well as the texts dropped.
    const QByteArray png = crafted::pngWithSmallIdat(
        crafted::pngBeforeIdat(encoded(testPicture(), "PNG"), crafted::textChunks(3) + textBomb("zTXt", 1)), 100);
    const auto checkedPng = checkPictureData(png, QSize(200, 200));
    QVERIFY(checkedPng);
    QByteArrayList types;
    for (const QByteArray &chunk : crafted::pngChunks(checkedPng->forDecoder))
        types << crafted::chunkType(chunk);
    QCOMPARE(types, (QByteArrayList{"IHDR", "IDAT", "IEND"}));

    // Of the chunks the pixels need, the first of each kind, however many follow.
    const QByteArray palette = encoded(testPicture().convertToFormat(QImage::Format_Indexed8), "PNG");
    // In an indexed PNG the palette is the second chunk here, after IHDR. value() gives an empty
    // array when there is none, and the next check then fails cleanly.
    const QByteArray plte = crafted::pngChunks(palette).value(1);
    QCOMPARE(crafted::chunkType(plte), "PLTE");
    const QByteArray trns = pngChunk("tRNS", QByteArray(3, '\x80'));
    // The additions go in before IDAT and so after the picture's own palette. Four PLTE and two
    // tRNS chunks in all must come out as one of each, in an order a decoder accepts.
    const auto repeated = checkPictureData(crafted::pngBeforeIdat(palette, trns + plte.repeated(3) + trns), QSize(200, 200));
    QVERIFY(repeated);
    types.clear();
    for (const QByteArray &chunk : crafted::pngChunks(repeated->forDecoder))
        types << crafted::chunkType(chunk);
    QCOMPARE(types, (QByteArrayList{"IHDR", "PLTE", "tRNS", "IDAT", "IEND"}));

    const QByteArray jpeg = jpegPicture();
    const QByteArray commented = crafted::jpegWithSegment(
        crafted::jpegWithOrientation(crafted::jpegWithComments(jpeg, 1), 6), 0xe1, "http://ns.adobe.com/xap/1.0/");
    const auto checkedJpeg = checkPictureData(commented, QSize(200, 200));
    QVERIFY(checkedJpeg);
    // The orientation is returned beside the data, because the segment that carried it is not
    // handed on: the markers compared next are those of the plain JPEG.
    QCOMPARE(checkedJpeg->orientation, 6);
    QCOMPARE(crafted::jpegMarkers(checkedJpeg->forDecoder), crafted::jpegMarkers(jpeg)); // JFIF, tables, frame, scan
    // Makes sure the comments were really in the input, as otherwise their absence from the output
    // would say nothing.
    QVERIFY(crafted::jpegMarkers(commented).contains('\xfe'));
    QVERIFY(checkPictureData(jpegWithScans(255), QSize(200, 200))); // 256 scans, the most read

    // A colour profile is handed on whole up to 1 MB, and not at all beyond.
    const auto profiled = [&](int segments) {
        QByteArray out = jpeg;
        for (int i = 0; i < segments; ++i)
            out = crafted::jpegWithSegment(out, 0xe2, QByteArray("ICC_PROFILE\0", 12) + QByteArray(65000, char(i)));
        // -1 means that the file was refused, which keeps it apart from 0, a file accepted without
        // its profile.
        const auto checked = checkPictureData(out, QSize(200, 200));
        return checked ? crafted::jpegMarkers(checked->forDecoder).count('\xe2') : -1;
    };
    // A segment holds 12 + 65,000 bytes: 16 of them make 1,040,192, just under 1 MB (1,048,576),
    // and 17 make 1,105,204, just over it.
    QCOMPARE(profiled(16), 16);
    QCOMPARE(profiled(17), 0);

    // A GIF is handed on up to the end of its first frame.
    const QByteArray gif = sampleGif();
    // The trailer is the last byte, so this is where the first frame ends and the copy of it is
    // put in.
    const qsizetype second = gif.size() - 1;
    const QByteArray animated = gif.left(second) + gif.mid(imageBlock(gif), second - imageBlock(gif)) + ";";
    const auto checkedGif = checkPictureData(animated, QSize(200, 200));
    QVERIFY(checkedGif);
    // The same bytes as the sample, which means the cut file has also been given a trailer to end
    // it properly.
    QCOMPARE(checkedGif->forDecoder, gif);

    // A picture of another size is never prepared for a decoder.
    const auto other = checkPictureData(encoded(testPicture(20, 20), "PNG"), QSize(200, 200));
    // There is a result, with the size and no data, while a refused file gives no result at all.
    // That difference lets a caller warn about the size only when the size is the reason.
    QVERIFY(other && other->size == QSize(20, 20) && other->forDecoder.isEmpty());
}

namespace {

// A picture with a red square at its stored top-left corner and a green one at its
// top-right, grey elsewhere.
QImage cornerPicture()
{
    // Two marked corners are enough: the eight orientations put red and green in eight different
    // pairs of places.
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            image.setPixel(x, y, qRgb(255, 0, 0));
            image.setPixel(199 - x, y, qRgb(0, 255, 0));
        }
    return image;
}

enum Corner { TopLeft, TopRight, BottomRight, BottomLeft };

QRgb colourAt(const QImage &image, Corner corner)
{
    // The squares are 20 pixels wide, covering 0 to 19 and 180 to 199, so 9 and 190 fall in the
    // middle of them, away from the edges.
    const int x = corner == TopRight || corner == BottomRight ? 190 : 9;
    const int y = corner == BottomLeft || corner == BottomRight ? 190 : 9;
    return image.pixel(x, y);
}

} // namespace

void TestPictures::turnedAsExifSays_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("red");   // where the stored top-left corner is shown
    QTest::addColumn<int>("green"); // and the stored top-right
    // As EXIF defines its eight orientations.
    QTest::newRow("1 as stored") << 1 << int(TopLeft) << int(TopRight);
    QTest::newRow("2 mirrored") << 2 << int(TopRight) << int(TopLeft);
    QTest::newRow("3 turned half") << 3 << int(BottomRight) << int(BottomLeft);
    QTest::newRow("4 flipped") << 4 << int(BottomLeft) << int(BottomRight);
    QTest::newRow("5 transposed") << 5 << int(TopLeft) << int(BottomLeft);
    // Turned clockwise, the stored top-left goes to the top right and the stored top-right to the
    // bottom right.
    QTest::newRow("6 turned a quarter right") << 6 << int(TopRight) << int(BottomRight);
    QTest::newRow("7 transversed") << 7 << int(BottomRight) << int(TopRight);
    QTest::newRow("8 turned a quarter left") << 8 << int(BottomLeft) << int(TopLeft);
}

void TestPictures::turnedAsExifSays()
{
    QFETCH(int, orientation);
    QFETCH(int, red);
    QFETCH(int, green);
    // PNG keeps the two colours exact, so they can be compared without any tolerance.
    const QByteArray png = crafted::pngWithOrientation(encoded(cornerPicture(), "PNG"), orientation);
    const PictureRead read = readPictureData(png, QSize(200, 200), QColor(0, 0, 255));
    QCOMPARE(int(read.status), int(PictureRead::Status::Read));
    QCOMPARE(QColor(colourAt(read.image, Corner(red))), QColor(255, 0, 0));
    QCOMPARE(QColor(colourAt(read.image, Corner(green))), QColor(0, 255, 0));

    // A JPEG is shown as Qt's own reader shows it when asked to turn it.
    const QByteArray jpeg = crafted::jpegWithOrientation(encoded(cornerPicture(), "JPEG"), orientation);
    QBuffer buffer;
    buffer.setData(jpeg);
    QImageReader viewer(&buffer, "jpeg");
    // Qt's reader leaves a picture as stored unless this is set, and the comparison needs it
    // turned.
    viewer.setAutoTransform(true);
    const QImage expected = viewer.read().convertToFormat(QImage::Format_RGB32);
    // Whole pictures are compared here, since JPEG blurs the exact corner colours. That also
    // covers the turning of the area between the corners.
    QCOMPARE(readPictureData(jpeg, QSize(200, 200), QColor(0, 0, 255)).image, expected);
}

QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
