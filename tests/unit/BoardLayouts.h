#pragma once

#include "board/Board.h"

// Tiles 15 down to 1, far from solved, with the blank in `blankCell`.
inline board::Layout layoutWithBlankAt(int blankCell)
{
    board::Layout layout{};
    int tile = 15;
    for (int k = 1; k <= board::CellCount; ++k)
        layout[std::size_t(k - 1)] = k == blankCell ? board::Blank : tile--;
    return layout;
}

// One move from solved: a mouse-down on cell 16 slides tile 15 home.
inline constexpr board::Layout OneMoveFromSolved = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0, 15};
