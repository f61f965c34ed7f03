/*
 * Plays 4000 random steps against one game and checks after every step that it is still in a state
 * the other tests know. Clicks, menu commands, dealt boards and file choices draw on one random
 * generator, while starting sounds queue further presses that arrive between steps. Each step's
 * flags are looked up among the known states, then the board is checked as either in play or
 * solved. Resident memory is compared with a reading taken after a warm-up.
 */
#include "GameFixture.h"
#include "GameStates.h"

#include <QFile>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <set>
#include <unistd.h>

namespace {

// The second field of statm counts resident pages, so 1500 pages of 4096 bytes give 1500 * 4 =
// 6000 KiB. An unreadable file gives 0.
long residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// The states without the two flags that vary within one state: Close's own flag,
// and the marquee, which runs on until the first solved board.
QString withoutVaryingFlags(QString flags)
{
    // The pattern takes one following space with the flag; trimmed() removes the space left over
    // when the flag stood last.
    static const QRegularExpression varying(QStringLiteral("(rfr|marquee)=\\d ?"));
    return flags.remove(varying).trimmed();
}

} // namespace

class TestSoak : public QObject
{
    Q_OBJECT

private slots:
    void thousandsOfRandomEvents();
};

void TestSoak::thousandsOfRandomEvents()
{
    GameFixture g;
    QTemporaryDir folder;
    QImage picture(200, 200, QImage::Format_RGB32);
    picture.fill(QColor(90, 160, 40));
    picture.save(folder.filePath(QStringLiteral("good.bmp")));
    picture.copy(0, 0, 120, 200).save(folder.filePath(QStringLiteral("narrow.bmp")));
    const QStringList answers = {folder.filePath(QStringLiteral("good.bmp")), folder.filePath(QStringLiteral("narrow.bmp")), QString()};

    // The fixed seed repeats the same draws on every run. The chooser, the sound hook and the loop
    // share them, so one added draw changes everything after it.
    QRandomGenerator random(4242);
    g.form->commonDialog().setChooser([&](const QString &) -> std::optional<QString> {
        const QString answer = answers[int(random.bounded(3))];
        return answer.isEmpty() ? std::nullopt : std::optional<QString>(answer);
    });
    int warnings = 0;
    g.form->setMessageBox([&](const QString &, const QString &) { ++warnings; });
    int queued = 0;
    // Posted presses wait for the event loop instead of running inside the call that starts the
    // sound. A press may itself start a sound and post more, so the cap of 5000 ends the chain.
    g.player->onStart = [&](int) {
        for (int i = int(random.bounded(3)); i > 0 && queued < 5000; --i, ++queued)
            QCoreApplication::postEvent(g.form->cell(1 + int(random.bounded(16))),
                                        new QMouseEvent(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10),
                                                        Qt::RightButton, Qt::RightButton, {}));
    };

    std::set<QString> known;
    for (const auto &[name, expected] : gameStates())
        known.insert(withoutVaryingFlags(expected));

    const char *commands[] = {"nor", "sup", "hlp2", "aicv", "op", "rfr"};
    // Pairs with commands by index: a command is triggered only while both it and its menu are
    // enabled.
    const char *menus[] = {"ng", "ng", "hlp", "bgs", "fil", "fil"};
    [[maybe_unused]] long warmedUp = 0;
    for (int step = 0; step < 4000; ++step) {
        // Memory is first read here, so that what is allocated once on first use doesn't count as
        // growth.
        if (step == 1000)
            warmedUp = residentKiB();
        const int what = int(random.bounded(100));
        if (g.form->image35()->isVisible() && what < 30) {
            g.clickAt(g.form->image35()->mapTo(g.form.get(), QPoint(int(random.bounded(200)), int(random.bounded(200)))));
        } else if (what < 70) {
            const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
            g.click(1 + int(random.bounded(16)), buttons[random.bounded(3)]);
        } else if (what < 75 && g.form->cell(1)->isEnabled() && !g.form->image35()->isVisible()) {
            // Random clicks would hardly ever solve a board, so one is dealt a single move short
            // and finished here.
            g.form->deal(OneMoveFromSolved);
            g.click(16);
        } else {
            const int c = int(random.bounded(6));
            if (g.enabled(menus[c]) && g.enabled(commands[c]))
                g.trigger(commands[c]);
        }

        const QString state = withoutVaryingFlags(flags(g));
        QVERIFY2(known.contains(state), qPrintable(QStringLiteral("step %1: %2").arg(step).arg(state)));
        // A disabled first cell marks a solved board: tiles 1 to 15 in order, and holder 33's
        // picture in the last cell.
        if (g.form->cell(1)->isEnabled()) {
            QVERIFY2(g.holdsEveryTileOnce(), qPrintable(QString::number(step)));
        } else {
            const board::Layout solved = g.boardState();
            for (int k = 1; k <= 15; ++k)
                QCOMPARE(solved[std::size_t(k - 1)], k);
            QVERIFY(g.form->cell(16)->picture() == g.form->holder(33)->picture());
        }
    }
    // Guards against a run that passes because queued presses or message boxes hardly occurred.
    QVERIFY(queued > 500);
    QVERIFY(warnings > 10);
#if !defined(__SANITIZE_ADDRESS__)
    const long grown = residentKiB() - warmedUp;
    // (AddressSanitizer holds freed memory back on purpose; there this says nothing.)
    QVERIFY2(grown < 8 * 1024, qPrintable(QStringLiteral("resident memory grew by %1 KiB").arg(grown)));
#endif
}

QTEST_MAIN(TestSoak)
#include "tst_soak.moc"
