// Marquee benchmark: the window's memory over many steps of the caption's marquee on
// the X server the environment names, its timer run every 5 ms instead of 300 so that
// hours of an idle game pass in a minute. An idle game does nothing else, so what the
// steps keep is what an idle game grows by.

#include "BenchWindow.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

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

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    BenchWindow window;
    Form15 &form = window.form;
    auto *marquee = form.findChild<QTimer *>(QStringLiteral("Timer1"));
    int steps = 0;
    QObject::connect(marquee, &QTimer::timeout, [&steps] { ++steps; });
    marquee->setInterval(5);

    // Three rounds after a settling one: memory that levels off keeps nothing in the
    // later rounds, a leak keeps the same in each.
    constexpr int RoundMs = 15000;
    runFor(RoundMs);
    std::printf("%-44s %12ld\n", "unique KiB after the settling round", uniqueKiB());
    for (int round = 1; round <= 3; ++round) {
        const long before = uniqueKiB();
        steps = 0;
        runFor(RoundMs);
        const long kept = uniqueKiB() - before;
        std::printf("round %d: %-35s %12d\n", round, "marquee steps", steps);
        std::printf("round %d: %-35s %12.1f\n", round, "unique bytes kept per step", kept * 1024.0 / steps);
        // At 300 ms a step.
        std::printf("round %d: %-35s %12.3f\n", round, "as MB an hour of an idle game", kept / 1024.0 / (steps * 0.3 / 3600));
    }
    return 0;
}
