// The game on a screen of two device pixels a pixel, and pictures drawn for other
// ratios: the board, the whole picture and the About box show the sharper art pixel
// for pixel; a player's picture keeps its own pixels; tiles stay the same objects;
// a screen reader is told places in the screen's pixels.

#include "GameFixture.h"

#include "about/About.h"
#include "art/Art.h"
#include "pictures/Pieces.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QPainter>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

constexpr qreal ScreenRatio = 2;

QImage rgb32(const QImage &image) { return image.convertToFormat(QImage::Format_RGB32); }

QImage sharperArt(const QString &name, int scale = 2)
{
    return rgb32(QImage(QStringLiteral(":/art/%1@%2x.png").arg(name).arg(scale)));
}

QString tileName(int tile) { return QStringLiteral("tile%1").arg(tile, 2, 10, QLatin1Char('0')); }

// What a picture looks like drawn at (0, 0) on a device of this pixel ratio.
QImage drawnAt(const Picture &picture, qreal ratio)
{
    const QSize size = picture.size();
    QImage device(qRound(size.width() * ratio), qRound(size.height() * ratio), QImage::Format_RGB32);
    device.setDevicePixelRatio(ratio);
    device.fill(Qt::black);
    QPainter painter(&device);
    picture.drawAt(painter, 0, 0);
    return device;
}

// Whether an image is nothing but 2 x 2 blocks of one colour, a 1x image blown up.
bool madeOfBlocks(const QImage &image)
{
    for (int y = 0; y + 1 < image.height(); y += 2)
        for (int x = 0; x + 1 < image.width(); x += 2) {
            const QRgb p = image.pixel(x, y);
            if (image.pixel(x + 1, y) != p || image.pixel(x, y + 1) != p || image.pixel(x + 1, y + 1) != p)
                return false;
        }
    return true;
}

} // namespace

class TestScaling : public QObject
{
    Q_OBJECT

private slots:
    void sharperDrawingsAreMadeOnlyWhenADeviceNeedsThem();
    void fractionalRatioScalesTheNextLargerDrawingSmoothly();
    void boardShowsTheSharperKeys();
    void wholePictureIsMadeOfTheSharperKeys();
    void playersPictureKeepsItsPixelsAndRestoringBringsBackSharpKeys();
    void aboutBoxShowsTheSharperLogoAndStrip();
    void screenReaderPlacesInDevicePixels();
    void itemViewsAndTextInDevicePixels();
};

void TestScaling::sharperDrawingsAreMadeOnlyWhenADeviceNeedsThem()
{
    QList<int> asked;
    QImage oneX(4, 4, QImage::Format_RGB32);
    oneX.fill(Qt::red);
    const Picture picture = Picture::fromImage(oneX, [&asked](int scale) {
        asked << scale;
        QImage image(4 * scale, 4 * scale, QImage::Format_RGB32);
        image.fill(scale == 2 ? Qt::green : Qt::blue);
        image.setDevicePixelRatio(scale);
        return image;
    });
    const Picture same = picture;
    QCOMPARE(drawnAt(picture, 1).pixelColor(1, 1), QColor(Qt::red));
    QVERIFY(asked.isEmpty());
    QCOMPARE(drawnAt(same, 2).pixelColor(5, 5), QColor(Qt::green));
    QCOMPARE(drawnAt(picture, 2).pixelColor(5, 5), QColor(Qt::green));
    QCOMPARE(drawnAt(picture, 1.5).pixelColor(3, 3), QColor(Qt::green)); // the next larger drawing
    QCOMPARE(asked, QList<int>{2});
    QCOMPARE(drawnAt(picture, 3).pixelColor(7, 7), QColor(Qt::blue));
    QCOMPARE(asked, (QList<int>{2, 3}));
    QVERIFY(same == picture);

    // A drawing of another size is never shown: the picture's own pixels stand in.
    const Picture misfit = Picture::fromImage(oneX, [](int) { return QImage(5, 5, QImage::Format_RGB32); });
    QCOMPARE(misfit.bitmapFor(2).size(), QSize(4, 4));
    QCOMPARE(drawnAt(misfit, 2).pixelColor(5, 5), QColor(Qt::red));
}

