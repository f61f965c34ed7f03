#pragma once

#include "board/Layouts.h"

#include <optional>
#include <span>

// The rules of the board as plain functions on plain data; the window applies them
// to its picture boxes.
namespace board {

inline constexpr int Side = 4; // cells a row and a column
inline constexpr int CellCount = Side * Side;

// Cell k (1 to 16) sits in row (k - 1) / 4 and column (k - 1) % 4, both from 0.
constexpr int rowOf(int cell) { return (cell - 1) / Side; }
constexpr int columnOf(int cell) { return (cell - 1) % Side; }

// The orthogonal neighbours of a cell, in the order the move rule tests them.
std::span<const int> neighbours(int cell);

// Pairs of tiles (blank left out) that stand in the wrong reading order. With the
// blank in cell 16 a position is solvable exactly when this count is even, because
// every move changes the permutation parity and the blank's row together.
int inversionCount(const Layout &layout);

// What a cell shows, found by picture identity: a tile number 1 to 15, the blank,
// the final piece, or anything else. A board is a Layout of these, cells 1 to 16.
inline constexpr int Blank = 0;
inline constexpr int FinalPiece = 16;
inline constexpr int Unknown = -1;

// The neighbour of `cell` that holds the blank, 0 when none does: the move rule's
// tests in their order, of which at most one can succeed.
int blankNeighbour(const Layout &board, int cell);

// What a press on `cell` changes: the tile in `from` slides into the blank in `to`,
// and `from` holds the blank. Nothing when no neighbour of the cell holds the blank.
struct Slide
{
    int from;
    int to;
};
std::optional<Slide> press(const Layout &board, int cell);

// Where a tile would slide from, to move in `direction` into the blank: the blank's
// neighbour on the other side. 0 when the blank has none there.
enum class Direction { Up, Down, Left, Right };
int cellSlidingTowards(const Layout &board, Direction direction);
// The same for the blank in cell `blank`; 0 for no blank (0).
int cellSlidingTowards(int blank, Direction direction);

// Cells 1 to 15 hold tiles 1 to 15; cell 16 is never looked at.
bool isSolved(const Layout &board);

// r * 49 rounded to the nearest integer, halves to even, for r in [0, 1).
int firstLayoutIndex(double r);

// The Normal layout after `index`, wrapping from the last to the first.
int nextLayoutIndex(int index);

} // namespace board
