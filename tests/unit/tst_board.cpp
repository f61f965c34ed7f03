/*
 * Tests the rules of a 4 by 4 sliding puzzle, together with the arithmetic that centres a window
 * and the frames of a moving caption. Cells are numbered 1 to 16 row by row in the calls, while a
 * layout is an array indexed from 0 that holds the tile numbers, with 0 for the blank. The tests
 * call free functions in the board namespace with plain values and share no state, so they do not
 * depend on their order. Where a rule has many cases, a _data slot fills a table and the slot of
 * the same name runs once per row.
 */
#include "BoardLayouts.h"

#include "board/Board.h"
#include "board/Centring.h"
#include "board/Marquee.h"

#include <QTest>

#include <algorithm>
#include <set>

using namespace board;

class TestBoard : public QObject
{
    Q_OBJECT

private slots:
    void layoutsArePermutationsWithBlankLast();
    void inversionCountsAndParity();
    void neighboursAreOrthogonalWithoutWrap();
    void blankNeighbour_data();
    void blankNeighbour();
    void cellSlidingTowards_data();
    void cellSlidingTowards();
    void solvedLooksAtCellsOneToFifteen();
    void firstLayoutIndex_data();
    void firstLayoutIndex();
    void firstLayoutIndexStaysInRange();
    void nextLayoutIndexWraps();
    void centring_data();
    void centring();
    void centringRoundsFractionalTwips();
    void marqueeFrames();
};

void TestBoard::layoutsArePermutationsWithBlankLast()
{
    std::vector<Layout> all(NormalLayouts.begin(), NormalLayouts.end());
    all.push_back(SuperHardLayout);
    // Value initialisation leaves the last entry at 0, so after the loop this holds 1 to 15
    // followed by the blank.
    Layout solved{};
    for (int i = 0; i < 15; ++i)
        solved[std::size_t(i)] = i + 1;
    for (const Layout &layout : all) {
        Layout sorted = layout;
        std::sort(sorted.begin(), sorted.end());
        // Sorted, a layout must read 0 to 15, which proves that each number occurs exactly once.
        for (int i = 0; i < 16; ++i)
            QCOMPARE(sorted[std::size_t(i)], i);
        QCOMPARE(layout[15], 0);
    }
    // A set drops duplicates, so its size equals the count only if no two layouts are the same.
    const std::set<Layout> distinct(NormalLayouts.begin(), NormalLayouts.end());
    QCOMPARE(int(distinct.size()), NormalLayoutCount);
    QVERIFY(!distinct.contains(solved));
}

void TestBoard::inversionCountsAndParity()
{
    // An inversion is a pair of tiles with the larger one first. With the blank in the last cell,
    // sliding can reach the solved order only from an even count, so a new or changed layout needs
    // both its number here and an even one.
    const int expected[NormalLayoutCount] = {28, 32, 64, 102, 54, 50, 46, 36, 52, 38, 60, 60, 50, 48, 38, 50, 40,
                                             48, 52, 48, 42, 50, 36, 46, 60, 58, 52, 50, 50, 46, 74, 60, 54, 56,
                                             54, 40, 56, 34, 22, 56, 52, 54, 54, 56, 52, 42, 56, 56, 52, 44};
    for (int i = 0; i < NormalLayoutCount; ++i) {
        QCOMPARE(inversionCount(NormalLayouts[std::size_t(i)]), expected[i]);
        QCOMPARE(expected[i] % 2, 0);
    }
    // 57 is odd, so no series of slides brings this layout to the ordinary solved order.
    QCOMPARE(inversionCount(SuperHardLayout), 57);
}

void TestBoard::neighboursAreOrthogonalWithoutWrap()
{
    for (int k = 1; k <= CellCount; ++k) {
        std::set<int> expected;
        // Cell 8 gives row 1 and column 3, so 12, 4 and 7 are expected but not 9, which follows in
        // number yet starts the next row.
        const int row = (k - 1) / 4, col = (k - 1) % 4;
        if (row < 3) expected.insert(k + 4);
        if (row > 0) expected.insert(k - 4);
        if (col < 3) expected.insert(k + 1);
        if (col > 0) expected.insert(k - 1);
        const auto list = neighbours(k);
        QCOMPARE(std::set<int>(list.begin(), list.end()), expected);
        // The set comparison above would hide a neighbour listed twice; the sizes reveal it.
        QCOMPARE(int(list.size()), int(expected.size()));
    }
    // The test order is fixed: below first wherever there is a row below.
    QCOMPARE(std::vector<int>(neighbours(10).begin(), neighbours(10).end()), (std::vector<int>{14, 11, 9, 6}));
    // After the cell below, the order differs from cell to cell: 10 lists right, left, above,
    // while 12 lists above before left. It therefore cannot be replaced by one fixed sequence of
    // directions.
    QCOMPARE(std::vector<int>(neighbours(12).begin(), neighbours(12).end()), (std::vector<int>{16, 8, 11}));
    QCOMPARE(std::vector<int>(neighbours(16).begin(), neighbours(16).end()), (std::vector<int>{15, 12}));
}

