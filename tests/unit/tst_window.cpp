/*
 * Drives the sliding-tile game's main window through a GameFixture and checks the board, menus,
 * caption marquee, sounds, single-instance lock, keyboard and accessibility against expected
 * values. Tests that need a window build a fresh fixture, put the board in a known layout with
 * deal(), act by click, key, menu entry or timer tick, then read back boardState(), the caption
 * and the log of the fixture's player. The helpers solve(), choose() and apply() turn named steps
 * into such actions, so the state tables can be written as lists of words. The New game menu is
 * greyed during a first or normal game, so tests solve the board before they choose from it. The
 * lock tests work instead on real lock files, sockets and child processes in temporary folders.
 */
#include "GameFixture.h"
#include "GameStates.h"

#include "board/Board.h"
#include "board/Marquee.h"

#include <QAccessible>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>

#include <cstring>
#include <map>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Reaches the solved state from whatever board is showing: the dealt layout has its blank in cell
// 15, so the tile in cell 16 slides left and completes the picture. The press goes through the
// ordinary move, with its sound and its solved test, so the log gains a "play 61".
void solve(GameFixture &g)
{
    g.form->deal(OneMoveFromSolved);
    g.click(16);
}

// Chooses a menu entry as a user can: only when it and its menu are enabled.
void choose(GameFixture &g, const char *menu, const char *entry)
{
    // QVERIFY2 returns from this helper alone: a greyed menu records a failure and the entry is
    // not triggered, but the calling test runs on to its next line.
    QVERIFY2(g.enabled(menu) && g.enabled(entry), entry);
    g.trigger(entry);
}

