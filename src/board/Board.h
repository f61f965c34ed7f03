#pragma once

#include "board/Layouts.h"

#include <span>

// The rules of the board as plain functions on plain data; the window applies them
// to its picture boxes.
namespace board {

inline constexpr int CellCount = 16;
inline constexpr int CellSize = 50;
inline constexpr int BoardLeft = 8;
inline constexpr int BoardTop = 8;

// Cell k (1 to 16) sits in row (k - 1) / 4 and column (k - 1) % 4.
int cellLeft(int cell);
int cellTop(int cell);

// The orthogonal neighbours of a cell, in the order the move rule tests them.
std::span<const int> neighbours(int cell);

// Pairs of tiles (blank left out) that stand in the wrong reading order. With the
// blank in cell 16 a position is solvable exactly when this count is even, because
// every move changes the permutation parity and the blank's row together.
int inversionCount(const Layout &layout);

// r * 49 rounded to the nearest integer, halves to even, for r in [0, 1).
int firstLayoutIndex(double r);

// The Normal layout after `index`, wrapping from the last to the first.
int nextLayoutIndex(int index);

} // namespace board