void TestBoard::blankNeighbour_data()
{
    QTest::addColumn<int>("blank");
    QTest::addColumn<int>("pressed");
    // The blank's cell when it lies directly beside the pressed one, otherwise 0, which is free to
    // mean none because cells start at 1.
    QTest::addColumn<int>("found");
    QTest::newRow("below") << 10 << 6 << 10;
    QTest::newRow("above") << 2 << 6 << 2;
    QTest::newRow("left") << 5 << 6 << 5;
    QTest::newRow("right") << 7 << 6 << 7;
    QTest::newRow("the blank itself") << 6 << 6 << 0;
    QTest::newRow("diagonal") << 11 << 6 << 0;
    QTest::newRow("two away") << 8 << 6 << 0;
    // Cells 4 and 5 differ by one, like neighbours in a row, but 4 ends the first row and 5 begins
    // the second.
    QTest::newRow("no wrap from 4 to 5") << 5 << 4 << 0;
    QTest::newRow("no wrap from 9 to 8") << 8 << 9 << 0;
    QTest::newRow("no wrap from 13 to 12") << 12 << 13 << 0;
}

void TestBoard::blankNeighbour()
{
    QFETCH(int, blank);
    QFETCH(int, pressed);
    QFETCH(int, found);
    // The namespace has to be spelled out, because inside this method the plain name finds the
    // test slot itself.
    QCOMPARE(board::blankNeighbour(layoutWithBlankAt(blank), pressed), found);
    // The press as the window applies it: the pressed tile slides into the blank.
    const std::optional<board::Slide> slide = board::press(layoutWithBlankAt(blank), pressed);
    // A press yields a slide exactly when the blank is a neighbour; otherwise the optional is
    // empty.
    QCOMPARE(slide.has_value(), found != 0);
    if (slide)
        QCOMPARE((std::pair{slide->from, slide->to}), (std::pair{pressed, found}));
}

void TestBoard::cellSlidingTowards_data()
{
    QTest::addColumn<int>("blank");
    // The enum travels as an int, which Qt Test can store without a metatype for Direction, and is
    // cast back in the test.
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("cell");
    using D = board::Direction;
    // The direction is that of the moving tile, not of the blank: with the blank in 6, up moves
    // the tile from 10, the cell below.
    QTest::newRow("up: from below") << 6 << int(D::Up) << 10;
    QTest::newRow("down: from above") << 6 << int(D::Down) << 2;
    QTest::newRow("left: from the right") << 6 << int(D::Left) << 7;
    QTest::newRow("right: from the left") << 6 << int(D::Right) << 5;
    QTest::newRow("up with the blank in the bottom row") << 16 << int(D::Up) << 0;
    QTest::newRow("down with the blank in the top row") << 3 << int(D::Down) << 0;
    // Tile 9 follows 8 in number but lies in the next row, so nothing can slide left into 8.
    QTest::newRow("left with the blank at the right edge") << 8 << int(D::Left) << 0;
    QTest::newRow("right with the blank at the left edge") << 9 << int(D::Right) << 0;
    QTest::newRow("up from the corner") << 1 << int(D::Up) << 5;
}

void TestBoard::cellSlidingTowards()
{
    QFETCH(int, blank);
    QFETCH(int, direction);
    QFETCH(int, cell);
    const board::Layout layout = layoutWithBlankAt(blank);
    QCOMPARE(board::cellSlidingTowards(layout, board::Direction(direction)), cell);
    if (cell != 0) // the press it stands for is a legal move
        QCOMPARE(board::blankNeighbour(layout, cell), blank);
}