// Each step is one event of the transitions table.
void apply(GameFixture &g, const QString &step)
{
    // These words must match the strings in the data tables exactly. The overlay is pressed with
    // the right button, at a point inside the 200 x 200 picture, so the step also shows that
    // hiding it does not take a left press. A misspelt word ends in QFAIL instead of passing as a
    // step that did nothing.
    if (step == "solve") solve(g);
    else if (step == "Normal") choose(g, "ng", "nor");
    else if (step == "Super Hard") choose(g, "ng", "sup");
    else if (step == "Help") choose(g, "hlp", "hlp2");
    else if (step == "click overlay") g.clickAt(g.form->image35()->mapTo(g.form.get(), QPoint(100, 100)), Qt::RightButton);
    else if (step == "Absent") choose(g, "bgs", "aicv");
    else QFAIL(qPrintable("unknown step " + step));
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data is not a test itself:
// it fills the table from which the slot of the same name without the suffix is run once per row,
// with QFETCH reading the columns by name.
class TestWindow : public QObject
{
    Q_OBJECT

private slots:
    void windowAtStartUp();
    void menuBarShowsAllMenus();
    void menuFontIsOnlyEverMadeSmaller_data();
    void menuFontIsOnlyEverMadeSmaller();
    void moveRule_data();
    void moveRule();
    void solvedTransition();
    void lockedBoardLooksLikeTheSolvedPicture();
    void normalGameRepeatsOnlyEveryRunSteps();
    void normalSequenceWraps();
    void superHardKeepsTheNormalSequence();
    void previewReadsTheHoldersNotTheCells();
    void stateTable_data();
    void stateTable();
    void transitions_data();
    void transitions();
    void overlayCommandsCutTheSoundAndPlayTheirOwn();
    void marqueeCyclesUntilSolved();
    void marqueeKeepsRunningThroughHelp();
    void pressesInsideTheYieldWaitForTheMove();
    void solvedTestSeesTheBoardTheMoveLeft();
    void closeInsideTheYieldEndsTheMove();
    void exitStopsTheSound();
    void singleInstanceAcrossProcesses();
    void arrowsSlideTheTileTowardsTheBlank_data();
    void arrowsSlideTheTileTowardsTheBlank();
    void keysLeaveTheOverlay_data();
    void keysLeaveTheOverlay();
    void lockLostLaterNeverUnloads();
    void onlyTheUsersOwnLockCounts_data();
    void onlyTheUsersOwnLockCounts();
    void lockWithoutARuntimeFolderIsInAPrivateOne();
    void silentConnectionsNeverHoldTheGameUp();
    void accessibleNamesFollowTheTiles();
    void screenReaderFocusFollowsTheGame();
    void greyedEntriesAreReachedButNeverChosen();
    void keyboardWalksTheBarThroughGreyedMenus_data();
    void keyboardWalksTheBarThroughGreyedMenus();
};

void TestWindow::windowAtStartUp()
{
    GameFixture g;
    QCOMPARE(g.form->caption(), QString());
    // The 200 x 200 board starts at (8, 8), as the grab in lockedBoardLooksLikeTheSolvedPicture
    // shows, which leaves 9 pixels to its right and 7 below.
    QCOMPARE(g.form->centralWidget()->size(), QSize(217, 215));
    // Equal limits are what make the window impossible to resize.
    QCOMPARE(g.form->minimumSize(), g.form->maximumSize());
    QVERIFY(!(g.form->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(g.form->windowFlags() & Qt::WindowMinimizeButtonHint);
    QCOMPARE(g.form->restartMark(), 0);
    // The test accepts any of the 50 normal layouts as the first one, and then requires the board
    // to be the layout that the index names.
    const int index = g.form->layoutIndex();
    QVERIFY(index >= 0 && index < 50);
    QCOMPARE(g.boardState(), board::NormalLayouts[std::size_t(index)]);
    // Holders 18 to 33 carry the sixteen pieces of the solved picture in cell order, so 33 is the
    // bottom right piece, the one that fills the blank when the board is solved.
    QVERIFY(g.form->holder(33)->picture() == g.form->holder(17)->picture());
    QVERIFY(marqueeTimer(g)->isActive());
    QCOMPARE(marqueeTimer(g)->interval(), 300);
    QVERIFY(g.action("son")->isChecked());
    QVERIFY(!g.action("soff")->isChecked());
    // Start-up is silent: not even a "stop" may reach the player before the user acts.
    QVERIFY(g.player->log.isEmpty());
    // Centred on its screen, frame included, once the frame is known.
    QTRY_COMPARE(g.form->frameGeometry().topLeft(), g.centredFramePosition());
}

void TestWindow::menuBarShowsAllMenus()
{
    GameFixture g;
    QMenuBar *bar = g.form->menuBar();
    QCOMPARE(bar->width(), 217);
    QStringList captions;
    for (QAction *top : bar->actions()) {
        captions << top->text();
        const QRect place = bar->actionGeometry(top);
        // The bar is only 217 pixels wide. A menu that did not fit would have an empty place or a
        // right edge past the bar, so both are checked for each caption.
        QVERIFY2(!place.isEmpty() && place.right() < bar->width(), qPrintable(top->text()));
    }
    QCOMPARE(captions, (QStringList{"&Puzzle", "Ne&w game", "&BGSound", "&Help"}));
    QStringList entries;
    // The entries of the four menus are flattened into one list in bar order, with "-" for a
    // separator, so a single comparison covers captions, order and grouping.
    for (QAction *top : bar->actions())
        for (QAction *entry : top->menu()->actions())
            entries << (entry->isSeparator() ? QStringLiteral("-") : entry->text());
    QCOMPARE(entries, (QStringList{"&Open", "&Close", "-", "&Exit", "&Normal", "&Super Hard",
                                   "Absent in current version", "Sound o&n", "Sound o&ff", "He&lp", "-", "&About"}));
}

namespace {

// The program's style with items far wider than its own, so that no font fits the
// four menus on the bar.
class WideMenuItems : public MenuBarStyle
{
public:
    // Widens only the items on the bar and leaves all other contents as the base style measures
    // them. Four items with 60 extra pixels each need 240 before any text is counted, which is
    // already more than the bar's 217.
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override
    {
        QSize result = MenuBarStyle::sizeFromContents(type, option, size, widget);
        if (type == CT_MenuBarItem)
            result.rwidth() += 60;
        return result;
    }
};

} // namespace

void TestWindow::menuFontIsOnlyEverMadeSmaller_data()
{
    QTest::addColumn<int>("pixels");
    // The pixel size expected on the bar after fitting, given that with WideMenuItems no size is
    // ever small enough.
    QTest::addColumn<int>("fitted");
    // Down to the smallest size the bar takes, and never below it or above its own.
    QTest::newRow("12 px") << 12 << 8;
    QTest::newRow("9 px") << 9 << 8;
    QTest::newRow("8 px") << 8 << 8;
    // A font that starts below 8 must be left as it is: raising it to 8 would make it larger.
    QTest::newRow("6 px") << 6 << 6;
}

void TestWindow::menuFontIsOnlyEverMadeSmaller()
{
    QFETCH(int, pixels);
    QFETCH(int, fitted);
    const QFont appFont = QApplication::font();
    QFont font = appFont;
    font.setPixelSize(pixels);
    // Font and style are set on the application before the fixture exists, so that the window is
    // built with them.
    QApplication::setFont(font);
    QApplication::setStyle(new WideMenuItems);
    // Declared before the fixture, so it runs after the fixture is destroyed and the window never
    // sees the style change back. It also runs when a check fails and returns early, which keeps
    // the wide style out of later tests. QApplication owns the style it is given and deletes the
    // one it replaces.
    const auto restore = qScopeGuard([&] {
        QApplication::setStyle(new MenuBarStyle);
        QApplication::setFont(appFont);
    });
    GameFixture g;
    // The menus still do not fit after the shrinking, which shows that it stopped at its lower
    // limit and not because a size was found that fits.
    QVERIFY(g.form->menuBar()->sizeHint().width() > 217);
    QCOMPARE(QFontInfo(g.form->menuBar()->font()).pixelSize(), fitted);
}

void TestWindow::moveRule_data()
{
    // Cells are numbered 1 to 16, row by row in fours, so the neighbours of cell 6 are 2, 5, 7 and
    // 10.
    QTest::addColumn<int>("blank");
    QTest::addColumn<int>("clicked");
    QTest::addColumn<bool>("moves");
    QTest::newRow("tile above the blank") << 6 << 2 << true;
    QTest::newRow("tile below the blank") << 6 << 10 << true;
    QTest::newRow("tile left of the blank") << 6 << 5 << true;
    QTest::newRow("tile right of the blank") << 6 << 7 << true;
    QTest::newRow("corner cell") << 2 << 1 << true;
    QTest::newRow("last cell") << 12 << 16 << true;
    QTest::newRow("the blank itself") << 6 << 6 << false;
    QTest::newRow("diagonal") << 6 << 1 << false;
    QTest::newRow("diagonal below") << 6 << 11 << false;
    QTest::newRow("two away") << 6 << 8 << false;
    // Cells 4 and 5 differ by one, yet 4 ends the first row and 5 starts the second. A rule that
    // only tested for a difference of 1 or 4 would let the tile jump across the board; the rows up
    // to 12 and 13 try each row end in both directions.
    QTest::newRow("no wrap 5 to 4") << 5 << 4 << false;
    QTest::newRow("no wrap 4 to 5") << 4 << 5 << false;
    QTest::newRow("no wrap 9 to 8") << 9 << 8 << false;
    QTest::newRow("no wrap 8 to 9") << 8 << 9 << false;
    QTest::newRow("no wrap 13 to 12") << 13 << 12 << false;
    QTest::newRow("no wrap 12 to 13") << 12 << 13 << false;
}

void TestWindow::moveRule()
{
    QFETCH(int, blank);
    QFETCH(int, clicked);
    QFETCH(bool, moves);
    // Each button gets its own fixture, so the sound log starts empty and the same layout is
    // played again for all three.
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        GameFixture g;
        g.form->deal(layoutWithBlankAt(blank));
        const board::Layout before = g.boardState();
        g.click(clicked, button);
        board::Layout expected = before;
        // The layout array counts from 0 and the cells from 1. With blank 6 and clicked 2,
        // elements 5 and 1 are swapped; for a press that may not move anything the board must stay
        // as dealt, without a sound.
        if (moves)
            std::swap(expected[std::size_t(blank - 1)], expected[std::size_t(clicked - 1)]);
        QCOMPARE(g.boardState(), expected);
        QCOMPARE(g.player->started(), moves ? QStringList{"play 61"} : QStringList{});
    }
}

void TestWindow::solvedTransition()
{
    GameFixture g;
    g.form->deal(OneMoveFromSolved);
    // The start-up caption is empty, as in frames 0 and 1 of the marquee, and four ticks on it is
    // still short of frame 8, the whole name. The full caption checked below therefore comes from
    // solving.
    for (int i = 0; i < 4; ++i)
        g.form->Timer1_Timer();
    g.click(16);
    QVERIFY(g.form->cell(16)->picture() == g.form->holder(33)->picture());
    // Solving moves the check mark from son to soff.
    QVERIFY(!g.action("son")->isChecked());
    QVERIFY(g.action("soff")->isChecked());
    QCOMPARE(stateOf(g), QStringLiteral("Solved"));
    QCOMPARE(g.form->caption(), QStringLiteral("Kvadrix"));
    // The whole log is compared, so the move's own sound must be the only thing the player was
    // told: solving adds no sound and no "stop".
    QCOMPARE(g.player->log, QStringList{"play 61"});
    // A locked board ignores every mouse-down.
    const board::Layout locked = g.boardState();
    // Cells 12 and 15 lie next to the blank in cell 16, so on an unlocked board this round of
    // presses would move tiles.
    for (int k = 1; k <= 16; ++k)
        g.click(k);
    QCOMPARE(g.boardState(), locked);
    QCOMPARE(g.player->log, QStringList{"play 61"});
}

void TestWindow::lockedBoardLooksLikeTheSolvedPicture()
{
    GameFixture g;
    solve(g);
    // Takes just the board out of the window. Locked cells are disabled widgets, and the
    // comparison fails if that changes a single pixel, for example by greying the pieces. Both
    // images are brought to one format first, because images of different formats do not compare
    // equal.
    const QImage shown = g.form->centralWidget()->grab(QRect(8, 8, 200, 200)).toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown, g.form->defaultPics()[0].bitmap().convertToFormat(QImage::Format_RGB32));
}

void TestWindow::normalGameRepeatsOnlyEveryRunSteps()
{
    GameFixture g;
    // Copies of the pictures as they were at start-up, to show below that a new normal game leaves
    // them alone.
    const auto saved = g.form->defaultPics();
    const Picture finalPiece = g.form->holder(33)->picture();
    QTemporaryDir elsewhere;
    // With another working folder, a new game that looked for its pictures by a relative path
    // would not find them; the folder must also still be the current one afterwards.
    QDir::setCurrent(elsewhere.path());
    solve(g);
    // Away from the centre, so that the last check can only hold if the new game centres the
    // window again.
    g.form->move(3, 5);
    const int before = g.form->layoutIndex();
    choose(g, "ng", "nor");
    // currentPath() gives the folder with symbolic links resolved, so the expected path has to be
    // resolved too.
    QCOMPARE(QDir::currentPath(), QDir(elsewhere.path()).canonicalPath());
    for (int i = 0; i < 3; ++i)
        QVERIFY(g.form->defaultPics()[std::size_t(i)] == saved[std::size_t(i)]);
    QVERIFY(g.form->holder(33)->picture() == finalPiece);
    // windowAtStartUp finds 0 here; a normal game started from the menu leaves 5.
    QCOMPARE(g.form->restartMark(), 5);
    QCOMPARE(g.form->layoutIndex(), board::nextLayoutIndex(before));
    QCOMPARE(g.boardState(), board::NormalLayouts[std::size_t(g.form->layoutIndex())]);
    QCOMPARE(g.player->started(), (QStringList{"play 61", "play 62"}));
    QCOMPARE(g.form->frameGeometry().topLeft(), g.centredFramePosition());
}

void TestWindow::normalSequenceWraps()
{
    GameFixture g;
    int previous = g.form->layoutIndex();
    // The first index can be any from 0 to 49, and 51 games pass the wrap from whichever it is.
    // From 0, game 49 reaches index 49, game 50 goes back to 0 and game 51 to 1.
    for (int game = 0; game < 51; ++game) {
        // A normal game greys the New game menu, and solving is what makes it available for the
        // next round.
        solve(g);
        choose(g, "ng", "nor");
        QCOMPARE(g.form->layoutIndex(), previous == 49 ? 0 : previous + 1);
        previous = g.form->layoutIndex();
    }
}

void TestWindow::superHardKeepsTheNormalSequence()
{
    GameFixture g;
    solve(g);
    choose(g, "ng", "nor");
    const int k = g.form->layoutIndex();
    const QPoint where = g.form->pos();
    // An offset from the present place: a later change of position would show that the window had
    // been centred again.
    g.form->move(where + QPoint(7, 9));
    solve(g);
    choose(g, "ng", "sup");
    QCOMPARE(g.boardState(), board::SuperHardLayout);
    // The super hard board is not one of the numbered layouts, so the index stays at that of the
    // last normal game.
    QCOMPARE(g.form->layoutIndex(), k);
    QCOMPARE(g.form->pos(), where + QPoint(7, 9)); // not re-centred
    // No solve() is needed here, since New game stays enabled during a super hard game. The
    // sequence goes on from k to the one after it, as if the super hard game had not come between.
    choose(g, "ng", "nor");
    QCOMPARE(g.form->layoutIndex(), board::nextLayoutIndex(k));
    QCOMPARE(g.player->started().last(), QStringLiteral("play 62"));
}

void TestWindow::previewReadsTheHoldersNotTheCells()
{
    GameFixture g;
    const QImage solvedPicture = g.form->defaultPics()[0].bitmap();
    QCOMPARE(solvedPicture.size(), QSize(200, 200));
    // Piece i is cut from column i % 4 and row i / 4. For i = 5 that is the square at (50, 50),
    // which must equal the picture in holder 23.
    for (int i = 0; i < 16; ++i) {
        const QImage piece = solvedPicture.copy(50 * (i % 4), 50 * (i / 4), 50, 50).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(piece, g.form->holder(18 + i)->picture().bitmap().convertToFormat(QImage::Format_RGB32));
    }
    // Moves tiles about before the new game, so the cells no longer hold the pieces in picture
    // order. A preview put together from the cells would come out scrambled, while the holders
    // still give the solved picture.
    g.form->deal(layoutWithBlankAt(6));
    g.click(2);
    solve(g);
    choose(g, "ng", "nor");
    QCOMPARE(g.form->image35()->image().bitmap(), solvedPicture);
}

void TestWindow::stateTable_data()
{
    // The steps are words for apply(), run in order on a new window; the state is a key into
    // gameStates().
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("state");
    QTest::newRow("first game") << QStringList{} << "First";
    QTest::newRow("solved") << QStringList{"solve"} << "Solved";
    QTest::newRow("normal") << QStringList{"solve", "Normal"} << "Normal";
    QTest::newRow("super hard") << QStringList{"solve", "Super Hard"} << "Super Hard";
    // A state of its own, apart from "Normal": the flags keep a trace of the super hard game that
    // went before.
    QTest::newRow("normal after super hard") << QStringList{"solve", "Super Hard", "Normal"} << "Normal after Super Hard";
    QTest::newRow("help over first") << QStringList{"Help"} << "Help over First";
    QTest::newRow("help over normal") << QStringList{"solve", "Normal", "Help"} << "Help over Normal";
    QTest::newRow("help over super hard") << QStringList{"solve", "Super Hard", "Help"} << "Help over Super Hard";
}

void TestWindow::stateTable()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, state);
    GameFixture g;
    for (const QString &step : steps)
        apply(g, step);
    // All flags are compared at once, so a row also fails when a flag that the steps should not
    // have touched has changed.
    QCOMPARE(flags(g), gameStates().at(state));
}

