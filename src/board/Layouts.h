#pragma once

#include <array>

namespace board {

// Tile numbers for cells 1 to 16 in reading order; 0 is the blank tile.
using Layout = std::array<int, 16>;

inline constexpr int NormalLayoutCount = 50;

// The fifty solvable starting positions, dealt in turn from a random first one.
extern const std::array<Layout, NormalLayoutCount> NormalLayouts;

// A position with an odd number of inversions: it can never be solved.
extern const Layout SuperHardLayout;

} // namespace board
