#include "board/Board.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace board {

namespace {

// The order in which the move rule looks for the blank around each cell. Only one
// neighbour can hold the blank, so the order never changes the outcome of a move.
const std::array<std::vector<int>, CellCount> NeighbourTable = {{
    {5, 2},           {6, 1, 3},        {7, 2, 4},       {8, 3},
    {9, 6, 1},        {10, 5, 7, 2},    {11, 6, 8, 3},   {12, 7, 4},
    {13, 10, 5},      {14, 11, 9, 6},   {15, 12, 10, 7}, {16, 8, 11},
    {14, 9},          {15, 10, 13},     {16, 11, 14},    {15, 12},
}};

} // namespace

std::span<const int> neighbours(int cell) { return NeighbourTable.at(cell - 1); }

int blankNeighbour(const Layout &board, int cell)
{
    int found = 0;
    for (int n : neighbours(cell))
        if (board[std::size_t(n - 1)] == Blank)
            found = n;
    return found;
}

std::optional<Slide> press(const Layout &board, int cell)
{
    if (const int blank = blankNeighbour(board, cell); blank != 0)
        return Slide{cell, blank};
    return std::nullopt;
}

int cellSlidingTowards(const Layout &board, Direction direction)
{
    const auto blankAt = std::find(board.begin(), board.end(), Blank);
    return cellSlidingTowards(blankAt == board.end() ? 0 : int(blankAt - board.begin()) + 1, direction);
}

int cellSlidingTowards(int blank, Direction direction)
{
    if (blank == 0)
        return 0;
    const int row = rowOf(blank), column = columnOf(blank);
    // A tile moving up comes from below the blank, and so on.
    switch (direction) {
    case Direction::Up:
        return row < Side - 1 ? blank + Side : 0;
    case Direction::Down:
        return row > 0 ? blank - Side : 0;
    case Direction::Left:
        return column < Side - 1 ? blank + 1 : 0;
    case Direction::Right:
        return column > 0 ? blank - 1 : 0;
    }
    return 0;
}

bool isSolved(const Layout &board)
{
    for (int i = 1; i <= 15; ++i)
        if (board[std::size_t(i - 1)] != i)
            return false;
    return true;
}

int inversionCount(const Layout &layout)
{
    int count = 0;
    for (std::size_t i = 0; i < layout.size(); ++i)
        for (std::size_t j = i + 1; j < layout.size(); ++j)
            if (layout[i] != 0 && layout[j] != 0 && layout[i] > layout[j])
                ++count;
    return count;
}

int firstLayoutIndex(double r)
{
    // nearbyint follows the default rounding mode, round-half-to-even.
    return static_cast<int>(std::nearbyint(r * (NormalLayoutCount - 1)));
}

int nextLayoutIndex(int index) { return (index + 1) % NormalLayoutCount; }

} // namespace board
