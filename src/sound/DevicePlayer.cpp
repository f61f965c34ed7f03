#include "sound/DevicePlayer.h"

namespace {

// After a failed open, sounds stay silent this long before the next attempt.
constexpr auto RetryDelay = std::chrono::seconds(2);

} // namespace

DevicePlayer::DevicePlayer(int quietReleaseMs) : quietReleaseMs_(quietReleaseMs)
{
    release_.setSingleShot(true);
    QObject::connect(&release_, &QTimer::timeout, [this] {
        closeDevice();
        silenced();
    });
}

bool DevicePlayer::prepare()
{
    if (isOpen()) {
        if (isStillThere())
            return true;
        closeDevice(); // the device or its server went away; try afresh
        silenced();
    }
    const auto now = Clock::now();
    if (now < nextAttempt_)
        return false;
    if (!openDevice()) {
        nextAttempt_ = now + RetryDelay;
        return false;
    }
    release_.start(quietReleaseMs_);
    return true;
}

void DevicePlayer::started(std::chrono::milliseconds length)
{
    end_ = Clock::now() + length;
    release_.start(int(length.count()) + quietReleaseMs_);
}
