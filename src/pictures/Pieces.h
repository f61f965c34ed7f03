#pragma once

#include "pictures/Picture.h"

#include <QColor>

#include <array>
#include <optional>

inline constexpr int PieceCount = 16;
inline constexpr int PieceSize = 50;

// Square p (0 to 15) of a 200 x 200 picture: column p % 4, row p / 4.
QRect pieceRect(int piece);

// Cuts a whole picture into its sixteen 50 x 50 pieces, each a picture of its own,
// as a box with the given back colour shows them. Nothing when a piece cannot be made.
std::optional<std::array<Picture, PieceCount>> cutIntoPieces(const Picture &whole, const QColor &backColor);