void TestWindow::transitions_data()
{
    // "setup" leads to the state to start from, "event" is the one step under test, and "to" is
    // the state in which it must end.
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("to");
    QTest::newRow("first solved") << QStringList{} << "solve" << "Solved";
    QTest::newRow("normal solved") << QStringList{"solve", "Normal"} << "solve" << "Solved";
    QTest::newRow("super hard to normal") << QStringList{"solve", "Super Hard"} << "Normal" << "Normal after Super Hard";
    QTest::newRow("solved to normal") << QStringList{"solve"} << "Normal" << "Normal";
    QTest::newRow("solved to super hard") << QStringList{"solve"} << "Super Hard" << "Super Hard";
    QTest::newRow("help over first") << QStringList{} << "Help" << "Help over First";
    QTest::newRow("help over normal") << QStringList{"solve", "Normal"} << "Help" << "Help over Normal";
    QTest::newRow("help over super hard") << QStringList{"solve", "Super Hard"} << "Help" << "Help over Super Hard";
    QTest::newRow("overlay hidden over first") << QStringList{"Help"} << "click overlay" << "First";
    QTest::newRow("overlay hidden over normal") << QStringList{"solve", "Normal", "Help"} << "click overlay" << "Normal";
    QTest::newRow("overlay hidden over super hard") << QStringList{"solve", "Super Hard", "Help"} << "click overlay" << "Super Hard";
    // Works only because New game stays enabled when the overlay covers a super hard game:
    // choose() refuses an entry whose menu is greyed. The new board is dealt beneath the picture,
    // which stays up.
    QTest::newRow("normal under the overlay") << QStringList{"solve", "Super Hard", "Help"} << "Normal" << "Normal under Help";
    QTest::newRow("overlay hidden after normal under it") << QStringList{"solve", "Super Hard", "Help", "Normal"} << "click overlay" << "Normal after Super Hard";
    // The entry can be chosen, as its menu is enabled, but it must leave the state and the board
    // as they were.
    QTest::newRow("absent entry does nothing") << QStringList{} << "Absent" << "First";
}

void TestWindow::transitions()
{
    QFETCH(QStringList, setup);
    QFETCH(QString, event);
    QFETCH(QString, to);
    GameFixture g;
    for (const QString &step : setup)
        apply(g, step);
    const board::Layout before = g.boardState();
    apply(g, event);
    QCOMPARE(stateOf(g), to);
    // These three events deal no board and move no tile. The other events replace the layout, so
    // there is nothing to compare for them.
    if (event == "Help" || event == "click overlay" || event == "Absent")
        QCOMPARE(g.boardState(), before);
}

