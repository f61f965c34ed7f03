/*
 * Checks an image's RIFF header and hands just that chunk to the subclass's start().
 */
#include "sound/WavePlayer.h"

#include <QtEndian>

qsizetype WavePlayer::riffImageLength(QByteArrayView image)
{
    if (image.size() < 8 || !image.startsWith("RIFF"))
        return 0;
    // A size field of 36 makes 44 bytes; a 40-byte image then gives 0.
    const qsizetype length = 8 + static_cast<qsizetype>(qFromLittleEndian<quint32>(image.data() + 4));
    return length <= image.size() ? length : 0;
}

bool WavePlayer::play(const QByteArray &image)
{
    if (isPlaying())
        return false;
    const qsizetype length = riffImageLength(image);
    return length > 0 && start(QByteArrayView(image).first(length));
}
