/*
 * Finds a centred window's edge in twips; the pixel form converts and delegates.
 */
#include "board/Centring.h"

#include <cmath>

int centredEdgeTwips(double screenTwips, double windowTwips)
{
    const auto difference = static_cast<long long>(std::nearbyint(screenTwips - windowTwips));
    return static_cast<int>(difference / 2);
}

int centredEdgePixels(int screenPixels, int windowPixels)
{
    // For 101 and 50 pixels, 765 twips halve to 382, giving 25.
    return centredEdgeTwips(double(screenPixels) * TwipsPerPixel, double(windowPixels) * TwipsPerPixel) /
           TwipsPerPixel;
}