void TestWindow::overlayCommandsCutTheSoundAndPlayTheirOwn()
{
    GameFixture g;
    choose(g, "hlp", "hlp2");
    apply(g, "click overlay");
    // Two pairs, one from showing the picture and one from hiding it. The "stop" comes first each
    // time; after the sound it would cut off the very sound just started.
    QCOMPARE(g.player->log, (QStringList{"stop", "play 64", "stop", "play 64"}));
}

void TestWindow::marqueeCyclesUntilSolved()
{
    GameFixture g;
    marqueeTimer(g)->stop(); // ticks are driven by hand here, from step 0
    // Steps run from 0 to 14 and then start over, so at most 14 calls are needed.
    while (g.form->marqueeStep() != 0)
        g.form->Timer1_Timer();
    QStringList seen;
    QList<int> steps;
    // Thirty ticks are two full cycles of 15 frames, so the return from frame 14 to frame 0 is
    // passed twice.
    for (int tick = 1; tick <= 30; ++tick) {
        g.form->Timer1_Timer();
        seen << g.form->caption();
        steps << g.form->marqueeStep();
    }
    for (int tick = 1; tick <= 30; ++tick) {
        // The lists count from 0 and the ticks from 1: tick 17 is element 16 and must show frame
        // 17 % 15 = 2, the same "      K" as tick 2.
        QCOMPARE(steps[tick - 1], tick % 15);
        QCOMPARE(seen[tick - 1], marqueeFrame(tick % 15));
    }
    // A few frames are spelled out, so the test does not rest on marqueeFrame() alone. The name
    // enters from the right, stands whole at frame 8 and leaves to the left; frames 0 and 1 are
    // empty.
    QCOMPARE(seen[0], QString());
    QCOMPARE(seen[1], QStringLiteral("      K"));
    QCOMPARE(seen[7], QStringLiteral("Kvadrix"));
    QCOMPARE(seen[13], QStringLiteral("x"));
    QCOMPARE(seen[14], QString());
    QCOMPARE(seen[16], QStringLiteral("      K"));

    // The timer runs again so that solving has something to stop. The thirty ticks ended on step
    // 0, so three more give frame 3.
    marqueeTimer(g)->start();
    for (int tick = 0; tick < 3; ++tick)
        g.form->Timer1_Timer();
    QCOMPARE(g.form->caption(), QStringLiteral("     Kv"));
    solve(g);
    QCOMPARE(g.form->caption(), QStringLiteral("Kvadrix"));
    QVERIFY(!marqueeTimer(g)->isActive());
    // A timer of the marquee's interval started after it: once it has ticked twice, a
    // marquee still running would have ticked too.
    QTimer later;
    int ticks = 0;
    QObject::connect(&later, &QTimer::timeout, [&] { ++ticks; });
    later.start(marqueeTimer(g)->interval());
    // Two ticks take about 600 ms at an interval of 300. The minute is only an upper limit for a
    // slow machine, since the wait ends as soon as the second tick is in.
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 2, 60000);
    QCOMPARE(g.form->caption(), QStringLiteral("Kvadrix"));
    // A new game brings back neither the marquee nor the empty caption: once solved, the window
    // keeps the whole name.
    choose(g, "ng", "nor");
    QCOMPARE(g.form->caption(), QStringLiteral("Kvadrix"));
    QVERIFY(!marqueeTimer(g)->isActive());
}

void TestWindow::marqueeKeepsRunningThroughHelp()
{
    GameFixture g;
    // The real timer drives the caption from start-up on, a step a tick, before the
    // whole picture is shown, while it is, and after it has gone.
    const int start = g.form->marqueeStep();
    int ticks = 0;
    QObject::connect(marqueeTimer(g), &QTimer::timeout, [&] { ++ticks; });
    // Waits for at least one more real tick and then requires exactly one step per tick, counted
    // from the start. With 15 frames, a start at 1 and 16 ticks must give step (1 + 16) % 15 = 2.
    // A pause while the picture is up, or a restart after it, would break the sum.
    const auto tickedOnce = [&] {
        const int before = ticks;
        QTRY_VERIFY(ticks > before);
        QCOMPARE(g.form->marqueeStep(), (start + ticks) % MarqueeFrameCount);
        QCOMPARE(g.form->caption(), marqueeFrame(g.form->marqueeStep()));
    };
    tickedOnce();
    choose(g, "hlp", "hlp2");
    tickedOnce();
    QVERIFY(g.form->image35()->isVisible());
    apply(g, "click overlay");
    QVERIFY(!g.form->image35()->isVisible());
    tickedOnce();
}

namespace {

// Queues a left press in the middle of a 50 x 50 cell. A posted event waits until events are
// processed, which lets a press arrive while a move is under way. The event has to come from new,
// because the event queue takes ownership and deletes it after delivery.
void postPress(QWidget *target)
{
    QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonPress, QPointF(25, 25), QPointF(25, 25),
                                                        Qt::LeftButton, Qt::LeftButton, {}));
}

} // namespace

void TestWindow::pressesInsideTheYieldWaitForTheMove()
{
    GameFixture g;
    // A fixed seed gives the same sequence of random numbers on each run.
    QRandomGenerator random(20261221);
    int posted = 0;
    int yieldsOpen = 0; // moves whose sound has started and whose yield has not ended
    int deepest = 0;
    // Every move sound posts two presses and then a marker: the yield runs the marker
    // in any case, and runs a press only if presses are not held back.
    g.player->onStart = [&](int id) {
        if (id != 61)
            return;
        // If a press were let through during a yield, its move would start a sound before the
        // marker of the first had run, and the count would reach 2.
        deepest = std::max(deepest, ++yieldsOpen);
        // A held-back press can become a move that posts two presses of its own. The limit ends
        // that chain, so the event queue runs dry in the end.
        if (posted < 600) {
            for (int i = 0; i < 2; ++i, ++posted)
                postPress(g.form->cell(1 + int(random.bounded(16))));
        }
        // Posted events of equal priority run in the order they were posted, so the marker comes
        // after both presses. If presses were not held back, they would run before the count goes
        // down and show up in "deepest".
        QMetaObject::invokeMethod(g.form.get(), [&] { --yieldsOpen; }, Qt::QueuedConnection);
    };
    for (int i = 0; i < 300; ++i) {
        // Aims at a neighbour of the blank, so each of the 300 rounds makes a move of its own.
        const auto around = board::neighbours(g.blankCell());
        g.click(around[std::size_t(random.bounded(int(around.size())))]);
        // A move that ran in the middle of another could copy a tile twice or lose the blank, and
        // this check would then fail.
        QVERIFY(g.holdsEveryTileOnce());
        // The solved test disables the cells, so a disabled cell 1 stands for a solved board. The
        // cells are enabled by hand because this route deals directly and does not go through the
        // New game menu.
        if (!g.form->cell(1)->isEnabled()) { // solved by chance: start again
            g.form->deal(board::NormalLayouts[0]);
            for (int k = 1; k <= 16; ++k)
                g.form->cell(k)->setEnabled(true);
        }
    }
    QCOMPARE(deepest, 1);
    QCOMPARE(posted, 600);
    // The direct clicks account for 300 moves. More than that shows that presses held back during
    // a yield are delivered afterwards and not thrown away.
    QVERIFY(g.player->started().size() > 300);
}