void TestScaling::fractionalRatioScalesTheNextLargerDrawingSmoothly()
{
    const Picture key = art::boardPicture(tileName(1));
    const QImage drawn = drawnAt(key, 1.5);
    QCOMPARE(drawn.size(), QSize(75, 75));
    // The dark band along the bottom, 9 pixels at 1x and 13 or 14 here: blown up
    // from 1x, some of its rows would come twice.
    for (int y = 63; y < 75; ++y)
        QVERIFY2(qBlue(drawn.pixel(18, y)) < qBlue(drawn.pixel(18, y - 1)), qPrintable(QString::number(y)));
    // Scaled back down, it is the 1x key.
    const QImage back = drawn.scaled(50, 50, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage oneX = rgb32(key.bitmap());
    qint64 sum = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x)
            sum += qAbs(qBlue(back.pixel(x, y)) - qBlue(oneX.pixel(x, y))) + qAbs(qRed(back.pixel(x, y)) - qRed(oneX.pixel(x, y)));
    QVERIFY2(sum / (2.0 * 50 * 50) < 6, qPrintable(QString::number(sum / (2.0 * 50 * 50))));
}

void TestScaling::boardShowsTheSharperKeys()
{
    GameFixture g;
    QCOMPARE(g.form->devicePixelRatioF(), ScreenRatio);
    QVERIFY(g.holdsEveryTileOnce());
    for (int k = 1; k <= 16; ++k) {
        const int shown = g.boardState()[std::size_t(k - 1)];
        const QImage cell = rgb32(g.form->cell(k)->grab().toImage());
        QCOMPARE(cell.size(), QSize(100, 100));
        QVERIFY2(!madeOfBlocks(cell), qPrintable(QString::number(k)));
        QCOMPARE(cell, sharperArt(shown == board::Blank ? QStringLiteral("blank") : tileName(shown)));
    }
}

void TestScaling::wholePictureIsMadeOfTheSharperKeys()
{
    GameFixture g;
    const QImage whole = rgb32(g.form->defaultPics()[0].bitmap());
    QCOMPARE(whole.size(), QSize(400, 400));
    for (int i = 0; i < 15; ++i) {
        const QRect piece(pieceRect(i).topLeft() * 2, pieceRect(i).size() * 2);
        QCOMPARE(whole.copy(piece), sharperArt(tileName(i + 1)));
    }
    g.form->menuItem("hlp2")->trigger();
    QCOMPARE(rgb32(g.form->image35()->grab().toImage()), whole);
}

void TestScaling::playersPictureKeepsItsPixelsAndRestoringBringsBackSharpKeys()
{
    QTemporaryDir folder;
    QImage own(200, 200, QImage::Format_RGB32);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            own.setPixel(x, y, qRgb(x, y, (x * y) % 256));
    const QString path = folder.filePath(QStringLiteral("own.png"));
    QVERIFY(own.save(path));

    GameFixture g;
    g.form->commonDialog().setChooser([path](const QString &) { return std::optional<QString>(path); });
    g.trigger("op");
    QVERIFY(g.form->menuItem("rfr")->isEnabled());
    for (int tile = 1; tile <= 15; ++tile) {
        const QImage piece = g.form->holder(controls::tileHolder(tile))->picture().bitmap();
        QCOMPARE(piece.size(), QSize(50, 50));
        QCOMPARE(rgb32(piece), own.copy(pieceRect(tile - 1)));
    }
    // Shown at 2x, a piece is scaled smoothly, not blown up into blocks.
    const board::Layout state = g.boardState();
    const int k = int(std::find(state.begin(), state.end(), 1) - state.begin()) + 1;
    QVERIFY(!madeOfBlocks(rgb32(g.form->cell(k)->grab().toImage())));

    g.trigger("rfr");
    for (int tile = 1; tile <= 15; ++tile) {
        const QImage key = g.form->holder(controls::tileHolder(tile))->picture().bitmapFor(ScreenRatio);
        QCOMPARE(key.devicePixelRatio(), ScreenRatio);
        QCOMPARE(rgb32(key), sharperArt(tileName(tile)));
    }
    QVERIFY(g.holdsEveryTileOnce());
}

void TestScaling::aboutBoxShowsTheSharperLogoAndStrip()
{
    About about;
    const QPixmap logo = about.findChild<QLabel *>(QStringLiteral("Image1"))->pixmap();
    QCOMPARE(logo.devicePixelRatio(), ScreenRatio);
    QCOMPARE(rgb32(logo.toImage()), sharperArt(QStringLiteral("logo")));
    about.Timer1_Timer();
    about.Timer1_Timer();
    const QImage frame = rgb32(about.findChild<PictureBox *>(QStringLiteral("Picture1"))->grab().toImage());
    const int w = About::FrameWidth * 2, h = About::FrameHeight * 2;
    QCOMPARE(frame, sharperArt(QStringLiteral("filmstrip")).copy(0, h, w, h));
}

