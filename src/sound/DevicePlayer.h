#pragma once

#include "sound/WavePlayer.h"

#include <QTimer>

#include <chrono>

// What the wave players on a real device share: the device is opened on first need
// and let go after a few quiet seconds (an open device keeps the sound hardware
// awake); one that fails to open is tried again only after a pause; one that goes
// away is opened afresh on a later sound. An effect counts as playing for its length.
class DevicePlayer : public WavePlayer
{
public:
    // Opens the device ahead of the first sound; true when one is open.
    bool prepare();

    bool isPlaying() override { return Clock::now() < end_; }

protected:
    // A device that has played nothing for `quietReleaseMs` is closed.
    explicit DevicePlayer(int quietReleaseMs);

    virtual bool isOpen() const = 0;
    virtual bool isStillThere() = 0; // the open device, or its server, still answers
    virtual bool openDevice() = 0;
    virtual void closeDevice() = 0;

    // An effect of `length` has started: it counts as playing until it is heard.
    void started(std::chrono::milliseconds length);
    // Nothing of ours plays any more.
    void silenced() { end_ = {}; }

private:
    using Clock = std::chrono::steady_clock;

    const int quietReleaseMs_;
    QTimer release_;
    Clock::time_point nextAttempt_{};
    Clock::time_point end_{}; // when the effect started last has been heard
};