void TestWindow::solvedTestSeesTheBoardTheMoveLeft()
{
    GameFixture g;
    g.form->deal(OneMoveFromSolved);
    // A press on cell 12 waits in the solving move's yield; run there, it would slide
    // tile 12 into the blank before the solved test.
    g.player->onStart = [&](int id) {
        if (id == 61)
            postPress(g.form->cell(12));
    };
    g.click(16);
    // Gives the held press its turn. By now the board is locked, so it must not add a second "play
    // 61" or move tile 12.
    QCoreApplication::processEvents();
    QCOMPARE(g.player->started(), QStringList{"play 61"});
    QCOMPARE(g.form->caption(), QStringLiteral("Kvadrix"));
    QVERIFY(g.enabled("ng"));
    QVERIFY(!g.form->cell(12)->isEnabled());
    QCOMPARE(g.boardState(), (board::Layout{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0}));
}

void TestWindow::closeInsideTheYieldEndsTheMove()
{
    GameFixture g;
    marqueeTimer(g)->stop(); // at a caption the solved test would change
    // Step 2 shows "      K", which differs from the whole name that solving would set.
    while (g.form->marqueeStep() != 2)
        g.form->Timer1_Timer();
    g.form->deal(OneMoveFromSolved);
    // The close request is queued while the move's sound starts, so it runs in the yield, between
    // the tile's slide and the solved test.
    g.player->onStart = [&](int id) {
        if (id == 61)
            QMetaObject::invokeMethod(g.form.get(), "close", Qt::QueuedConnection);
    };
    g.click(16);
    QVERIFY(g.form->isUnloaded());
    QVERIFY(!g.form->isVisible());
    // The "stop" comes from closing the window and is the last thing the player hears of.
    QCOMPARE(g.player->log, (QStringList{"play 61", "stop"}));
    // The solved test never ran on the closed window.
    QVERIFY(g.form->cell(1)->isEnabled());
    QCOMPARE(g.form->caption(), QStringLiteral("      K"));
}

void TestWindow::exitStopsTheSound()
{
    GameFixture g;
    g.player->setInstant(false);
    const int blank = g.blankCell();
    // Any blank has at least two neighbours, even in a corner, so element 0 exists whatever layout
    // the window started with.
    g.click(board::neighbours(blank)[0]);
    QCOMPARE(g.player->log, QStringList{"play 61"});
    choose(g, "fil", "ex");
    QVERIFY(g.form->isUnloaded());
    QCOMPARE(g.player->log.last(), QStringLiteral("stop"));
}

namespace {

// Holds a lock on `path` through a descriptor of its own, as another process would.
int holdLock(const QString &path)
{
    // A flock belongs to the open file description and not to the process, so a second open() of
    // the same file conflicts with the first even inside one program. LOCK_NB makes a taken lock
    // fail at once instead of blocking. The result is the descriptor, which holds the lock until
    // the caller closes it, or -1 if the file could not be opened or locked.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

void TestWindow::singleInstanceAcrossProcesses()
{
    QTemporaryDir runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A runtime folder of its own keeps the test apart from a game the user may have running. The
    // platform and audio settings let the children start without a display or a sound device.
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("SDL_AUDIODRIVER", "dummy");
    const auto launch = [&](QProcess &p) {
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KVADRIX_EXECUTABLE), QStringList{});
        QVERIFY(p.waitForStarted());
    };
    // The lock is held once a probe of our own can no longer take it.
    const QString lock = runtime.filePath(QStringLiteral("kvadrix-%1.lock").arg(::getuid()));
    // The probe takes the lock for a moment when it is free, so its descriptor is closed at once;
    // otherwise the test itself would count as the holder.
    const auto lockHeld = [&] {
        const int probe = holdLock(lock);
        if (probe >= 0)
            ::close(probe);
        return probe < 0;
    };
    QProcess first;
    launch(first);
    QTRY_VERIFY_WITH_TIMEOUT(lockHeld(), 30000);
    QCOMPARE(first.state(), QProcess::Running);

    QProcess second;
    launch(second);
    // The second start must end by itself with a normal exit and code 0, while the first goes on
    // running.
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);

    // A killed instance leaves no lock behind: a third start takes it and runs.
    first.kill();
    QVERIFY(first.waitForFinished(30000));
    // The kernel drops a flock when its last descriptor closes, and that happens even when a
    // process is killed. The file may stay behind; only the lock on it counts.
    QVERIFY(!lockHeld());
    QProcess third;
    launch(third);
    QTRY_VERIFY_WITH_TIMEOUT(lockHeld(), 30000);
    QCOMPARE(third.state(), QProcess::Running);
    third.kill();
    third.waitForFinished(30000);
}

void TestWindow::arrowsSlideTheTileTowardsTheBlank_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("blank");
    QTest::addColumn<int>("moved"); // the cell whose tile slides, 0 for none
    const Qt::KeyboardModifiers none;
    // An arrow names the direction in which the tile travels, not the blank. With the blank in
    // cell 6, Up pulls the tile of cell 10 upwards.
    QTest::newRow("up: the tile below") << int(Qt::Key_Up) << none << 6 << 10;
    QTest::newRow("down: the tile above") << int(Qt::Key_Down) << none << 6 << 2;
    QTest::newRow("left: the tile to the right") << int(Qt::Key_Left) << none << 6 << 7;
    QTest::newRow("right: the tile to the left") << int(Qt::Key_Right) << none << 6 << 5;
    // Keypad arrows carry a modifier of their own, which must not be taken for Ctrl or Alt.
    QTest::newRow("up on the keypad") << int(Qt::Key_Up) << Qt::KeyboardModifiers(Qt::KeypadModifier) << 6 << 10;
    // Cell 14 is in the bottom row, and the cell below it would be 18, which does not exist.
    QTest::newRow("up, nothing below") << int(Qt::Key_Up) << none << 14 << 0;
    // Cell 9 starts the third row. Cell 8 comes just before it in number but ends the row above,
    // so nothing may slide.
    QTest::newRow("right, nothing to the left") << int(Qt::Key_Right) << none << 9 << 0;
    QTest::newRow("another key") << int(Qt::Key_A) << none << 6 << 0;
    QTest::newRow("Ctrl with up") << int(Qt::Key_Up) << Qt::KeyboardModifiers(Qt::ControlModifier) << 6 << 0;
    QTest::newRow("Ctrl with left") << int(Qt::Key_Left) << Qt::KeyboardModifiers(Qt::ControlModifier) << 6 << 0;
    QTest::newRow("Alt with down") << int(Qt::Key_Down) << Qt::KeyboardModifiers(Qt::AltModifier) << 6 << 0;
    QTest::newRow("Alt with right") << int(Qt::Key_Right) << Qt::KeyboardModifiers(Qt::AltModifier) << 6 << 0;
    QTest::newRow("Ctrl and Alt with up") << int(Qt::Key_Up) << (Qt::ControlModifier | Qt::AltModifier) << 6 << 0;
}

