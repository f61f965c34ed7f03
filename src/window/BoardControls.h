#pragma once

#include "board/Board.h"

// Where the window puts the board's cells, and how it numbers the hidden holders of
// the tile pictures: controls of the window, not rules of the board.
namespace controls {

inline constexpr int CellSize = 50;
inline constexpr int BoardLeft = 8;
inline constexpr int BoardTop = 8;
inline constexpr int BoardSize = board::Side * CellSize;

constexpr int cellLeft(int cell) { return BoardLeft + CellSize * board::columnOf(cell); }
constexpr int cellTop(int cell) { return BoardTop + CellSize * board::rowOf(cell); }

// The holders by their numbers: the blank tile, tile t (1 to 15), the final piece.
inline constexpr int BlankHolder = 17;
constexpr int tileHolder(int tile) { return BlankHolder + tile; }
inline constexpr int FinalPieceHolder = 33;

} // namespace controls
