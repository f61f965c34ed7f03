#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Plays one WAV image held in memory at a time, outside the window thread, and never
// cuts in on itself. Subclasses provide the device. There is never a default sound: a
// sound that cannot play is silence.
class WavePlayer
{
public:
    virtual ~WavePlayer() = default;

    // Starts the WAV image at the front of `image` (its length from its RIFF header, so
    // bytes after the RIFF chunk are not played) unless a sound of ours still plays.
    // Returns at once; true when the sound started.
    bool play(const QByteArray &image);

    // Silences what plays and returns when it is silent.
    virtual void stop() = 0;

    // True while a sound of ours is still heard.
    virtual bool isPlaying() = 0;

    // The length of the RIFF chunk at the front of `image`, 8 bytes plus its size
    // field; 0 when there is none or it runs past the end.
    static qsizetype riffImageLength(QByteArrayView image);

protected:
    // Starts `image` at once; false when it cannot play.
    virtual bool start(QByteArrayView image) = 0;

    // Starts `image` on another player, for a player that hands its sounds on.
    static bool startOn(WavePlayer &player, QByteArrayView image) { return player.start(image); }
};