namespace {

QAccessibleInterface *accessible(QObject *object) { return QAccessible::queryAccessibleInterface(object); }

// A place on the screen in the screen's own pixels, from one in Qt's within `widget`.
QRect devicePixels(const QWidget *widget, const QRect &inWidget)
{
    const QPoint origin = widget->screen()->geometry().topLeft();
    const QPoint logical = widget->mapToGlobal(inWidget.topLeft());
    return {origin + (logical - origin) * ScreenRatio, inWidget.size() * ScreenRatio};
}
QRect devicePixels(const QWidget *widget) { return devicePixels(widget, widget->rect()); }

// What a screen reader finds at a point of the screen, from the top.
QAccessibleInterface *foundAt(QAccessibleInterface *top, const QPoint &point)
{
    QAccessibleInterface *found = nullptr;
    for (QAccessibleInterface *next = top->childAt(point.x(), point.y()); next; next = next->childAt(point.x(), point.y()))
        found = next;
    return found;
}

} // namespace

// Assistive tools (a magnifier, a screen reader's mouse review) take places on the
// screen in the screen's own pixels, and points in them: the window, its menu bar and
// board, and what lies at a point. An entry is the same object however it is reached.
void TestScaling::screenReaderPlacesInDevicePixels()
{
    GameFixture g;
    QCOMPARE(accessible(g.form.get())->rect(), devicePixels(g.form.get()));
    for (int k : {1, 6, 16}) {
        QWidget *cell = g.form->cell(k);
        QCOMPARE(accessible(cell)->rect(), devicePixels(cell));
        QCOMPARE(foundAt(accessible(g.form.get()), devicePixels(cell).center()), accessible(cell));
    }
    QWidget *board = g.form->cell(1)->parentWidget();
    QCOMPARE(accessible(board)->rect(), devicePixels(board));

    QMenuBar *bar = g.form->menuBar();
    for (int i = 0; i < bar->actions().size(); ++i) {
        QAccessibleInterface *entry = accessible(bar)->child(i);
        QCOMPARE(entry, accessible(bar)->child(i));
        const QRect place = devicePixels(bar, bar->actionGeometry(bar->actions()[i]));
        QCOMPARE(entry->rect(), place);
        QCOMPARE(foundAt(accessible(g.form.get()), place.center()), entry);
        QCOMPARE(entry->parent(), accessible(bar));
    }
}

// The same for the toolkit's other widgets: an item view's cells, dropped with the
// cells they stand for when its model changes, and a text field's characters.
void TestScaling::itemViewsAndTextInDevicePixels()
{
    GameFixture g; // the game's accessibility, for every widget
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *view = new QListView;
    QStringListModel model({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    view->setModel(&model);
    auto *field = new QLineEdit(QStringLiteral("kvadrix"));
    layout->addWidget(view);
    layout->addWidget(field);
    window.move(30, 20);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QAccessibleInterface *list = accessible(view);
    QAccessibleInterface *second = list->child(1);
    const QRect place = devicePixels(view->viewport(), view->visualRect(model.index(1)));
    QCOMPARE(second->rect(), place);
    QCOMPARE(list->tableInterface()->cellAt(1, 0), second);
    QCOMPARE(foundAt(accessible(&window), place.center()), second);
    QCOMPARE(second->tableCellInterface()->table(), list);

    const QAccessible::Id gone = QAccessible::uniqueId(second);
    model.setStringList({QStringLiteral("four")});
    // What the toolkit does with the view's news while a screen reader listens.
    QAccessibleTableModelChangeEvent reset(view, QAccessibleTableModelChangeEvent::ModelReset);
    list->tableInterface()->modelChange(&reset);
    QCOMPARE(QAccessible::accessibleInterface(gone), nullptr);
    QCOMPARE(list->child(0)->text(QAccessible::Name), QStringLiteral("four"));
    QCOMPARE(list->child(0)->rect(), devicePixels(view->viewport(), view->visualRect(model.index(0))));

    QAccessibleTextInterface *text = accessible(field)->textInterface();
    const QRect third = text->characterRect(2);
    QVERIFY2(devicePixels(field).contains(third), qPrintable(QStringLiteral("%1,%2").arg(third.x()).arg(third.y())));
    QCOMPARE(text->offsetAtPoint(third.center()), 2);
    QVERIFY(text->characterRect(3).left() >= third.right());
}

int main(int argc, char *argv[])
{
    qputenv("QT_SCALE_FACTOR", QByteArray::number(ScreenRatio));
    QApplication app(argc, argv);
    TestScaling test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_scaling.moc"