void TestWindow::arrowsSlideTheTileTowardsTheBlank()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, blank);
    QFETCH(int, moved);
    GameFixture g;
    g.form->deal(layoutWithBlankAt(blank));
    const board::Layout before = g.boardState();
    // The key is sent to the window and not to a chosen widget, so it also tests that keys find
    // their way to the board.
    QTest::keyClick(g.form->windowHandle(), Qt::Key(key), modifiers);
    board::Layout expected = before;
    if (moved != 0)
        std::swap(expected[std::size_t(blank - 1)], expected[std::size_t(moved - 1)]);
    QCOMPARE(g.boardState(), expected);
    QCOMPARE(g.player->started(), moved != 0 ? QStringList{"play 61"} : QStringList{});

    // The same handler as a press: the solving arrow locks the board, which then
    // takes no more keys.
    g.form->deal(OneMoveFromSolved);
    // Drops the sound of the row's own move, so that the last check counts only what the solving
    // arrow plays.
    g.player->log.clear();
    // The blank is in cell 15, so Left slides the tile of cell 16, the same move that solve()
    // makes with a press.
    QTest::keyClick(g.form->windowHandle(), Qt::Key_Left);
    QCOMPARE(g.form->caption(), QStringLiteral("Kvadrix"));
    QVERIFY(!g.form->cell(16)->isEnabled());
    const board::Layout locked = g.boardState();
    // With the blank now in cell 16, Down and Right each have a tile they could slide, from cells
    // 12 and 15; only the lock stops them.
    for (Qt::Key arrow : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right})
        QTest::keyClick(g.form->windowHandle(), arrow);
    QCOMPARE(g.boardState(), locked);
    QCOMPARE(g.player->started(), QStringList{"play 61"});
}

void TestWindow::keysLeaveTheOverlay_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("leaves");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << true;
    QTest::newRow("Space") << int(Qt::Key_Space) << true;
    QTest::newRow("Enter") << int(Qt::Key_Return) << true;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << true;
    QTest::newRow("an arrow") << int(Qt::Key_Up) << true;
    QTest::newRow("a letter") << int(Qt::Key_X) << false;
}

void TestWindow::keysLeaveTheOverlay()
{
    QFETCH(int, key);
    QFETCH(bool, leaves);
    GameFixture g;
    g.form->deal(layoutWithBlankAt(6));
    choose(g, "hlp", "hlp2");
    const board::Layout before = g.boardState();
    // Showing the picture has logged a "stop" and a "play 64" already. Without clearing them, the
    // same pair from hiding it could not be told apart.
    g.player->log.clear();
    QTest::keyClick(g.form->windowHandle(), Qt::Key(key));
    QCOMPARE(g.form->image35()->isVisible(), !leaves);
    QCOMPARE(g.boardState(), before); // no tile moves with that key
    // The Help menu is greyed for as long as the picture is shown.
    QCOMPARE(g.enabled("hlp"), leaves);
    QCOMPARE(g.player->log, leaves ? (QStringList{"stop", "play 64"}) : QStringList{});
}

void TestWindow::lockLostLaterNeverUnloads()
{
    GameFixture g;
    const QString lock = g.lockFolder.filePath(QStringLiteral("kvadrix.lock"));
    // Unlinking removes only the name. The running game still holds its lock on the old file, but
    // nobody can find that file by its path any more.
    QVERIFY(QFile::remove(lock)); // as a cleaner of temporary files would
    SingleInstance later(lock);
    QVERIFY(!later.anotherIsRunning()); // a second game takes the new file's lock
    // Starting a new game must not look at the lock again: it would now find another holder and
    // close a game in the middle of play.
    solve(g);
    choose(g, "ng", "nor");
    QVERIFY(!g.form->isUnloaded());
    QVERIFY(g.form->isVisible());
}

void TestWindow::onlyTheUsersOwnLockCounts_data()
{
    QTest::addColumn<mode_t>("folderMode");
    QTest::addColumn<uid_t>("fileOwner");
    QTest::addColumn<bool>("another");
    const uid_t me = ::getuid();
    QTest::newRow("own folder and file: a second start") << mode_t(0700) << me << true;
    QTest::newRow("folder others may write to") << mode_t(0777) << me << false;
    QTest::newRow("folder the group may write to") << mode_t(0770) << me << false;
    // Picks a user id that differs from the one running the test, even if that one happens to be
    // 65534.
    QTest::newRow("file of another user") << mode_t(0700) << uid_t(me == 65534 ? 65533 : 65534) << false;
}

void TestWindow::onlyTheUsersOwnLockCounts()
{
    QFETCH(mode_t, folderMode);
    QFETCH(uid_t, fileOwner);
    QFETCH(bool, another);
    QTemporaryDir folder;
    const QString lock = folder.filePath(QStringLiteral("kvadrix.lock"));
    // The lock is really held in each row, so a result of false means that it was found but not
    // accepted because of who owns the file or who may write to the folder.
    const int held = holdLock(lock);
    QVERIFY(held >= 0);
    const auto closing = qScopeGuard([held] { ::close(held); });
    // Changing a file's owner takes root, so for other users this row is skipped, not failed. The
    // other rows give the file to the user who owns it already.
    if (fileOwner != ::getuid() && ::geteuid() != 0)
        QSKIP("only root can give the lock file to another user");
    QCOMPARE(::fchown(held, fileOwner, gid_t(-1)), 0);
    QCOMPARE(::chmod(QFile::encodeName(folder.path()).constData(), folderMode), 0);
    SingleInstance instance(lock);
    QCOMPARE(instance.anotherIsRunning(), another);
    QCOMPARE(instance.anotherIsRunning(), another); // decided once
}

void TestWindow::lockWithoutARuntimeFolderIsInAPrivateOne()
{
    // A temporary folder that everybody shares, as /tmp is.
    QTemporaryDir shared;
    QVERIFY(shared.isValid());
    QCOMPARE(::chmod(QFile::encodeName(shared.path()).constData(), 01777), 0);
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray temporary = qgetenv("TMPDIR");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(shared.path()));
    const QString lock = SingleInstance::defaultLockPath();
    const QString tempPath = QDir::tempPath();
    // The environment is put back before anything is checked, because a failing check returns from
    // the function and would leave later tests with the wrong folders. A null value means that the
    // variable was not set at all, which is different from set but empty.
    for (const auto &[name, value] : {std::pair{"XDG_RUNTIME_DIR", runtime}, std::pair{"TMPDIR", temporary}})
        value.isNull() ? qunsetenv(name) : qputenv(name, value);
    QCOMPARE(tempPath, QDir(shared.path()).canonicalPath());
    const QString folder = QFileInfo(lock).absolutePath();
    // The lock's folder must lie directly in the temporary folder. It has to be a folder of its
    // own there, since the shared one fails the privacy check below.
    QCOMPARE(QFileInfo(folder).dir().canonicalPath(), tempPath);
    QVERIFY(SingleInstance::isPrivateFolder(folder));
    QVERIFY(!SingleInstance::isPrivateFolder(tempPath)); // world-writable
}

