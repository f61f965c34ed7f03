// Marquee benchmark: the window's memory over many steps of the caption's marquee,
// run faster than its timer, on the X server the environment names. An idle game
// does nothing else, so what a step keeps is what an idle game grows by.

#include "sound/Sounds.h"
#include "window/Form15.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

class SilentPlayer : public WavePlayer
{
public:
    bool isPlaying() override { return false; }
    void stop() override {}

protected:
    bool start(QByteArrayView) override { return true; }
};

// Unique set size: the pages of the process's own, in KiB.
long uniqueKiB()
{
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    if (!rollup.open(QIODevice::ReadOnly))
        return -1;
    long total = 0;
    for (const QByteArray &line : rollup.readAll().split('\n'))
        if (line.startsWith("Private_"))
            total += line.simplified().split(' ').value(1).toLong();
    return total;
}

void step(Form15 &form, int steps)
{
    for (int i = 0; i < steps; ++i) {
        form.Timer1_Timer();
        QCoreApplication::processEvents();
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir lock;
    Sounds sounds(std::make_unique<SilentPlayer>());
    Form15 form(sounds, lock.filePath(QStringLiteral("lock")));
    form.Form_Load();
    form.show();
    (void)QTest::qWaitForWindowExposed(&form);

    // Three rounds after a settling one: memory that levels off keeps nothing in the
    // later rounds, a leak keeps the same in each.
    constexpr int Round = 50000;
    step(form, Round);
    std::printf("%-44s %12ld\n", "unique KiB after the settling round", uniqueKiB());
    for (int round = 1; round <= 3; ++round) {
        const long before = uniqueKiB();
        QElapsedTimer clock;
        clock.start();
        step(form, Round);
        const double micros = double(clock.nsecsElapsed()) / Round / 1000.0;
        const long kept = uniqueKiB() - before;
        std::printf("round %d: %-35s %12.2f\n", round, "one step, microseconds", micros);
        // At 300 ms a step, a round is 4.2 hours of an idle game.
        std::printf("round %d: %-35s %12.1f\n", round, "unique bytes kept per step", kept * 1024.0 / Round);
    }
    return 0;
}
