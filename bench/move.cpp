// Move benchmark: what one move costs in the handler, how much of the window it
// repaints and how many pixels it copies. Runs on any Qt platform.

#include "BenchWindow.h"

#include "board/Board.h"
#include "toolkit/PictureBox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <set>

namespace {

// Adds up the area of every paint event the window's widgets receive.
class PaintMeter : public QObject
{
public:
    qint64 area = 0;
    int events = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            for (const QRect &r : static_cast<QPaintEvent *>(event)->region())
                area += qint64(r.width()) * r.height();
            ++events;
        }
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    BenchWindow window;
    Form15 &form = window.form;
    form.deal(board::NormalLayouts[0]); // blank in cell 16; cells 12 and 16 trade places

    std::set<qint64> holderImages;
    for (int n = 17; n <= 33; ++n)
        holderImages.insert(form.holder(n)->picture().bitmap().cacheKey());

    constexpr int Moves = 20000;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < Moves; ++i)
        form.cellMouseDown(i % 2 ? 16 : 12);
    const double handlerMicros = double(clock.nsecsElapsed()) / Moves / 1000.0;

    PaintMeter meter;
    for (QWidget *w : form.findChildren<QWidget *>())
        w->installEventFilter(&meter);
    form.installEventFilter(&meter);
    constexpr int PaintedMoves = 500;
    double toPixelsMicros = 0;
    for (int i = 0; i < PaintedMoves; ++i) {
        clock.restart();
        QTest::mousePress(form.cell(i % 2 ? 16 : 12), Qt::LeftButton);
        QCoreApplication::processEvents(); // the repaint of what the move changed
        toPixelsMicros += double(clock.nsecsElapsed()) / 1000.0;
    }

    // Pixels copied: the cells must still show the holders' own images.
    int foreign = 0;
    for (int k = 1; k <= 16; ++k)
        foreign += !holderImages.contains(form.cell(k)->picture().bitmap().cacheKey());

    std::printf("%-44s %12.2f\n", "move handler, microseconds", handlerMicros);
    std::printf("%-44s %12.2f\n", "mouse-down to repainted, microseconds", toPixelsMicros / PaintedMoves);
    std::printf("%-44s %12.1f\n", "repainted area per move, pixels", double(meter.area) / PaintedMoves);
    std::printf("%-44s %12.2f\n", "paint events per move", double(meter.events) / PaintedMoves);
    std::printf("%-44s %12d\n", "cell pictures not shared with a holder", foreign);
    return foreign == 0 ? 0 : 1;
}
