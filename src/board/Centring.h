#pragma once

// Window placement is worked out in twips, 1/1440 inch, 15 to a pixel at 96 dpi.
inline constexpr int TwipsPerPixel = 15;

// The new left (or top) edge, in twips, of a window centred on a screen: the
// difference is rounded to a whole number (halves to even) and then halved with
// truncation toward zero, also when the window is larger than the screen.
int centredEdgeTwips(double screenTwips, double windowTwips);

// The same for whole-pixel sizes, converted back to pixels toward zero.
int centredEdgePixels(int screenPixels, int windowPixels);
