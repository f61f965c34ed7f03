#pragma once

#include "sound/WavePlayer.h"

// A wave player that is never busy and never heard, for benchmarks of the window.
class SilentPlayer : public WavePlayer
{
public:
    bool isPlaying() override { return false; }
    void stop() override {}

protected:
    bool start(QByteArrayView) override { return true; }
};
