#include "sound/WavePlayer.h"

#include <QtEndian>

#include <cstring>

qsizetype WavePlayer::riffImageLength(const char *image)
{
    if (std::memcmp(image, "RIFF", 4) != 0)
        return 0;
    return 8 + static_cast<qsizetype>(qFromLittleEndian<quint32>(image + 4));
}

bool WavePlayer::sndPlaySound(const char *sound, quint32 flags)
{
    if (!sound) {
        stopNow();
        return true;
    }
    // Only in-memory, asynchronous playing is offered.
    if (!(flags & SND_MEMORY) || !(flags & SND_ASYNC))
        return false;
    if ((flags & SND_NOSTOP) && isPlaying())
        return false;
    const qsizetype length = riffImageLength(sound);
    return length > 0 && start(QByteArrayView(sound, length));
}
