/*
 * Checks the About dialog: its layout, the film strip it plays, the ways it closes, and that the
 * game behind it carries on. The strip's art is one tall picture of 38 frames, and the tests
 * compare what the dialog shows with frames cut from that same picture. Most tests use a dialog
 * alone and either call its tick by hand or let its timer run; the last one opens it from the menu
 * of a whole game.
 */
#include "GameFixture.h"
#include "GameStates.h"

#include "Version.h"
#include "about/About.h"
#include "board/Marquee.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QtEndian>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

const QColor Bright(0, 0, 255);

// QImage's comparison also takes in the format, so the art and the shown picture are both
// converted to RGB32 before they are compared.
QImage strip() { return QImage(QStringLiteral(":/art/filmstrip.bmp")).convertToFormat(QImage::Format_RGB32); }

// Frames lie one below the other, 11 rows each: frame 37 covers rows 407 to 417, the last of the
// strip's 418.
QImage frame(int k) { return strip().copy(0, 11 * k, 178, 11); }

QImage shownStrip(About &about)
{
    return about.findChild<PictureBox *>(QStringLiteral("Picture1"))->image().bitmap().convertToFormat(QImage::Format_RGB32);
}

// The columns that hold a bright pixel in a frame.
std::pair<int, int> brightColumns(const QImage &image)
{
    // Both stay -1 when no pixel is bright. Columns are walked from left to right, so `first` is
    // set once and `last` is overwritten until the rightmost bright column.
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y) == Bright) {
                if (first < 0)
                    first = x;
                last = x;
            }
    return {first, last};
}

} // namespace

class TestAbout : public QObject
{
    Q_OBJECT

private slots:
    void windowAndGeometry();
    void stripIsBlackUntilTheFirstTick();
    void framesCycle();
    void secondOpeningStartsAtFrameZero();
    void stripArtFollowsTheHighlight();
    void onlyOkCloses();
    void gameIsUntouched();
};

void TestAbout::windowAndGeometry()
{
    About about;
    QCOMPARE(about.windowTitle(), QStringLiteral("Kvadrix - Version " KVADRIX_VERSION));
    QCOMPARE(about.size(), QSize(217, 204));
    // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
    QCOMPARE(about.minimumSize(), about.maximumSize());
    const Qt::WindowFlags flags = about.windowFlags();
    QVERIFY(!(flags & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                       Qt::WindowMaximizeButtonHint)));
    const auto *logo = about.findChild<QLabel *>(QStringLiteral("Image1"));
    const auto *label = about.findChild<QLabel *>(QStringLiteral("Label2"));
    const auto *ok = about.findChild<QPushButton *>(QStringLiteral("Command1"));
    const auto *shown = about.findChild<PictureBox *>(QStringLiteral("Picture1"));
    const auto *source = about.findChild<PictureBox *>(QStringLiteral("Picture2"));
    QCOMPARE(logo->geometry(), QRect(12, 16, 193, 95));
    QCOMPARE(logo->pixmap().size(), QSize(189, 91));
    QCOMPARE(ok->geometry(), QRect(60, 158, 97, 22));
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    // The label's width depends on its text and font, so its centring is worked out from the
    // actual width.
    QCOMPARE(label->x(), (217 - label->width()) / 2);
    QCOMPARE(label->y(), 130);
    QVERIFY(label->text().startsWith(QStringLiteral("******** ")));
    QVERIFY(label->text().endsWith(QStringLiteral(" *********")));
    QCOMPARE(shown->geometry(), QRect(18, 88, 178, 11));
    // The dialog is not shown yet, so isVisible() would be false for any child; isVisibleTo()
    // tells whether this one would appear along with the dialog.
    QVERIFY(!source->isVisibleTo(&about));
    QCOMPARE(source->picture().size(), QSize(178, 418));
    about.show();
    // The focus widget is only known once the window is active, hence the wait.
    QVERIFY(QTest::qWaitForWindowActive(&about));
    QCOMPARE(QApplication::focusWidget(), ok);
}

void TestAbout::stripIsBlackUntilTheFirstTick()
{
    About about;
    QImage black(178, 11, QImage::Format_RGB32);
    black.fill(Qt::black);
    QCOMPARE(shownStrip(about), black);
    QCOMPARE(about.frameIndex(), 0);
    // The timer starts when the dialog becomes active, a tick every 100 ms; the first
    // tick draws frame 0 (the strip is held there to be looked at).
    auto *timer = about.findChild<QTimer *>(QStringLiteral("Timer1"));
    // The first tick also stops the timer, so frame 0 cannot be replaced by frame 1 before it is
    // compared.
    QObject::connect(timer, &QTimer::timeout, timer, &QTimer::stop);
    about.show();
    // The index names the frame to be drawn next, so it is 1 while frame 0 is on show.
    QTRY_COMPARE(about.frameIndex(), 1);
    QCOMPARE(shownStrip(about), frame(0));
    QCOMPARE(timer->interval(), 100);
    QVERIFY(!timer->isSingleShot());
}

void TestAbout::framesCycle()
{
    About about;
    // 80 ticks pass the wrap twice: tick 38 draws frame 37 and sets the index back to 0, tick 39
    // draws frame 0 again, and tick 76 ends the second round.
    for (int tick = 1; tick <= 80; ++tick) {
        // Called directly, on a dialog that is never shown, so no timer tick comes in between.
        about.Timer1_Timer();
        QCOMPARE(shownStrip(about), frame((tick - 1) % 38));
        QCOMPARE(int(about.frameIndex()), tick % 38);
    }
}

