#pragma once

#include <QImage>

// The sample pictures of the Puzzles folder, 200 x 200 each: scenes with detail in
// every 50 x 50 piece and a light drift of colour across the square, so that no two
// pieces look alike and a player can solve each by eye.
QImage cottageScene();
QImage harbourScene();
QImage skylineScene();
QImage clockScene();
