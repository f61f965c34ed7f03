#pragma once

#include <QString>

inline constexpr int MarqueeFrameCount = 15;

// The title word the caption scrolls and finally shows.
QString titleWord();

// The caption for marquee step 0 to 14: the word slides in from the right of a
// seven-character field (steps 2 to 8), out to the left (9 to 14), and steps 0 and
// 1 are an empty pause.
QString marqueeFrame(int step);

// The step after `step`: 0 follows 14.
int nextMarqueeStep(int step);
