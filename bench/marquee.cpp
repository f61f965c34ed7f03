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

    constexpr int Settle = 2000;
    constexpr int Steps = 100000;
    step(form, Settle);
    const long before = uniqueKiB();
    QElapsedTimer clock;
    clock.start();
    step(form, Steps);
    const double micros = double(clock.nsecsElapsed()) / Steps / 1000.0;
    const long after = uniqueKiB();
    // At 300 ms a step.
    const double hours = Steps * 0.3 / 3600;
    std::printf("%-44s %12.2f\n", "one step, microseconds", micros);
    std::printf("%-44s %12ld\n", "unique KiB before the steps", before);
    std::printf("%-44s %12.1f\n", "unique bytes kept per step", (after - before) * 1024.0 / Steps);
    std::printf("%-44s %12.3f\n", "as MB an hour of marquee", (after - before) / 1024.0 / hours);
    return 0;
}