void TestAbout::secondOpeningStartsAtFrameZero()
{
    {
        About first;
        for (int tick = 0; tick < 5; ++tick)
            first.Timer1_Timer();
        // The first dialog is left in the middle of a round, so an index shared between dialogs
        // would show up as 5 in the second.
        QCOMPARE(first.frameIndex(), 5);
    }
    About second;
    QCOMPARE(second.frameIndex(), 0);
    second.Timer1_Timer();
    QCOMPARE(shownStrip(second), frame(0));
}

void TestAbout::stripArtFollowsTheHighlight()
{
    QCOMPARE(strip().size(), QSize(178, 418));
    QFile file(QStringLiteral(":/art/filmstrip.bmp"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The depth is read from the file's own header, since strip() has already converted its
    // picture to 32 bits.
    QCOMPARE(qFromLittleEndian<quint16>(file.readAll().constData() + 28), quint16(4)); // bits per pixel
    QCOMPARE(brightColumns(frame(0)).first, -1);
    // Starting at -1 lets frame 1 pass; from then on neither end of the bright run may step back
    // to the left.
    int previousFirst = -1, previousLast = -1;
    for (int k = 1; k < 38; ++k) {
        const auto [first, last] = brightColumns(frame(k));
        QVERIFY2(first >= 0, qPrintable(QString::number(k)));
        QVERIFY(first >= previousFirst && last >= previousLast);
        if (k <= 7)
            QCOMPARE(first, brightColumns(frame(1)).first); // grows from the left edge
        previousFirst = first;
        previousLast = last;
    }
    // Then the run moves to the right across the whole line.
    QVERIFY(brightColumns(frame(30)).first > brightColumns(frame(8)).first + 120);
    // Frame 37 lights only the last character, frame 36 the last two.
    const auto [first37, last37] = brightColumns(frame(37));
    QVERIFY(last37 - first37 < 6);
    QVERIFY(last37 > 170);
    QVERIFY(brightColumns(frame(36)).first < first37);
    // Nothing but black, dark blue and bright blue.
    const QImage all = strip();
    for (int y = 0; y < all.height(); ++y)
        for (int x = 0; x < all.width(); ++x) {
            const QColor c = all.pixelColor(x, y);
            QVERIFY(c == Qt::black || c == QColor(0, 0, 128) || c == Bright);
        }
}

void TestAbout::onlyOkCloses()
{
    // Each key gets a fresh dialog, since the one before has been closed.
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        About about;
        about.show();
        QVERIFY(QTest::qWaitForWindowActive(&about));
        QTest::keyClick(&about, Qt::Key_Escape);
        about.close();
        // Neither Escape nor close() may have hidden the dialog.
        QVERIFY(about.isVisible());
        // The key goes to the widget that has the focus on opening, which is the OK button, so
        // nothing has to be clicked first.
        QTest::keyClick(QApplication::focusWidget(), key);
        QTRY_VERIFY(!about.isVisible());
        QCOMPARE(about.result(), int(QDialog::Accepted));
        QVERIFY(!about.findChild<QTimer *>(QStringLiteral("Timer1"))->isActive());
    }
}

void TestAbout::gameIsUntouched()
{
    GameFixture g;
    const board::Layout board = g.boardState();
    const int step = g.form->marqueeStep();
    int ticks = 0;
    // Counts the marquee's ticks from here on, for comparison with the steps the form has made by
    // the end.
    QObject::connect(marqueeTimer(g), &QTimer::timeout, [&] { ++ticks; });
    // The box is closed with OK once it is up and the marquee has ticked behind it, or
    // whatever modal box is up once that has taken far too long.
    bool closed = false;
    // After ten seconds the box is closed even without two ticks, so a stopped marquee fails the
    // check below instead of hanging the test.
    const QDeadlineTimer deadline(10000);
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        auto *about = qobject_cast<About *>(modal);
        if (about && about->isVisible() && (ticks >= 2 || deadline.hasExpired())) {
            QTest::mouseClick(about->findChild<QPushButton *>(QStringLiteral("Command1")), Qt::LeftButton);
            closed = true;
        } else if (auto *other = qobject_cast<QDialog *>(modal); other && !about && deadline.hasExpired()) {
            other->done(QDialog::Rejected);
        }
    });
    // Has to run before the trigger: the box holds up trigger() until it is closed, and this timer
    // is what closes it, from within the box's event loop.
    closer.start(10);
    QVERIFY(g.enabled("abo"));
    g.trigger("abo");
    closer.stop();
    QVERIFY2(closed, "About did not open its box");
    QVERIFY2(ticks >= 2, "the marquee stopped behind the box");
    QCOMPARE(g.boardState(), board);
    QVERIFY(g.enabled("fil") && g.enabled("hlp") && !g.enabled("ng"));
    // The fixture emptied the log after start-up, so any entry would be a sound played or stopped
    // on account of the box.
    QVERIFY(g.player->log.isEmpty());
    // Each tick moves the marquee one step on, wrapping at the frame count: from step 0, three
    // ticks lead to step 3.
    QCOMPARE(g.form->marqueeStep(), (step + ticks) % MarqueeFrameCount);
    QCOMPARE(g.form->caption(), marqueeFrame(g.form->marqueeStep()));
}

// Supplies a main() that creates the QApplication the widgets need and runs the private slots in
// the order they are declared. The class has Q_OBJECT in a .cpp file, so moc's output is included
// below.
QTEST_MAIN(TestAbout)
#include "tst_about.moc"
