#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// The flags of the classic wave-player call, which plays WAV images from memory.
inline constexpr quint32 SND_SYNC = 0x00;      // return when the request is carried out
inline constexpr quint32 SND_ASYNC = 0x01;     // start the sound and return at once
inline constexpr quint32 SND_NODEFAULT = 0x02; // stay silent when the sound cannot play
inline constexpr quint32 SND_MEMORY = 0x04;    // the argument is a WAV image in memory
inline constexpr quint32 SND_NOSTOP = 0x10;    // refuse while a sound of ours still plays

// Plays one sound at a time, outside the window thread. Subclasses provide the
// device; this class gives the call its flag semantics. There is never a default
// sound: a sound that cannot play is silence.
class WavePlayer
{
public:
    virtual ~WavePlayer() = default;

    // With a sound: plays the WAV image that starts at `sound` (its length is read
    // from its RIFF header), asynchronously. With a null sound: stops what plays and
    // returns once it has stopped. True when the request was carried out.
    bool sndPlaySound(const char *sound, quint32 flags);

    // Reads the length of a RIFF image from its header: 8 bytes plus its size field.
    static qsizetype riffImageLength(const char *image);

protected:
    // True while a sound of ours is still heard.
    virtual bool isPlaying() = 0;
    // Starts `image` at once, replacing anything that plays; false when it cannot play.
    virtual bool start(QByteArrayView image) = 0;
    // Silences what plays and returns when it is silent.
    virtual void stopNow() = 0;
};
