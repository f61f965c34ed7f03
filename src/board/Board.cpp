#include "board/Board.h"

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

int cellLeft(int cell) { return BoardLeft + CellSize * ((cell - 1) % 4); }

int cellTop(int cell) { return BoardTop + CellSize * ((cell - 1) / 4); }

std::span<const int> neighbours(int cell) { return NeighbourTable.at(cell - 1); }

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