// Processes that connect to the running game's socket and send nothing never keep it
// from answering a later start: the request is answered while they are still waiting.
void TestWindow::silentConnectionsNeverHoldTheGameUp()
{
    QTemporaryDir folder;
    const QString lock = folder.filePath(QStringLiteral("kvadrix.lock"));
    SingleInstance first(lock);
    QVERIFY(!first.anotherIsRunning());
    std::vector<int> silent;
    // Stays at -1 until the request is answered, so 0 can mean "answered, but all connections had
    // been closed by then".
    int stillWaiting = -1;
    first.listenForShowRequests([&] {
        stillWaiting = 0;
        for (int fd : silent) {
            char byte = 0;
            // A connection that is still open with nothing to read fails with EAGAIN and adds 1.
            // One that the game has closed returns 0 bytes and adds nothing.
            stillWaiting += ::recv(fd, &byte, 1, MSG_DONTWAIT) < 0 && errno == EAGAIN;
        }
    });
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socket = QFile::encodeName(folder.filePath(QStringLiteral("kvadrix.socket")));
    // The braces above zeroed the structure, so the copied path is followed by a zero byte.
    std::memcpy(address.sun_path, socket.constData(), std::size_t(socket.size()));
    for (int i = 0; i < 15; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QCOMPARE(::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
        silent.push_back(fd);
        QCoreApplication::processEvents(); // the game takes each as it comes
    }
    SingleInstance later(lock);
    QVERIFY(later.anotherIsRunning());
    // The request comes after the 15 silent connections, so a game that served them one by one
    // until they spoke would get to it last.
    later.askRunningToShow();
    QTRY_VERIFY(stillWaiting >= 0);
    QVERIFY2(stillWaiting > 0, "the request was answered only after every silent connection had been let go");
    for (int fd : silent)
        ::close(fd);
}

void TestWindow::accessibleNamesFollowTheTiles()
{
    GameFixture g;
    const auto name = [](QObject *object) { return QAccessible::queryAccessibleInterface(object)->text(QAccessible::Name); };
    g.form->deal(layoutWithBlankAt(6));
    // layoutWithBlankAt(6) puts tile 15 in cell 1, tile 14 in cell 2 and tile 10 in cell 7. The
    // names used throughout this test follow from that.
    QCOMPARE(name(g.form->cell(1)), QStringLiteral("Tile 15"));
    QCOMPARE(name(g.form->cell(2)), QStringLiteral("Tile 14"));
    QCOMPARE(name(g.form->cell(6)), QStringLiteral("Blank"));
    g.click(2);
    QCOMPARE(name(g.form->cell(2)), QStringLiteral("Blank"));
    QCOMPARE(name(g.form->cell(6)), QStringLiteral("Tile 14"));
    QCOMPARE(name(g.form->image35()), QStringLiteral("Whole picture"));
    QCOMPARE(name(g.form.get()), QStringLiteral("Kvadrix"));
    // The board is a 4 x 4 table of its cells alone; a cell's one action is a press.
    QAccessibleInterface *board = QAccessible::queryAccessibleInterface(g.form->cell(1)->parentWidget());
    QCOMPARE(board->role(), QAccessible::Table);
    QCOMPARE(board->childCount(), 16);
    // Rows and columns count from 0, so row 0, column 1 is cell 2, where the press on tile 14 left
    // the blank.
    QCOMPARE(board->tableInterface()->cellAt(0, 1)->text(QAccessible::Name), QStringLiteral("Blank"));
    QCOMPARE(board->child(1)->tableCellInterface()->columnIndex(), 1);
    // Children count from 0 as well, so child 5 is cell 6.
    QAccessibleActionInterface *press = board->child(5)->actionInterface();
    QCOMPARE(press->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    press->doAction(QAccessibleActionInterface::pressAction()); // cell 6 slides up into the blank
    QCOMPARE(name(g.form->cell(6)), QStringLiteral("Blank"));
    QCOMPARE(name(g.form->cell(2)), QStringLiteral("Tile 14"));
    // The blank is in cell 6 again, so the action on cell 7 slides tile 10 to the left.
    QAccessible::queryAccessibleInterface(g.form->cell(7))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(name(g.form->cell(6)), QStringLiteral("Tile 10"));
    QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(g.form->menuBar());
    QCOMPARE(bar->childCount(), 4);
    // The mark for the shortcut letter in "Ne&w game" must not reach the screen reader.
    QCOMPARE(bar->child(1)->text(QAccessible::Name), QStringLiteral("New game"));
}

// The keyboard stays with the board; a screen reader sees the focus on what changed
// last, and each part says whether it has it.
void TestWindow::screenReaderFocusFollowsTheGame()
{
    GameFixture g;
    g.form->activateWindow();
    // Focus is reported only for an active window, so the checks have to wait until the window
    // system has made it so.
    QVERIFY(QTest::qWaitForWindowActive(g.form.get()));
    QWidget *board = g.form->cell(1)->parentWidget();
    QVERIFY(board->hasFocus());
    const auto state = [](QObject *object) { return QAccessible::queryAccessibleInterface(object)->state(); };
    // Lists all parts that claim the focus, separated by spaces. A plain "6" therefore also shows
    // that no other cell and not the picture claims it at the same time.
    const auto focusedParts = [&] {
        QStringList parts;
        for (int k = 1; k <= 16; ++k)
            if (state(g.form->cell(k)).focused)
                parts << QString::number(k);
        if (state(g.form->image35()).focused)
            parts << QStringLiteral("whole picture");
        return parts.join(QLatin1Char(' '));
    };
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(board);
    QCOMPARE(focusedParts(), QString()); // the board itself at a deal
    QVERIFY(state(board).focused);

    g.form->deal(layoutWithBlankAt(6));
    g.click(2); // the tile of cell 2 slides down into cell 6
    QCOMPARE(focusedParts(), QStringLiteral("6"));
    QVERIFY(state(g.form->cell(2)).focusable);
    QVERIFY(state(board).focused);
    QCOMPARE(table->focusChild(), QAccessible::queryAccessibleInterface(g.form->cell(6)));
    // The blank is in cell 2 now, so the tile of cell 1 slides right and the focus goes with it.
    g.click(1);
    QCOMPARE(focusedParts(), QStringLiteral("2"));
    g.click(16); // not next to the blank: nothing moves, the focus stays
    QCOMPARE(focusedParts(), QStringLiteral("2"));

    solve(g);
    QCOMPARE(focusedParts(), QString());
    QCOMPARE(table->text(QAccessible::Description), QStringLiteral("Solved"));
    QCOMPARE(table->focusChild(), nullptr);
    g.trigger("nor");
    QCOMPARE(table->text(QAccessible::Description), QString());
    g.trigger("hlp2");
    QCOMPARE(focusedParts(), QStringLiteral("whole picture"));
    QCOMPARE(table->text(QAccessible::Description), QStringLiteral("Whole picture shown"));
    // Aimed at the place of cell 6, but the picture lies over it and takes the press, so it is
    // hidden and no tile moves.
    g.clickAt(g.form->cell(6)->mapTo(g.form.get(), QPoint(25, 25)));
    QCOMPARE(focusedParts(), QString());

    // Without the keyboard nothing is focused; the moved tile's cell is once the board
    // has the keyboard again.
    g.form->deal(layoutWithBlankAt(6));
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
    // An action from a screen reader works without keyboard focus, so the tile slides into cell 6
    // while another window is active.
    QAccessible::queryAccessibleInterface(g.form->cell(2))->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    QCOMPARE(focusedParts(), QString());
    QVERIFY(!state(board).focused);
    elsewhere.hide();
    g.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(g.form.get()));
    QCOMPARE(focusedParts(), QStringLiteral("6"));
}

// A greyed entry is reached with the arrow keys, so that a screen reader names it and
// says it is unavailable, and Return on it does nothing.
void TestWindow::greyedEntriesAreReachedButNeverChosen()
{
    GameFixture g;
    g.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(g.form.get()));
    QVERIFY(!g.enabled("rfr"));
    const board::Layout dealt = g.boardState();
    // Alt+P reaches the menu through the letter marked in "&Puzzle".
    QTest::keyClick(g.form.get(), Qt::Key_P, Qt::AltModifier);
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QCOMPARE(menu->accessibleName(), QStringLiteral("Puzzle"));
    // A menu opened from the keyboard starts with no entry chosen, so the first Down lands on its
    // first entry.
    QCOMPARE(menu->activeAction(), nullptr);
    QTest::keyClick(menu, Qt::Key_Down);
    QCOMPARE(menu->activeAction(), g.action("op"));
    QTest::keyClick(menu, Qt::Key_Down);
    QCOMPARE(menu->activeAction(), g.action("rfr"));
    // The spy counts triggers of the greyed entry itself, so the check does not depend on whether
    // the command would have changed anything visible.
    QSignalSpy chosen(g.action("rfr"), &QAction::triggered);
    QTest::keyClick(menu, Qt::Key_Return);
    QCOMPARE(chosen.count(), 0);
    QVERIFY(!g.enabled("rfr"));
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QCOMPARE(g.boardState(), dealt);
}