void TestBoard::solvedLooksAtCellsOneToFifteen()
{
    board::Layout solved = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, board::Blank};
    QVERIFY(board::isSolved(solved));
    solved[15] = board::FinalPiece; // cell 16 plays no part
    QVERIFY(board::isSolved(solved));
    // Indices 13 and 14 are cells 14 and 15, so two tiles that do count are now out of place.
    std::swap(solved[13], solved[14]);
    QVERIFY(!board::isSolved(solved));
    // One move from solved: tiles 1 to 14 home, the blank in cell 15 and tile 15 beside it.
    QVERIFY(!board::isSolved({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, board::Blank, 15}));
    QVERIFY(!board::isSolved(board::SuperHardLayout));
    for (const board::Layout &layout : board::NormalLayouts)
        QVERIFY(!board::isSolved(layout));
}

void TestBoard::firstLayoutIndex_data()
{
    QTest::addColumn<double>("r");
    QTest::addColumn<int>("index");
    QTest::newRow("zero") << 0.0 << 0;
    // The expected indices follow r * 49 rounded to the nearest whole number, halves to even: 0.5
    // gives 24.5 and so 24, not 25. Rounding leaves the first and the last index half as wide a
    // range of r as the others.
    QTest::newRow("half rounds to even") << 0.5 << 24;
    // The largest double below 1 still has to give 49, the last valid index.
    QTest::newRow("just below one") << std::nextafter(1.0, 0.0) << 49;
    QTest::newRow("below the first half step") << 0.5 / 49 - 1e-9 << 0;
    QTest::newRow("1.5 rounds to 2") << 1.5 / 49 << 2;
    QTest::newRow("2.5 rounds to 2") << 2.5 / 49 << 2;
}

void TestBoard::firstLayoutIndex()
{
    QFETCH(double, r);
    QFETCH(int, index);
    QCOMPARE(board::firstLayoutIndex(r), index);
}

void TestBoard::firstLayoutIndexStaysInRange()
{
    for (int i = 0; i < 100000; ++i) {
        // Steps through 0 to 0.99999 in even parts, since an index outside the range would read
        // past the layouts.
        const int index = board::firstLayoutIndex(i / 100000.0);
        QVERIFY(index >= 0 && index < NormalLayoutCount);
    }
}

void TestBoard::nextLayoutIndexWraps()
{
    QCOMPARE(nextLayoutIndex(0), 1);
    QCOMPARE(nextLayoutIndex(48), 49);
    QCOMPARE(nextLayoutIndex(49), 0);
}

void TestBoard::centring_data()
{
    QTest::addColumn<int>("screen");
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("edge");
    // An odd difference loses its half: 1024 - 223 = 801 gives 400. For a window larger than the
    // screen the half is dropped towards zero, so -101 gives -50 and not -51.
    QTest::newRow("1024 wide, 223 window") << 1024 << 223 << 400;
    QTest::newRow("768 high, 259 window") << 768 << 259 << 254;
    QTest::newRow("even difference") << 800 << 200 << 300;
    QTest::newRow("window wider by 101") << 100 << 201 << -50;
    QTest::newRow("window wider by 100") << 100 << 200 << -50;
}

void TestBoard::centring()
{
    QFETCH(int, screen);
    QFETCH(int, window);
    QFETCH(int, edge);
    QCOMPARE(centredEdgePixels(screen, window), edge);
}

void TestBoard::marqueeFrames()
{
    // After two empty frames the word enters from the right, padded to seven characters, stands
    // complete at step 8 and then loses its first letter at each step. The frame after "x" is step
    // 0 again.
    const QStringList frames = {"", "", "      K", "     Kv", "    Kva", "   Kvad", "  Kvadr", " Kvadri",
                                "Kvadrix", "vadrix", "adrix", "drix", "rix", "ix", "x"};
    for (int step = 0; step < MarqueeFrameCount; ++step)
        QCOMPARE(marqueeFrame(step), frames[step]);
    QCOMPARE(nextMarqueeStep(13), 14);
    QCOMPARE(nextMarqueeStep(14), 0);
}

void TestBoard::centringRoundsFractionalTwips()
{
    // The difference is made whole, halves to even, before it is halved.
    QCOMPARE(centredEdgeTwips(100.5, 0), 50);
    // The order shows here: 101.5 becomes 102 and then 51, whereas halving first would give 50.75
    // and lose the fraction.
    QCOMPARE(centredEdgeTwips(101.5, 0), 51);
    // A negative odd difference is cut towards zero as well: -1515 halves to -757.5 and gives
    // -757.
    QCOMPARE(centredEdgeTwips(0, 1515), -757);
}

// No application object is created, as these tests use no windows and no event loop.
QTEST_APPLESS_MAIN(TestBoard)
#include "tst_board.moc"
