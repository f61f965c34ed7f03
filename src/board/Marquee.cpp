/*
 * Computes the scrolling caption from a step number that the caller keeps.
 */
#include "board/Marquee.h"

QString titleWord() { return QStringLiteral("Kvadrix"); }

QString marqueeFrame(int step)
{
    const QString word = titleWord();
    const auto width = word.size();
    // Step 4 gives four spaces and "Kva".
    if (step >= 2 && step <= width + 1)
        return QString(width + 1 - step, QLatin1Char(' ')) + word.left(step - 1);
    // Step 10 drops two letters, leaving "adrix".
    if (step > width + 1 && step < MarqueeFrameCount)
        return word.mid(step - width - 1);
    return {};
}

int nextMarqueeStep(int step)
{
    ++step;
    return step == MarqueeFrameCount ? 0 : step;
}