// The keyboard along the menu bar, a key and what it leaves at a time: "open M" (menu M
// shown, no entry chosen yet), "entry E" (entry E of the open menu chosen), "held M"
// (greyed menu M highlighted, shut, holding the keyboard, and in focus for a screen
// reader), "board" (no menu, the board has the keyboard). "hover M" moves the
// mouse over menu M's caption without a button. No command runs on the way.
void TestWindow::keyboardWalksTheBarThroughGreyedMenus_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QStringList>("steps");
    // Each step is "key=result". A bare "ng" as the result, used further down, means that New game
    // is highlighted while enabled and shut, a case the words above do not cover.
    QTest::newRow("New game greyed in play") << QString() << QStringList{
        "Alt+W=held ng", "Down=held ng", "Up=held ng", "Return=held ng", "Space=held ng", "W=held ng",
        "Alt+W=held ng", "Escape=board", "hover fil=board"};
    QTest::newRow("along the bar from an open menu") << QString() << QStringList{
        "Alt+P=open fil", "Right=held ng", "Right=open bgs", "Left=held ng", "Left=open fil", "Down=entry op",
        "Right=held ng", "Alt+H=open hlp", "Escape=board"};
    // Solving turns the first row round: New game is the one menu enabled and the other three are
    // held. After Alt alone has highlighted the first menu, walking on to New game highlights it
    // without opening it.
    QTest::newRow("only New game opens when solved") << QStringLiteral("solve") << QStringList{
        "Alt+P=held fil", "Right=open ng", "Right=held bgs", "Right=held hlp", "Right=held fil", "Left=held hlp",
        "Alt+W=open ng", "Escape=board", "Alt=held fil", "Right=ng", "Right=held bgs", "Down=held bgs",
        "W=open ng", "Escape=board"};
    QTest::newRow("every menu greyed over the whole picture") << QStringLiteral("Help") << QStringList{
        "Alt+H=held hlp", "Right=held fil", "Right=held ng", "Return=held ng", "Escape=board"};
}

void TestWindow::keyboardWalksTheBarThroughGreyedMenus()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, steps);
    GameFixture g;
    g.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(g.form.get()));
    if (!setup.isEmpty())
        apply(g, setup);
    const board::Layout before = g.boardState();
    QMenuBar *bar = g.form->menuBar();
    QSignalSpy chosen(bar, &QMenuBar::triggered); // any entry of its menus
    // The setup step plays sounds of its own, and the log has to start empty for the check after
    // each step.
    g.player->log.clear();

    for (const QString &step : steps) {
        // "Alt+P=open fil" splits into the key "Alt+P" and the result "open fil", which in turn
        // gives what = "open" and name = "fil". For "board" the name is empty.
        const QString key = step.section('=', 0, 0);
        const QString expected = step.section('=', 1);
        const QString what = expected.section(' ', 0, 0);
        const QString name = expected.section(' ', 1);
        if (key.startsWith("hover ")) {
            const QAction *menu = g.action(qPrintable(key.section(' ', 1)));
            QTest::mouseMove(bar, bar->actionGeometry(const_cast<QAction *>(menu)).center());
        } else if (key == "Alt") { // alone
            // Alt alone is not a key sequence that can be parsed and clicked. The bar reacts to
            // Alt being pressed and let go with no other key between, so the two halves are sent
            // one by one.
            QTest::keyPress(QApplication::focusWidget(), Qt::Key_Alt, Qt::AltModifier);
            QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Alt, Qt::NoModifier);
        } else {
            const QKeyCombination combination = QKeySequence::fromString(key)[0];
            // QTest hands the key straight to the widget it is given, so an open menu has to be
            // chosen as the target here.
            QWidget *target = QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                                : QApplication::focusWidget();
            QVERIFY2(target, qPrintable(step));
            QTest::keyClick(target, combination.key(), combination.keyboardModifiers());
        }
        QCoreApplication::sendPostedEvents(); // the board takes the keyboard back from the event loop
        auto *open = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (what == "open" || what == "entry") {
            QVERIFY2(open, qPrintable(step));
            // For "entry" the step names no menu, so the menu is compared with itself and only the
            // chosen entry on the next line decides.
            QCOMPARE(open->menuAction(), what == "open" ? g.action(qPrintable(name)) : open->menuAction());
            QCOMPARE(open->activeAction(), what == "open" ? nullptr : g.action(qPrintable(name)));
        } else if (what == "held") {
            QAction *menu = g.action(qPrintable(name));
            QVERIFY2(!open, qPrintable(step));
            QVERIFY2(!menu->isEnabled(), qPrintable(step));
            QCOMPARE(bar->activeAction(), menu);
            QVERIFY2(bar->hasFocus(), qPrintable(step));
            // What a screen reader finds there when told: the menu, greyed, in focus.
            QAccessibleInterface *item = QAccessible::queryAccessibleInterface(bar)->child(int(bar->actions().indexOf(menu)));
            QCOMPARE(item->text(QAccessible::Name), menu->text().remove('&'));
            QVERIFY2(item->state().focused && item->state().disabled, qPrintable(step));
            const QImage shown = bar->grab(bar->actionGeometry(menu)).toImage();
            // The point lies at half the width and close to the top edge, where the background is
            // expected and not the caption's text.
            QVERIFY2(shown.pixelColor(shown.width() / 2, 2) == bar->palette().color(QPalette::Disabled, QPalette::Highlight),
                     qPrintable(step + " is not highlighted"));
        } else if (what == "ng") {
            // New game is enabled here, so unlike a held menu it could open; it must be
            // highlighted and still shut.
            QVERIFY2(!open, qPrintable(step));
            QCOMPARE(bar->activeAction(), g.action("ng"));
        } else {
            // The only word left, so a misspelt result in the table fails here.
            QCOMPARE(what, QStringLiteral("board"));
            QVERIFY2(!open, qPrintable(step));
            QCOMPARE(bar->activeAction(), nullptr);
            QVERIFY2(g.form->centralWidget()->hasFocus(), qPrintable(step));
        }
        // Checked after each step and not once at the end, so a failure points to the key that ran
        // a command.
        QCOMPARE(chosen.count(), 0);
        QCOMPARE(g.boardState(), before);
        QVERIFY2(g.player->log.isEmpty(), qPrintable(step));
    }
}

// Supplies main() with a QApplication and runs the slots of the class. The class is declared in a
// source file and not in a header, so the code that moc generates for it has to be included below.
QTEST_MAIN(TestWindow)
#include "tst_window.moc"
